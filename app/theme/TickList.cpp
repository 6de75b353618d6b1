/*
 * Supplies the shared parts of a tick list: paintCheck draws one row's tick box from the icon set,
 * and controls() builds a new layout holding two sage sheet buttons, a stretch and a muted count
 * label, and returns the pointers in a Controls value. Nothing is parented yet; the widgets gain a
 * parent once the caller installs the layout on a widget. The count label starts empty until
 * showCount fills it.
 */
#include "theme/TickList.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"
#include "theme/PlainButton.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace TickList {

namespace {

PlainButton* selectButton(const QString& title, const QString& name)
{
    auto* button = PlainButton::sheet(title, PaletteColor::sage);
    button->setFont(Theme::font(12, QFont::Medium));
    button->setObjectName(name);
    return button;
}

} // namespace

void paintCheck(QPainter& painter, const QPointF& centre, bool checked, AppAppearance appearance)
{
    // The box is checkSide square around centre. For example, a centre of (20, 10) gives a box
    // from (12, 2) to (28, 18).
    const QRectF box(centre.x() - checkSide / 2.0, centre.y() - checkSide / 2.0, checkSide, checkSide);
    IconSet::paint(painter, box, checked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                   Palette::color(checked ? PaletteColor::sage : PaletteColor::muted, appearance));
}

void Controls::showCount(int selected) const
{
    count->setText(QStringLiteral("%1 selected").arg(selected));
}

Controls controls()
{
    Controls row;
    row.layout = new QHBoxLayout;
    row.selectAll = selectButton(QStringLiteral("Select all"), QStringLiteral("selectAllButton"));
    row.selectNone = selectButton(QStringLiteral("Select none"), QStringLiteral("selectNoneButton"));
    row.layout->addWidget(row.selectAll);
    row.layout->addWidget(row.selectNone);
    row.layout->addStretch(1);
    row.count = new ThemedLabel(QString());
    row.count->setObjectName(QStringLiteral("selectedCountLabel"));
    row.count->setFont(Theme::font(11));
    row.count->setColorRole(PaletteColor::muted);
    row.layout->addWidget(row.count);
    return row;
}

} // namespace TickList
