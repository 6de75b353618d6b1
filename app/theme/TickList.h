#pragma once

#include "theme/AppAppearance.h"

#include <QPointF>

class PlainButton;
class QHBoxLayout;
class QPainter;
class ThemedLabel;

// The pieces of a list whose rows each carry a tick (the tabs to save from a browser window,
// the tabs a cleanup would close): the controls above the list and the tick a row paints.
namespace TickList {

constexpr int checkSide = 16;

// "checkmark.square.fill" in sage when ticked, else "square" in muted, centred on `centre`.
void paintCheck(QPainter& painter, const QPointF& centre, bool checked, AppAppearance appearance);

// The controls above the list: "Select all" and "Select none" at the left (sage, 12 px medium),
// the muted count of ticked rows at the right.
struct Controls {
    QHBoxLayout* layout = nullptr;
    PlainButton* selectAll = nullptr;
    PlainButton* selectNone = nullptr;
    ThemedLabel* count = nullptr;

    // "3 selected".
    void showCount(int selected) const;
};
Controls controls();

} // namespace TickList
