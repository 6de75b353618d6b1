#include "EditorControls.h"

#include "icons/IconSet.h"
#include "theme/Decorative.h"
#include "theme/Theme.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

constexpr qreal iconLabelSpacing = 5;

} // namespace

FlatButton::FlatButton(Style style, const QString& text, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), m_style(style), m_iconName(iconName)
{
    setText(text);
    setFont(Theme::font(12, m_style == Style::link ? QFont::Medium : QFont::Normal));
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void FlatButton::setIconSize(int pixels)
{
    m_iconSize = pixels;
    updateGeometry();
    update();
}

int FlatButton::iconSide() const
{
    if (m_iconName.isEmpty())
        return 0;
    return m_iconSize.value_or(IconSet::pixelSizeForFont(font().pixelSize()));
}

QString FlatButton::shownText() const
{
    // "&&" shows one "&"; a single "&" marks the mnemonic and is not shown.
    QString shown;
    const QString title = text();
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title.at(i) == QLatin1Char('&')) {
            if (i + 1 < title.size() && title.at(i + 1) == QLatin1Char('&')) {
                shown.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        shown.append(title.at(i));
    }
    return shown;
}

QSize FlatButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const QString shown = shownText();
    qreal width = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    qreal height = shown.isEmpty() ? 0 : metrics.height();
    if (const int icon = iconSide()) {
        width += icon + (shown.isEmpty() ? 0 : iconLabelSpacing);
        height = qMax(height, qreal(icon));
    }
    return QSize(qCeil(width) + 4, qCeil(height) + 4);
}

bool FlatButton::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void FlatButton::paintEvent(QPaintEvent*)
{
    const PaletteColor role = m_style == Style::link ? PaletteColor::sage : PaletteColor::ink;
    const qreal opacity = !isEnabled() ? 0.35 : isDown() ? 0.6 : 1.0;
    const QColor color = Palette::color(role, this, opacity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString shown = shownText();
    const QFontMetricsF metrics(font());
    const qreal icon = iconSide();
    const qreal contentWidth = (shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown)) + icon +
                               (icon > 0 && !shown.isEmpty() ? iconLabelSpacing : 0);
    qreal x = (width() - contentWidth) / 2;
    if (icon > 0) {
        IconSet::paint(painter, QRectF(x, (height() - icon) / 2, icon, icon), m_iconName, color);
        x += icon + (shown.isEmpty() ? 0 : iconLabelSpacing);
    }
    if (!shown.isEmpty()) {
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(QRectF(x, 0, width() - x, height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    if (hasFocus()) {
        painter.setPen(QPen(Palette::color(PaletteColor::sage, this, 0.5), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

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

SymbolImage::SymbolImage(const QString& iconName, int pixelSize, PaletteColor color,
                         QWidget* parent)
    : QWidget(parent), m_iconName(iconName), m_size(pixelSize), m_color(color)
{
    setFixedSize(pixelSize, pixelSize);
    markDecorative(this);
}

void SymbolImage::setIcon(const QString& iconName, PaletteColor color)
{
    m_iconName = iconName;
    m_color = color;
    update();
}

void SymbolImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    IconSet::paint(painter, QRectF(rect()), m_iconName, Palette::color(m_color, this));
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

void fitToContent(QWidget* root)
{
    root->updateGeometry();
    if (!root->isWindow())
        return;
    const int height =
        root->hasHeightForWidth() ? root->heightForWidth(root->width()) : root->sizeHint().height();
    root->resize(root->width(), height);
}
