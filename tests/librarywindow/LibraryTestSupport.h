#pragma once

// What the library window's suites share: a model on a temporary folder with a library of links
// made relative to the model's clock, and the real library screen on top of it.

#include "ModelFixture.h"

#include "librarywindow/EmptyState.h"
#include "librarywindow/LibraryListModel.h"
#include "librarywindow/LibraryListView.h"
#include "librarywindow/LibraryToolbar.h"
#include "librarywindow/LibraryView.h"

#include "days/ReferenceTime.h"
#include "theme/Theme.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QPointingDevice>
#include <QWheelEvent>

#include <memory>

#include <time.h>

namespace LibraryTest {

// Day groups follow the machine's time zone: the suites run in UTC.
inline const bool inUtc = [] {
    qputenv("TZ", "UTC");
    ::tzset();
    return true;
}();

// The model's clock in the suites: 2026-05-09, mid-afternoon in UTC.
constexpr double now = 800000000.0;
constexpr double hour = 3600.0;
constexpr double day = 86400.0;

inline SavedLink link(const QString& url, const QString& title, double age, const QStringList& tags = {},
                      const QString& note = {})
{
    SavedLink made(url, title, QStringLiteral("Safari"), QStringLiteral("Inbox"), now - age);
    made.tags = tags;
    made.note = note;
    return made;
}

// Seven links over three days and an archived one.
inline Library sampleLibrary()
{
    QList<SavedLink> links{
        link("https://garden.example/tomatoes", "Growing tomatoes on a balcony", 1 * hour, {"garden", "food"}),
        link("https://news.example/today", "Morning news digest", 2 * hour, {}, "Read the second part later"),
        link("https://recipes.example/soup", "Tomato soup recipe", 3 * hour, {"food"}),
        link("https://design.example/grid", "Grid systems in design", 1 * day + hour, {"design"}),
        link("https://design.example/type", "Type scale calculator", 1 * day + 2 * hour),
        link("https://travel.example/lisbon", "Three days in Lisbon", 3 * day, {"travel"}),
        link("https://travel.example/porto", "Porto walking tour", 3 * day + hour, {"travel"}),
    };
    SavedLink archived = link("https://old.example/page", "An old archived page", 10 * day, {"garden"});
    archived.isArchived = true;
    links.append(archived);
    Library library;
    library.setLinks(links);
    return library;
}

inline SavedLink linkTitled(const AppModel& model, const QString& title)
{
    for (const SavedLink& link : model.library().links()) {
        if (link.title == title)
            return link;
    }
    return {};
}

// While it lives, widgets are drawn in the application's own font (as the running application
// sets it), not in the platform's default.
class InterfaceFont {
public:
    InterfaceFont() : m_previous(QApplication::font()) { QApplication::setFont(Theme::font(13)); }
    ~InterfaceFont() { QApplication::setFont(m_previous); }
    InterfaceFont(const InterfaceFont&) = delete;
    InterfaceFont& operator=(const InterfaceFont&) = delete;

private:
    QFont m_previous;
};

// How many lines an alert's message (its informative text) takes at the width it is shown, or
// -1 when its label is not tall enough to show them all.
inline int messageLines(const QMessageBox* alert)
{
    const auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!label || !label->isVisible())
        return 0;
    const int needed = label->heightForWidth(label->width());
    if (label->height() < needed)
        return -1;
    const QMargins margins = label->contentsMargins();
    return qRound(qreal(needed - margins.top() - margins.bottom()) / QFontMetrics(label->font()).lineSpacing());
}

// The real library screen on the fixture's model, shown at a usual window size.
struct Screen {
    explicit Screen(AppModel& model, QSize size = QSize(760, 900))
        : view(std::make_unique<LibraryView>(model))
    {
        view->resize(size);
        view->show();
        QApplication::processEvents();
        view->listModel()->refreshNow();
    }
    LibraryListView& list() const { return *view->list(); }
    LibraryListModel& rows() const { return *view->listModel(); }
    // The row of a link, or -1.
    int rowOf(const AppModel& model, const QString& title) const
    {
        return rows().rowOfLink(linkTitled(model, title).id);
    }
    // A point inside a link's row, in the list's viewport.
    QPoint pointIn(const AppModel& model, const QString& title) const
    {
        list().scrollTo(rows().index(rowOf(model, title)));
        const QRectF frame = list().linkFrame(rowOf(model, title));
        return QPoint(int(frame.left() + 4), int(frame.center().y()));
    }
    std::unique_ptr<LibraryView> view;
};

// A touchpad, as Qt reports one.
inline const QPointingDevice& touchpad()
{
    static const QPointingDevice device(QStringLiteral("test touchpad"), 4242, QInputDevice::DeviceType::TouchPad,
                                        QPointingDevice::PointerType::Finger,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Scroll
                                            | QInputDevice::Capability::PixelScroll,
                                        2, 0);
    return device;
}

inline bool wheel(QWidget* target, const QPoint& at, QPoint pixelDelta, Qt::ScrollPhase phase,
                  const QPointingDevice& device = touchpad(), QPoint angleDelta = {})
{
    if (angleDelta.isNull())
        angleDelta = pixelDelta * 2;
    QWheelEvent event(at, target->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, Qt::NoModifier, phase, false,
                      Qt::MouseEventNotSynthesized, &device);
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace LibraryTest
