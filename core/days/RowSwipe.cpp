/*
 * Tracks a row drag: it sums movement, locks the drag to one axis once it leaves a small dead
 * zone, and maps the final offset to an outcome.
 */
#include "days/RowSwipe.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double lockDistance = 8;
constexpr double horizontalDominance = 1.5;
constexpr double partialBound = 40;
constexpr double intentStart = 140;
constexpr double intentSpan = 70;

double clampedProgress(double beyondStart)
{
    return std::clamp(beyondStart / intentSpan, 0.0, 1.0);
}

} // namespace

void RowSwipe::move(double dx, double dy)
{
    m_x += dx;
    m_y += dy;
    // Once locked, the axis stays fixed for the rest of the drag.
    if (m_axis != Axis::undecided)
        return;
    const double ax = std::abs(m_x);
    const double ay = std::abs(m_y);
    if (std::max(ax, ay) < lockDistance)
        return;
    // At (12, 10) the drag locks vertical, since 12 is not above 1.5 × 10.
    m_axis = ax > horizontalDominance * ay ? Axis::horizontal : Axis::vertical;
}

double RowSwipe::archiveIntentProgress(double offset)
{
    // Leftward offsets are negative: at -175, 35 beyond 140 gives 0.5.
    return clampedProgress(-intentStart - offset);
}

double RowSwipe::copyIntentProgress(double offset)
{
    return clampedProgress(offset - intentStart);
}

RowSwipe::Outcome RowSwipe::finish(double offset, bool cancelled)
{
    if (cancelled)
        return Outcome::closed;
    // Full-swipe thresholds are checked before the ±40 button bounds, so they win.
    if (offset <= archiveThreshold)
        return Outcome::archive;
    if (offset >= copyThreshold)
        return Outcome::copy;
    if (offset <= -partialBound)
        return Outcome::archiveButton;
    if (offset >= partialBound)
        return Outcome::shareButtons;
    return Outcome::closed;
}
