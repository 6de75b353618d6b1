#pragma once

#include "AppAppearance.h"

#include <QColor>
#include <QPalette>

class QWidget;

// The nine colours every view paints with. Each has one sRGB triple per theme; a colour is
// resolved against the appearance of the widget it is drawn in.
enum class PaletteColor { paper, sidebar, surface, raised, ink, sage, muted, line, onAccent };

struct RgbTriple {
    double red;
    double green;
    double blue;
    QColor toColor(qreal opacity = 1.0) const { return QColor::fromRgbF(red, green, blue, opacity); }
};

// One colour with a cream and a black variant.
struct AdaptiveColor {
    RgbTriple cream;
    RgbTriple black;
    QColor resolved(AppAppearance appearance, qreal opacity = 1.0) const
    {
        return (appearance.isDark() ? black : cream).toColor(opacity);
    }
};

namespace Palette {

const AdaptiveColor& adaptive(PaletteColor color);
QColor color(PaletteColor color, AppAppearance appearance, qreal opacity = 1.0);
// The colour as drawn in `widget`, which follows the appearance of its window.
QColor color(PaletteColor color, const QWidget* widget, qreal opacity = 1.0);

// The widget palette of a theme for the Fusion style: windows on paper, fields on surface,
// text in ink, selection in sage.
QPalette qtPalette(AppAppearance appearance);

} // namespace Palette
