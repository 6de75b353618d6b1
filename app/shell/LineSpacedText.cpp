/*
 * Draws wrapped text with a fixed extra gap between lines, in one palette colour. A single
 * QTextLayout routine both measures and paints, so heightForWidth and paintEvent produce the same
 * line breaks. The size policy asks the enclosing layout for height-for-width.
 */
#include "LineSpacedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

LineSpacedText::LineSpacedText(const QString& text, const QFont& font, PaletteColor color, qreal lineSpacing,
                               QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_lineSpacing(lineSpacing)
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

qreal LineSpacedText::layoutText(qreal width, QPainter* painter) const
{
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font());
    qreal y = 0;
    layout.beginLayout();
    bool first = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A zero or negative width is raised to 1, so the layout still gets a usable line width.
        line.setLineWidth(qMax<qreal>(1, width));
        // The spacing goes only between lines: three lines of height 16 with spacing 4 give 16 + 4
        // + 16 + 4 + 16 = 56.
        if (!first)
            y += m_lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, QPointF());
    // Empty text creates no line, so one font line's height is reported instead of zero.
    return first ? metrics.height() : y;
}

int LineSpacedText::heightForWidth(int width) const
{
    return int(std::ceil(layoutText(width, nullptr)));
}

QSize LineSpacedText::sizeHint() const
{
    // The preferred width is the whole text on one line, at least 40 pixels. The height is then
    // measured at that width.
    const int width = qMax(40, int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))));
    return {width, heightForWidth(width)};
}

QSize LineSpacedText::minimumSizeHint() const
{
    // The height follows the width the layout gives (heightForWidth), so the minimum is one line.
    return {20, int(std::ceil(QFontMetricsF(font()).height()))};
}

void LineSpacedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Palette::color(m_color, this));
    layoutText(width(), &painter);
}
