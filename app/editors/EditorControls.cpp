#include "EditorControls.h"

#include "theme/PlainStyleButton.h"
#include "theme/Decorative.h"
#include "theme/Theme.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QListView>
#include <QScrollBar>
#include <QTimer>

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(sizeHint());
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
    setAccessibleName(QStringLiteral("Busy"));
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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

namespace {

// Restyles a scroll bar with the colours of its window's theme whenever that theme changes.
class SlimScrollBarStyler : public QObject {
public:
    explicit SlimScrollBarStyler(QScrollBar* bar) : QObject(bar), m_bar(bar)
    {
        bar->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == Theme::appearanceChangeEvent() ||
            event->type() == QEvent::ParentChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        const QString handle =
            Palette::color(PaletteColor::muted, m_bar, 0.45).name(QColor::HexArgb);
        m_bar->setStyleSheet(
            QStringLiteral(
                "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px "
                "0px; }"
                "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: "
                "28px; margin: 0px 1px; }"
                "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: "
                "transparent; }")
                .arg(handle));
    }

    QScrollBar* m_bar;
};

} // namespace

void useSlimScrollBar(QAbstractScrollArea* area)
{
    new SlimScrollBarStyler(area->verticalScrollBar());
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
    useSlimScrollBar(list);
}

PlainStyleButton* linkButton(const QString& title)
{
    auto* button = new PlainStyleButton(title, PaletteColor::sage);
    button->setFont(Theme::font(12, QFont::Medium));
    return button;
}
