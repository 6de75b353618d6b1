/*
 * Draws the brand mark as four open chevron polylines scaled from a 32-unit grid into any
 * rectangle, either into the widget or, through the static paint, into a caller's painter. The
 * widget lets clicks pass through, is marked decorative, and repaints on an appearance change to
 * pick up the current sage.
 */
#include "TuckleMark.h"

#include "Decorative.h"
#include "Palette.h"
#include "Theme.h"

#include <QPainter>
#include <QPainterPath>

TuckleMark::TuckleMark(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    markDecorative(this);
}

void TuckleMark::paint(QPainter& painter, const QRectF& rect, const QColor& color)
{
    static const QPointF chevrons[4][3] = {
        {{5, 10.5}, {16, 17}, {27, 10.5}},
        {{5, 16}, {16, 22.5}, {27, 16}},
        {{7, 22}, {16, 27}, {25, 22}},
        {{11, 7}, {16, 10}, {21, 7}},
    };
    // Each axis scales on its own, but the pen width uses only sx. At 64 × 32 the lines are 5 px
    // wide while the mark is squashed vertically.
    const qreal sx = rect.width() / 32.0;
    const qreal sy = rect.height() / 32.0;
    // save and restore leave the caller's pen, brush and hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 2.5 * sx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const auto& chevron : chevrons) {
        QPainterPath path;
        for (int i = 0; i < 3; ++i) {
            const QPointF p(rect.left() + chevron[i].x() * sx, rect.top() + chevron[i].y() * sy);
            if (i == 0)
                path.moveTo(p);
            else
                path.lineTo(p);
        }
        painter.drawPath(path);
    }
    painter.restore();
}

void TuckleMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), Palette::color(PaletteColor::sage, this));
}

bool TuckleMark::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}
