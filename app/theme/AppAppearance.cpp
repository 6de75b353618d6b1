/*
 * Maps the two themes to and from their stored texts and gives each theme's own preview colours
 * from the palette. fromRawValue accepts only the two exact texts, while fromStored and saved fall
 * back to black, so an unknown or missing setting still yields a theme.
 */
#include "AppAppearance.h"

#include "Palette.h"
#include "UserDefaults.h"

std::optional<AppAppearance> AppAppearance::fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("cream"))
        return AppAppearance(cream);
    if (raw == QLatin1String("black"))
        return AppAppearance(black);
    return std::nullopt;
}

AppAppearance AppAppearance::fromStored(const std::optional<QString>& stored)
{
    return stored && *stored == QLatin1String("cream") ? AppAppearance(cream) : AppAppearance(black);
}

AppAppearance AppAppearance::saved(const UserDefaults& defaults)
{
    return fromStored(defaults.stringValue(settingKey));
}

QString AppAppearance::rawValue() const
{
    return m_value == cream ? QStringLiteral("cream") : QStringLiteral("black");
}

// Resolved against this theme rather than the window's, so a cream miniature shows cream colours
// while black is in force.
QColor AppAppearance::previewPaper() const { return Palette::color(PaletteColor::paper, *this); }
QColor AppAppearance::previewInk() const { return Palette::color(PaletteColor::ink, *this); }
QColor AppAppearance::previewAccent() const { return Palette::color(PaletteColor::sage, *this); }
