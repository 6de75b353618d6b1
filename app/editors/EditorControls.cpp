/*
 * Draws two small theme-coloured widgets and readies list views whose rows paint themselves.
 * BusySpinner advances a step counter from a timer that runs only while the widget is shown, and
 * each paint places an arc by that step over a faint ring. Divider fills its one-pixel height with
 * the line colour. usePaintedList strips a QListView's own chrome so that only the rows draw.
 */
#include "EditorControls.h"

#include "theme/Decorative.h"
#include "theme/Theme.h"
#include "theme/ThinScrollBar.h"

#include <QPainter>
#include <QListView>
#include <QTimer>

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    // Fixed at the 16×16 hint so a layout never stretches the ring.
    setFixedSize(sizeHint());
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30° make a full turn, so at 80 ms a tick the arc circles once every 960
        // ms.
        m_step = (m_step + 1) % 12;
        update();
    });
    setAccessibleName(QStringLiteral("Busy"));
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer starts and stops with visibility, so a hidden spinner gets no ticks and no
    // repaints.
    m_timer->start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    painter.setPen(QPen(Palette::color(PaletteColor::line, this), 2));
    painter.drawEllipse(ring);
    // The start angle is negative, so the 100° arc moves clockwise by 30° on each step.
    painter.setPen(QPen(Palette::color(PaletteColor::sage, this), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(ring, -m_step * 30 * 16, 100 * 16);
}

Divider::Divider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    markDecorative(this);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(PaletteColor::line, this));
}

void usePaintedList(QListView* list)
{
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setFocusPolicy(Qt::NoFocus);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setAutoFillBackground(false);
    list->viewport()->setAutoFillBackground(false);
    // The panels' handle is a little darker and does not change under the pointer.
    useThinScrollBar(list, 0.45, 0.45);
}
