/*
 * Builds the sheet heading (title over a wrapping subtitle) and the small field caption. Each
 * returned widget has no parent, so it belongs to whatever layout or widget the caller puts it in.
 */
#include "SheetHeading.h"

#include "Theme.h"
#include "ThemedLabel.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget* sheetHeading(const QString& title, const QString& subtitle)
{
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("sheetHeading"));
    auto* layout = new QVBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 0);
    // The 9 px spacing sits between title and subtitle; zero margins leave all outer spacing to
    // the caller.
    layout->setSpacing(9);

    auto* titleLabel = new ThemedLabel(title);
    titleLabel->setObjectName(QStringLiteral("sheetHeadingTitle"));
    // The negative tracking tightens the large title.
    titleLabel->setFont(Theme::font(25, QFont::DemiBold, -0.6));
    auto* subtitleLabel = new ThemedLabel(subtitle);
    subtitleLabel->setObjectName(QStringLiteral("sheetHeadingSubtitle"));
    subtitleLabel->setFont(Theme::font(12));
    subtitleLabel->setColorRole(PaletteColor::muted);
    subtitleLabel->setWordWrap(true);
    // An empty subtitle still keeps its line under the title.
    subtitleLabel->setMinimumHeight(subtitleLabel->fontMetrics().height());

    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    return heading;
}

ThemedLabel* fieldLabel(const QString& text)
{
    auto* label = new ThemedLabel(text);
    label->setObjectName(QStringLiteral("fieldLabel"));
    // Positive tracking spreads the tiny capitals.
    label->setFont(Theme::font(9, QFont::DemiBold, 1.3));
    label->setColorRole(PaletteColor::muted);
    return label;
}
