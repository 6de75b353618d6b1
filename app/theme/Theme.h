#pragma once

#include "AppAppearance.h"
#include "Palette.h"

#include <QEvent>
#include <QFont>
#include <QString>

class QWidget;
class UserDefaults;

// How windows follow the chosen theme. Each window, sheet and panel root carries its own
// appearance; a widget is drawn in the appearance of its nearest themed ancestor, or in the
// application's appearance when none is themed.
namespace Theme {

// Fusion style, the application font and the application-wide palette of `appearance`.
void setApplicationAppearance(AppAppearance appearance);
AppAppearance applicationAppearance();

// The appearance `widget` is drawn in.
AppAppearance appearanceOf(const QWidget* widget);

// Themes `root` and everything inside it; painted widgets below it repaint and themed labels
// recolour at once.
void setAppearance(QWidget* root, AppAppearance appearance);

// Makes `root` follow the theme stored under "appAppearance" (black when unset), now and on
// every later change of that setting, for as long as both live.
void tuckleAppearance(QWidget* root, UserDefaults& defaults);

// Sent to every widget of a root whose appearance changed.
QEvent::Type appearanceChangeEvent();

// The interface font: Inter, DejaVu Sans for characters Inter lacks. Sizes are pixels.
QFont font(qreal pixelSize, QFont::Weight weight = QFont::Normal, qreal tracking = 0);
// The monospaced font of key hints ("esc", "⌘1"): DejaVu Sans Mono. Sizes are pixels.
QFont monospacedFont(qreal pixelSize, QFont::Weight weight = QFont::Normal);

// A tooltip that shows `text` as written: escaped and marked as rich text, so no markup in it
// is interpreted and "&" or "<" show as themselves (an escaped text that is not marked would
// show its entities, since Qt takes a tooltip for rich text only when it looks like markup).
QString plainToolTip(const QString& text);

} // namespace Theme
