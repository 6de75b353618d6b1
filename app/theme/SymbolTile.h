#pragma once

#include "theme/Palette.h"

#include <QWidget>

#include <optional>

// A symbol of the icon set centred in a fixed frame, optionally on a filled circle or rounded
// rectangle: the tab tiles' icons, the tour's page icons and the pictures of its cards.
// Decorative: the text beside it says what it means.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    // `symbolPixelSize` is the text size the symbol stands for (11 for an 11 px symbol).
    SymbolTile(const QString& symbol, qreal symbolPixelSize, QSize frame, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setSymbolColor(PaletteColor color, qreal opacity = 1.0);
    // A fill behind the symbol: a rounded rectangle of this radius, or a circle when the
    // radius is negative.
    void setFill(PaletteColor color, qreal opacity, qreal radius);
    void clearFill() { m_fill.reset(); update(); }

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Fill {
        PaletteColor color;
        qreal opacity;
        qreal radius;
    };

    QString m_symbol;
    qreal m_symbolPixelSize;
    QSize m_frame;
    PaletteColor m_symbolColor = PaletteColor::ink;
    qreal m_symbolOpacity = 1.0;
    std::optional<Fill> m_fill;
};
