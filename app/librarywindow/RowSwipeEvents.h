#pragma once

#include "days/RowSwipe.h"

#include <QObject>
#include <QPointF>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <optional>

class QWheelEvent;

// One scroll event as the row swipe reads it: the gesture phase, whether it is an inertial
// event after the fingers left, whether it comes from a device with precise deltas (a
// touchpad), and the deltas in pixels as the platform delivers them.
struct ScrollRecord {
    enum Phase : int { none = 0, began = 1, stationary = 2, changed = 4, ended = 8, cancelled = 16, mayBegin = 32 };
    int phase = none;
    bool momentum = false;
    bool precise = false;
    double dx = 0;
    double dy = 0;
    QPointF position;

    bool operator==(const ScrollRecord&) const = default;
};

// Turns wheel events into scroll records with gesture phases. Where the platform reports the
// phases of a touchpad gesture (Wayland, macOS) they are passed on. Where it does not (X11, whose
// wheel events carry no phase), a touchpad's first moving event starts a gesture and the gesture
// ends after a short quiet gap, reported through `ended`.
class WheelGestureAdapter : public QObject {
    Q_OBJECT
public:
    static constexpr int quietGapMs = 160;

    explicit WheelGestureAdapter(QObject* parent = nullptr);

    // The records one wheel event stands for: nothing, one, or a began record before the first
    // movement of a gesture that came without phases.
    QList<ScrollRecord> translate(const QWheelEvent& event);

    // True while a gesture made up from phase-less events is running.
    bool isSynthesizing() const { return m_synthesizing; }

Q_SIGNALS:
    // The made-up end of a phase-less gesture, after the quiet gap.
    void ended(const ScrollRecord& record);

private:
    QTimer m_quiet;
    bool m_synthesizing = false;
    QPointF m_lastPosition;
};

// The row swipe's reading of the scroll events of the whole list (one filter, not one per row):
// a gesture that starts over a row and locks horizontal is taken as a swipe of that row: its
// events, and the inertial events after it, are swallowed and the row is told the distance moved
// and the end. Anything else passes, so the list scrolls.
class SwipeEventFilter {
public:
    // The link row under a point, if any.
    std::function<std::optional<QUuid>(const QPointF&)> rowAt;
    // The horizontal distance moved since the gesture began, once it is a swipe.
    std::function<void(const QUuid&, double)> changed;
    // The end of a swipe; true when the gesture was cancelled.
    std::function<void(const QUuid&, bool)> ended;

    // True to swallow the event. `sheetAttached`: a sheet covers the window.
    bool handle(const ScrollRecord& record, bool sheetAttached);

    // Cancels a running swipe (the list left the screen, the window lost focus).
    void cancel();
    // Forgets the running gesture.
    void stop();

    bool isTracking() const { return m_tracking; }
    bool isConsumed() const { return m_consumed; }
    RowSwipe::Axis axis() const { return m_gesture.axis(); }

private:
    RowSwipe m_gesture;
    std::optional<QUuid> m_row; // the row under the pointer when the gesture began
    bool m_tracking = false;
    bool m_consumed = false;
};
