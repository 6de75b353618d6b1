/*
 * Draws each TuckleButton by hand. look() maps style, enabled, pressed and appearance to colours,
 * an optional border and a radius, and contentSize() measures the shown text plus the optional
 * icon for both sizeHint() and paintEvent(), so layout and drawing agree. displayedText() strips
 * mnemonic ampersands first. A change of icon or font requests new geometry and a repaint; an
 * appearance change only repaints.
 */
#include "TuckleButton.h"

#include "icons/IconSet.h"
#include "Palette.h"
#include "Shapes.h"
#include "Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

constexpr int iconButtonSide = 36;
constexpr qreal iconLabelSpacing = 6;

// Padding is left, top, right, bottom for each style. The icon style's zeros go unused because
// sizeHint returns the fixed square for it.
QMarginsF padding(TuckleButton::Style style)
{
    switch (style) {
    case TuckleButton::Style::sage: return {15, 10, 15, 10};
    case TuckleButton::Style::quiet: return {12, 9, 12, 9};
    case TuckleButton::Style::icon: return {0, 0, 0, 0};
    }
    return {};
}

QString displayedText(const QString& text)
{
    // "&&" shows one "&"; a single "&" marks the mnemonic and is not shown.
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // A doubled '&' keeps one and skips the second, and a lone or trailing '&' is dropped.
            // For example, "Save && Quit" shows "Save & Quit" and "&Open" shows "Open".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                shown.append(QLatin1Char('&'));
                ++i;
            }
            continue;
        }
        shown.append(text.at(i));
    }
    return shown;
}

} // namespace

TuckleButton::Look TuckleButton::look(Style style, bool enabled, bool pressed, AppAppearance a)
{
    using P = PaletteColor;
    switch (style) {
    case Style::sage: {
        // Disabled takes precedence over pressed: a disabled button held down still fills at 35 %.
        // Sage has no border.
        const qreal fillOpacity = !enabled ? 0.35 : pressed ? 0.75 : 1.0;
        return {Palette::color(P::onAccent, a), Palette::color(P::sage, a, fillOpacity), std::nullopt, 10};
    }
    case Style::quiet:
        // Quiet and icon share their colours and differ only in border opacity (0.75 against 0.6)
        // and radius (10 against 11).
        return {Palette::color(P::ink, a, enabled ? 1.0 : 0.35),
                Palette::color(pressed ? P::raised : P::surface, a), Palette::color(P::line, a, 0.75), 10};
    case Style::icon:
        return {Palette::color(P::ink, a, enabled ? 1.0 : 0.35),
                Palette::color(pressed ? P::raised : P::surface, a), Palette::color(P::line, a, 0.6), 11};
    }
    return {};
}

QFont TuckleButton::labelFont(Style style)
{
    switch (style) {
    case Style::sage: return Theme::font(12, QFont::DemiBold);
    case Style::quiet: return Theme::font(12, QFont::Medium);
    case Style::icon: return Theme::font(15, QFont::Medium);
    }
    return Theme::font(12);
}

TuckleButton::TuckleButton(Style style, const QString& text, const QString& iconName, QWidget* parent)
    : QAbstractButton(parent), m_style(style), m_iconName(iconName)
{
    setText(text);
    setFont(labelFont(style));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void TuckleButton::setIconName(const QString& name)
{
    m_iconName = name;
    updateGeometry();
    update();
}

void TuckleButton::setLabelFont(const QFont& font)
{
    m_labelFont = font;
    setFont(font);
    updateGeometry();
    update();
}

QSize TuckleButton::contentSize() const
{
    const QFontMetricsF metrics(currentLabelFont());
    const QString shown = displayedText(text());
    // Empty text adds no width but still gives the font's line height, so an icon-only button is
    // as tall as the taller of the line and the icon.
    qreal width = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    qreal height = metrics.height();
    if (!m_iconName.isEmpty()) {
        const qreal icon = IconSet::pixelSizeForFont(currentLabelFont().pixelSize());
        width += icon + (shown.isEmpty() ? 0 : iconLabelSpacing);
        height = qMax(height, icon);
    }
    return QSize(qCeil(width), qCeil(height));
}

QSize TuckleButton::sizeHint() const
{
    if (m_style == Style::icon)
        return QSize(iconButtonSide, iconButtonSide);
    const QMarginsF pad = padding(m_style);
    const QSize content = contentSize();
    // For example, sage content of 80 × 16 gives 80 + 15 + 15 by 16 + 10 + 10, a hint of 110 × 36.
    return QSize(qCeil(content.width() + pad.left() + pad.right()),
                 qCeil(content.height() + pad.top() + pad.bottom()));
}

bool TuckleButton::event(QEvent* e)
{
    // Colours are read from Theme::appearanceOf at paint time, so a repaint is enough.
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void TuckleButton::paintEvent(QPaintEvent*)
{
    const Look l = look(m_style, isEnabled(), isDown(), Theme::appearanceOf(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(l.fill);
    painter.drawPath(Shapes::continuousRoundedRect(bounds, l.radius));
    if (l.border) {
        painter.setPen(QPen(*l.border, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Shapes::continuousRoundedRect(Shapes::insetForStroke(bounds, 1.0), l.radius - 0.5));
    }

    const QFont f = currentLabelFont();
    const QString shown = displayedText(text());
    const QSizeF content = contentSize();
    // Icon and text are centred as one block: x starts half the content width left of centre, and
    // the text follows the icon and the spacing, left aligned.
    qreal x = bounds.center().x() - content.width() / 2;
    if (!m_iconName.isEmpty()) {
        const qreal icon = IconSet::pixelSizeForFont(f.pixelSize());
        IconSet::paint(painter, QRectF(x, bounds.center().y() - icon / 2, icon, icon), m_iconName, l.label);
        x += icon + (shown.isEmpty() ? 0 : iconLabelSpacing);
    }
    if (!shown.isEmpty()) {
        painter.setFont(f);
        painter.setPen(l.label);
        const QRectF textRect(x, bounds.top(), bounds.right() - x, bounds.height());
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
}

TuckleIconButton::TuckleIconButton(const QString& iconName, const QString& help, QWidget* parent)
    : TuckleButton(Style::icon, {}, iconName, parent)
{
    // The tooltip is HTML-escaped so that markup characters in help show literally; the accessible
    // name gets the plain text.
    setToolTip(help.toHtmlEscaped());
    setAccessibleName(help);
}
