#pragma once

#include "theme/Palette.h"

#include <QAbstractButton>
#include <QFont>

#include <optional>

// A button drawn as its text alone, with an optional symbol before it: the link-style buttons
// of the settings ("Preview clipboard offer", "Show in Finder", …) and the plain buttons of
// the settings and the tour ("Library" with its chevron, "Back"). A disabled button fades its
// text.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    // The platform's link button: 11 px regular in the accent colour, underlined on hover.
    static PlainButton* link(const QString& text, QWidget* parent = nullptr);

    PlainButton(const QString& text, const QFont& font, PaletteColor color, QWidget* parent = nullptr);

    // A symbol of the icon set before the text.
    void setSymbol(const QString& name);
    QString symbol() const { return m_symbol; }
    void setUnderlineOnHover(bool underline) { m_underlineOnHover = underline; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    PaletteColor m_color;
    QString m_symbol;
    bool m_underlineOnHover = false;
};
