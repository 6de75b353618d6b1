#pragma once

// The decision rules of one sideways swipe on a library row: locking the gesture to an axis
// early, how close a drag is to running an action, and what happens when it ends. Offsets are
// points along the row; negative is the archive side (left), positive the copy side (right).
// The row's view moves the row and carries out the outcome; this only decides.
class RowSwipe {
public:
    enum class Axis { undecided, horizontal, vertical };

    enum class Outcome {
        closed,        // the row returns to rest
        archive,       // full swipe left: archive at once
        copy,          // full swipe right: copy at once
        archiveButton, // partial swipe left: stay open on the archive button
        shareButtons,  // partial swipe right: stay open on the share buttons
    };

    // Releasing at or beyond these offsets runs the action.
    static constexpr double archiveThreshold = -170;
    static constexpr double copyThreshold = 170;

    RowSwipe() = default;

    Axis axis() const { return m_axis; }
    // Horizontal movement since the gesture began.
    double x() const { return m_x; }

    // Adds the deltas of one scroll event and locks the axis once the movement is large enough.
    void move(double dx, double dy);

    // 0 up to 140 points to the left, rising to 1 at 210 points.
    static double archiveIntentProgress(double offset);
    // 0 up to 140 points to the right, rising to 1 at 210 points.
    static double copyIntentProgress(double offset);

    static Outcome finish(double offset, bool cancelled);

private:
    Axis m_axis = Axis::undecided;
    double m_x = 0;
    double m_y = 0;
};
