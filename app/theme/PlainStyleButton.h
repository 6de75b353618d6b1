#pragma once

#include "theme/Palette.h"

#include <QAbstractButton>
#include <QMargins>
#include <QString>

#include <optional>

// A borderless button whose label is drawn in one palette colour: the plain buttons of the
// editors ("Cancel", "Add"), tag chips and tag completions. The label is shown exactly as
// written (no mnemonic, no markup), elided at the end when the button is narrower than it.
// Optionally a symbol of the icon set follows the label, and a capsule of the label's colour
// backs it.
class PlainStyleButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainStyleButton(const QString& label, PaletteColor color, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    void setColorRole(PaletteColor color);
    void setPadding(const QMargins& padding);
    // A symbol after the label, `spacing` px from it, drawn in `pixelSize` px.
    void setTrailingSymbol(const QString& name, int pixelSize, int spacing);
    // A capsule behind the whole button in the label's colour at `opacity`.
    void setCapsuleOpacity(std::optional<qreal> opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_label;
    PaletteColor m_color;
    QMargins m_padding;
    QString m_symbol;
    int m_symbolSize = 0;
    int m_symbolSpacing = 0;
    std::optional<qreal> m_capsuleOpacity;
};
