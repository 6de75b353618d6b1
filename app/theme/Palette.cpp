/*
 * Holds one cream and one black triple for each palette colour and resolves it by appearance. The
 * appearance is either given directly or taken from the widget's window through
 * Theme::appearanceOf. qtPalette turns the same colours into a QPalette for the active, inactive
 * and disabled groups, dimming text and highlight in the disabled group.
 */
#include "Palette.h"

#include "Theme.h"

namespace Palette {

const AdaptiveColor& adaptive(PaletteColor color)
{
    // Function-local statics: created on first use, once, safely under concurrent first use.
    static const AdaptiveColor paper{{0.98, 0.976, 0.965}, {0.075, 0.079, 0.083}};
    static const AdaptiveColor sidebar{{0.949, 0.949, 0.925}, {0.095, 0.101, 0.108}};
    static const AdaptiveColor surface{{0.994, 0.993, 0.99}, {0.115, 0.122, 0.13}};
    static const AdaptiveColor raised{{1, 1, 1}, {0.145, 0.154, 0.165}};
    static const AdaptiveColor ink{{0.16, 0.18, 0.15}, {0.94, 0.95, 0.95}};
    static const AdaptiveColor sage{{0.32, 0.39, 0.26}, {0.23, 0.82, 0.63}};
    static const AdaptiveColor muted{{0.46, 0.49, 0.42}, {0.62, 0.65, 0.68}};
    static const AdaptiveColor line{{0.88, 0.89, 0.85}, {0.22, 0.24, 0.26}};
    static const AdaptiveColor onAccent{{1, 1, 1}, {0.075, 0.079, 0.083}};
    switch (color) {
    case PaletteColor::paper: return paper;
    case PaletteColor::sidebar: return sidebar;
    case PaletteColor::surface: return surface;
    case PaletteColor::raised: return raised;
    case PaletteColor::ink: return ink;
    case PaletteColor::sage: return sage;
    case PaletteColor::muted: return muted;
    case PaletteColor::line: return line;
    case PaletteColor::onAccent: return onAccent;
    }
    // Reached only for a value outside the enumeration; it falls back to ink.
    return ink;
}

QColor color(PaletteColor c, AppAppearance appearance, qreal opacity)
{
    return adaptive(c).resolved(appearance, opacity);
}

QColor color(PaletteColor c, const QWidget* widget, qreal opacity)
{
    return color(c, Theme::appearanceOf(widget), opacity);
}

QPalette qtPalette(AppAppearance a)
{
    // A shorthand that fixes the appearance for every role set below.
    const auto c = [a](PaletteColor role, qreal opacity = 1.0) { return color(role, a, opacity); };
    QPalette p;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled text is drawn at 35 % opacity, so ink still reads against paper but is clearly
        // dimmed; the other groups use full opacity.
        const qreal textOpacity = group == QPalette::Disabled ? 0.35 : 1.0;
        p.setColor(group, QPalette::Window, c(PaletteColor::paper));
        p.setColor(group, QPalette::WindowText, c(PaletteColor::ink, textOpacity));
        p.setColor(group, QPalette::Base, c(PaletteColor::surface));
        p.setColor(group, QPalette::AlternateBase, c(PaletteColor::raised));
        p.setColor(group, QPalette::Text, c(PaletteColor::ink, textOpacity));
        // Placeholders use muted at 70 % in every group, so a disabled field does not dim them any
        // further.
        p.setColor(group, QPalette::PlaceholderText, c(PaletteColor::muted, 0.7));
        p.setColor(group, QPalette::Button, c(PaletteColor::surface));
        p.setColor(group, QPalette::ButtonText, c(PaletteColor::ink, textOpacity));
        // BrightText and HighlightedText both use onAccent, the text colour over the sage
        // highlight.
        p.setColor(group, QPalette::BrightText, c(PaletteColor::onAccent));
        p.setColor(group, QPalette::Highlight, c(PaletteColor::sage, group == QPalette::Disabled ? 0.35 : 1.0));
        p.setColor(group, QPalette::HighlightedText, c(PaletteColor::onAccent));
        p.setColor(group, QPalette::Link, c(PaletteColor::sage));
        p.setColor(group, QPalette::LinkVisited, c(PaletteColor::sage));
        p.setColor(group, QPalette::ToolTipBase, c(PaletteColor::raised));
        p.setColor(group, QPalette::ToolTipText, c(PaletteColor::ink));
        // The bevel roles map to raised and line, so Fusion's frames and separators stay within
        // the palette.
        p.setColor(group, QPalette::Light, c(PaletteColor::raised));
        p.setColor(group, QPalette::Midlight, c(PaletteColor::line));
        p.setColor(group, QPalette::Mid, c(PaletteColor::line));
        p.setColor(group, QPalette::Dark, c(PaletteColor::line));
        // Shadow is plain black, stronger in the dark theme (alpha 160 against 60).
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, a.isDark() ? 160 : 60));
    }
    return p;
}

} // namespace Palette
