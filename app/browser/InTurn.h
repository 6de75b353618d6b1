#pragma once

#include <QList>
#include <functional>
#include <memory>

// Works through a list one item at a time: `step` gets each item with a continuation to call
// when it is done with it, and the next item starts only then. `done` follows the last item
// (at once for an empty list). A step that never continues ends the walk there.
template <typename Item>
void inTurn(QList<Item> items, std::function<void(const Item&, std::function<void()> next)> step,
            std::function<void()> done)
{
    struct Walk {
        QList<Item> items;
        qsizetype position = 0;
        std::function<void(const Item&, std::function<void()>)> step;
        std::function<void()> done;
    };
    auto walk = std::make_shared<Walk>(Walk{std::move(items), 0, std::move(step), std::move(done)});
    auto advance = std::make_shared<std::function<void()>>();
    *advance = [walk, weakAdvance = std::weak_ptr<std::function<void()>>(advance)] {
        if (walk->position >= walk->items.size()) {
            walk->done();
            return;
        }
        const Item& item = walk->items.at(walk->position++);
        auto self = weakAdvance.lock();
        walk->step(item, [self] { (*self)(); });
    };
    (*advance)();
}
