#pragma once

#include "Palette.h"

#include <QLabel>

#include <optional>

// A plain-text label in one palette colour (or the inherited text colour), recoloured when
// its window's theme changes.
class ThemedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ThemedLabel(const QString& text, QWidget* parent = nullptr);

    void setColorRole(std::optional<PaletteColor> role, qreal opacity = 1.0);
    std::optional<PaletteColor> colorRole() const { return m_role; }

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();

    std::optional<PaletteColor> m_role;
    qreal m_opacity = 1.0;
    bool m_applying = false;
};
