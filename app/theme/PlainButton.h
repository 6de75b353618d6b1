#pragma once

#include "theme/Palette.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>
#include <QString>

#include <optional>

// A borderless button drawn as its label in one palette colour, with an optional symbol of the
// icon set before or after it, optional padding and an optional capsule behind it: the plain
// buttons of the sheets ("Cancel", "Add", tag chips and completions), the link and plain
// buttons of the settings and the tour, and the links and back button of the library window.
// The label is shown exactly as written (no mnemonic, no markup), elided at the end when the
// button is narrower than it.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    // How the button answers being pressed, disabled and focused where it is used.
    enum class Variant {
        // Sheets and panels: 60 % pressed, 35 % disabled, no focus ring, a pointing hand and a
        // pixel to spare after the label.
        sheet,
        // Settings and the tour: 70 % pressed, 40 % disabled, a thin square focus ring.
        settings,
        // The library window: 70 % pressed, 35 % disabled, the window's rounded focus ring.
        window,
    };

    // A sheet's button in 13 px.
    static PlainButton* sheet(const QString& label, PaletteColor color, QWidget* parent = nullptr);
    // The settings' link: 11 px regular in sage, underlined on hover, with a pointing hand.
    static PlainButton* link(const QString& label, QWidget* parent = nullptr);
    // The library window's link: sage in `font`, underlined on hover, the label centred.
    static PlainButton* windowLink(const QString& label, const QFont& font, QWidget* parent = nullptr);

    PlainButton(const QString& label, const QFont& font, PaletteColor color, Variant variant,
                QWidget* parent = nullptr);

    QString label() const { return text(); }
    void setLabel(const QString& label);
    void setColorRole(PaletteColor color);
    void setPadding(const QMargins& padding);
    // A symbol before the label, sized to the font, 4 px from it.
    void setLeadingSymbol(const QString& name);
    QString leadingSymbol() const { return m_leading.name; }
    // A symbol after the label, `spacing` px from it, drawn in `pixelSize` px.
    void setTrailingSymbol(const QString& name, int pixelSize, int spacing);
    // A capsule behind the whole button in the label's colour at `opacity`.
    void setCapsuleOpacity(std::optional<qreal> opacity);
    void setUnderlineOnHover(bool underline);
    // Left (the default) or centred in the button.
    void setLabelAlignment(Qt::Alignment alignment);
    // The corner radius of the window variant's focus ring (4 px unless set).
    void setFocusRadius(qreal radius);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Symbol {
        QString name;
        int pixelSize = 0;
        int spacing = 0;
        int room() const { return name.isEmpty() ? 0 : pixelSize + spacing; }
    };

    int spare() const;
    void paintFocusRing(QPainter& painter) const;

    Variant m_variant;
    PaletteColor m_color;
    QMargins m_padding;
    Symbol m_leading;
    Symbol m_trailing;
    std::optional<qreal> m_capsuleOpacity;
    bool m_underlineOnHover = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    qreal m_focusRadius = 4;
};
