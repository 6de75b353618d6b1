#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include "theme/Palette.h"

// Plain text that wraps at word boundaries over as many lines as it needs, with extra space
// between the lines, in one palette colour. Its height follows its width; it is never cut off.
class LineSpacedText : public QWidget {
    Q_OBJECT
public:
    LineSpacedText(const QString& text, const QFont& font, PaletteColor color, qreal lineSpacing,
                   QWidget* parent = nullptr);

    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the text out at `width` and draws it when a painter is given; the height it takes.
    qreal layoutText(qreal width, QPainter* painter) const;

    QString m_text;
    PaletteColor m_color;
    qreal m_lineSpacing;
};
