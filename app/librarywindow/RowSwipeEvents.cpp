/*
 * Turns Qt wheel events into phased scroll records and decides from them whether a touchpad
 * gesture is a row swipe. The adapter passes platform phases on, or, for a touchpad that sends no
 * phases, makes up a began record itself and later an ended signal from its timer. The filter
 * picks the row under the pointer on began and swallows records only once the gesture reads as
 * horizontal, so mouse wheels and vertical scrolls still reach the list.
 */
#include "RowSwipeEvents.h"

#include <QInputDevice>
#include <QPointingDevice>
#include <QWheelEvent>

namespace {

// A wheel step of 120 eighths of a degree scrolls about three lines of 20 pixels.
constexpr double pixelsPerAngleUnit = 60.0 / 120.0;

// Precise means pixel deltas or a touchpad device; the device pointer may be null, hence the
// guard.
bool hasPreciseDeltas(const QWheelEvent& event)
{
    const QPointingDevice* device = event.pointingDevice();
    return event.hasPixelDelta() || (device && device->type() == QInputDevice::DeviceType::TouchPad);
}

} // namespace

WheelGestureAdapter::WheelGestureAdapter(QObject* parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietGapMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        if (!m_synthesizing)
            return;
        m_synthesizing = false;
        ScrollRecord end;
        end.phase = ScrollRecord::ended;
        end.precise = true;
        end.position = m_lastPosition;
        Q_EMIT ended(end);
    });
}

QList<ScrollRecord> WheelGestureAdapter::translate(const QWheelEvent& event)
{
    ScrollRecord record;
    record.precise = hasPreciseDeltas(event);
    record.position = event.position();
    // Angle deltas are halved, so one wheel step of 120 becomes 60 pixels.
    const QPointF delta = event.hasPixelDelta() ? QPointF(event.pixelDelta())
                                                : QPointF(event.angleDelta()) * pixelsPerAngleUnit;
    record.dx = delta.x();
    record.dy = delta.y();

    switch (event.phase()) {
    case Qt::ScrollBegin:
        record.phase = ScrollRecord::began;
        return {record};
    case Qt::ScrollUpdate:
        record.phase = ScrollRecord::changed;
        return {record};
    case Qt::ScrollEnd:
        record.phase = ScrollRecord::ended;
        return {record};
    // Inertial events keep phase none; only the momentum flag marks them.
    case Qt::ScrollMomentum:
        record.momentum = true;
        return {record};
    case Qt::NoScrollPhase:
        break;
    }

    if (!record.precise || (record.dx == 0 && record.dy == 0))
        return {record};
    // A touchpad without phases: the first movement begins a gesture, a quiet gap ends it.
    QList<ScrollRecord> records;
    if (!m_synthesizing) {
        m_synthesizing = true;
        ScrollRecord begin = record;
        begin.phase = ScrollRecord::began;
        // The began record carries no movement, so the event's deltas are counted once, in the
        // changed record that follows.
        begin.dx = begin.dy = 0;
        records.append(begin);
    }
    record.phase = ScrollRecord::changed;
    records.append(record);
    m_lastPosition = record.position;
    // Restarted by each movement, so the made-up end comes 160 ms after the last one.
    m_quiet.start();
    return records;
}

bool SwipeEventFilter::handle(const ScrollRecord& record, bool sheetAttached)
{
    if (sheetAttached || !record.precise)
        return false;
    // Inertia never moves a row; after a swipe it is swallowed.
    if (record.momentum)
        return m_consumed;
    if (record.phase & (ScrollRecord::began | ScrollRecord::mayBegin)) {
        m_gesture = RowSwipe();
        m_consumed = false;
        m_row = rowAt ? rowAt(record.position) : std::nullopt;
        m_tracking = m_row.has_value();
    }
    if (!m_tracking)
        return false;
    if (record.phase & (ScrollRecord::cancelled | ScrollRecord::ended)) {
        m_tracking = false;
        if (!m_consumed)
            return false;
        if (ended)
            ended(*m_row, (record.phase & ScrollRecord::cancelled) != 0);
        return true;
    }
    if (record.phase == ScrollRecord::none)
        return false;
    m_gesture.move(record.dx, record.dy);
    if (m_gesture.axis() != RowSwipe::Axis::horizontal)
        return false;
    // Stays set after the end, so the inertia that follows is swallowed until the next began
    // record resets it.
    m_consumed = true;
    if (changed)
        changed(*m_row, m_gesture.x());
    return true;
}

void SwipeEventFilter::cancel()
{
    // Reports a cancelled end only for a gesture already taken as a swipe; unlike stop, it leaves
    // m_consumed set.
    if (!m_tracking)
        return;
    m_tracking = false;
    if (m_consumed && ended)
        ended(*m_row, true);
}

void SwipeEventFilter::stop()
{
    m_tracking = false;
    m_consumed = false;
}
