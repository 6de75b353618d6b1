#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <type_traits>
#include <utility>

// Room before the first element of a list that elements come in at the front of (the library's
// links, most recent first, and the lists that follow them), and the one way such a list is
// allocated.
//
// A list that finds no room before its first element would grow Qt's way, to the next power of
// two of bytes: up to twice the list, for one element. Made here instead, it keeps a modest
// room at its front (a sixty-fourth of the list, some dozens at least), which the next
// elements take where they lie. Once elements coming in at the front have used up that room
// (a list that takes many, one after another), the list grows Qt's way from then on, so that
// each costs little on average, until it is made anew for another reason.
//
// The owner of the list keeps one of these beside it and makes every change at the front
// through it. It remembers where it left the first element and how much room before it, and
// trusts that while the list is not shared and its first element lies at the same address in an
// allocation of the same capacity: Qt reallocates, and this class allocates, while the old
// allocation is still held, so a first element at the same address lies in the same allocation
// as far in as it was. Any other change of the list (the owner's elements changed where they
// lie aside) is followed through removeAt(), or else forgotten with forget(). A guess that
// was wrong all the same would only let a prepend grow the list Qt's way: no element changes.
class RoomAtFront {
public:
    // The room before the first element of a list of `size` elements made here.
    static qsizetype roomFor(qsizetype size) { return std::max<qsizetype>(48, size / 64); }

    // Makes `list` anew: the `size` elements that `fill` appends to the list it is given, with
    // roomFor(size) places free before the first.
    template <typename T, typename Fill>
    void make(QList<T>& list, qsizetype size, Fill fill)
    {
        const qsizetype room = roomFor(size);
        QList<T> made;
        made.reserve(room + size);
        made.resize(room); // stand-ins, where the room will be
        fill(made);
        Q_ASSERT(made.size() == room + size);
        // Erasing at the beginning of a list moves its begin forward (when something is left):
        // the stand-ins' places stay free before the first element, and a prepend takes them.
        made.remove(0, room);
        list = std::move(made);
        forget();
        remember(list, room);
    }

    // Puts the incoming elements in front of the list's, in their order: in the room before the
    // first element when the list is its own and the room is enough; Qt's way once they have
    // used up the room the list was made with; else into a list made anew (the list's elements
    // are moved to it, or copied when another list shares them).
    template <typename T>
    void putAtFront(QList<T>& list, QList<T> incoming)
    {
        static_assert(std::is_nothrow_move_constructible_v<T>, "QList moves the elements only then");
        if (incoming.isEmpty())
            return;
        const bool known = describes(list);
        if (known && m_room < incoming.size())
            m_qtGrowth = true; // the room made has been used up
        if (m_qtGrowth || (known && m_room >= incoming.size())) {
            const bool own = incoming.isDetached();
            for (qsizetype i = incoming.size() - 1; i >= 0; --i) {
                if (own)
                    list.prepend(std::move(incoming[i]));
                else
                    list.prepend(incoming.at(i));
            }
            if (!m_qtGrowth)
                remember(list, m_room - incoming.size());
            return;
        }
        make(list, incoming.size() + list.size(), [&](QList<T>& made) {
            made.append(std::move(incoming));
            made.append(std::move(list));
        });
    }

    // Takes the elements at `positions` (ascending) out of the list, in one pass however many
    // go: elements taken from the front of a list of its own leave their places to the room
    // there.
    template <typename T>
    void removeAt(QList<T>& list, const QList<qsizetype>& positions)
    {
        const bool known = describes(list);
        const T* const first = list.constData();
        if (positions.size() == 1) {
            list.removeAt(positions.front());
        } else {
            qsizetype next = 0;
            qsizetype index = 0;
            list.removeIf([&](const T&) {
                const bool drop = next < positions.size() && positions[next] == index;
                next += drop;
                ++index;
                return drop;
            });
        }
        if (known)
            remember(list, m_room + (list.constData() - first));
    }

    void forget() { *this = RoomAtFront(); }

private:
    template <typename T>
    bool describes(const QList<T>& list) const
    {
        return m_first != 0 && list.isDetached() && quintptr(list.constData()) == m_first
               && list.capacity() == m_capacity;
    }

    template <typename T>
    void remember(const QList<T>& list, qsizetype room)
    {
        if (list.isEmpty()) {
            forget();
            return;
        }
        m_first = quintptr(list.constData());
        m_capacity = list.capacity();
        m_room = room;
    }

    quintptr m_first = 0;
    qsizetype m_capacity = 0;
    qsizetype m_room = 0;
    bool m_qtGrowth = false; // the list grows Qt's way
};
