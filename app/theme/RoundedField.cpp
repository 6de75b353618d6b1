/*
 * A line edit that paints its own rounded, surface-coloured box with a 1 px border, then lets
 * QLineEdit draw the text and cursor over it; the missing frame and transparent Base colour keep
 * the base class from covering that box.
 */
#include "theme/RoundedField.h"

#include "theme/Palette.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QPainter>

RoundedField::RoundedField(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setFrame(false);
    setFont(Theme::font(13));
    setTextMargins(8, 6, 8, 6);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
}

bool RoundedField::event(QEvent* e)
{
    // Focus changes switch the border colour, so they need a repaint as well.
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        update();
    return QLineEdit::event(e);
}

void RoundedField::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = Shapes::insetForStroke(QRectF(rect()), 1);
        painter.setBrush(Palette::color(PaletteColor::surface, this));
        painter.setPen(QPen(hasFocus() ? Palette::color(PaletteColor::sage, this, 0.6) : Palette::color(PaletteColor::line, this), 1));
        painter.drawPath(Shapes::continuousRoundedRect(bounds, 6.5));
    }
    QLineEdit::paintEvent(event);
}
