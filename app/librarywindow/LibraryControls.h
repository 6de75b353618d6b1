#pragma once

#include "theme/Palette.h"

#include <QAbstractButton>
#include <QFont>
#include <QMarginsF>
#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QMessageBox;

// The small controls the library window is built from, and the rules for putting outside text
// (titles, tags, site names, notes) into tooltips, menus and alerts so that it shows as written.
namespace LibraryText {

// A tooltip that shows `text` literally, whatever markup it holds.
QString toolTip(const QString& text);
// A menu or button title that shows `text` literally: "&" doubled, tabs (which would start a
// shortcut column) shown as blanks.
QString menuTitle(const QString& text);
// The system's monospaced face at a pixel size.
QFont monospaced(qreal pixelSize, QFont::Weight weight = QFont::Normal);
// "1 link", "3 links".
QString linkCount(qsizetype count);

} // namespace LibraryText

// A window-modal alert with a title and a message, both shown as plain text, its message laid
// out at the alerts' width (AlertWidth), opened without blocking. The buttons are added by the
// caller.
QMessageBox* openAlert(QWidget* parent, const QString& title, const QString& message);

// A borderless button that is one symbol of the icon set in a palette colour; `help` is its
// tooltip and accessible name.
class PlainIconButton : public QAbstractButton {
    Q_OBJECT
public:
    PlainIconButton(const QString& iconName, const QString& help, PaletteColor color, int iconPixels,
                    QWidget* parent = nullptr);

    void setIconName(const QString& name);
    QString iconName() const { return m_iconName; }
    void setColor(PaletteColor color, qreal opacity = 1.0);
    void setHelp(const QString& help);
    // A fixed square the symbol is centred in (the click area), when larger than the symbol.
    void setSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_iconName;
    PaletteColor m_color;
    qreal m_opacity = 1.0;
    int m_iconPixels;
    int m_side = 0;
};

// One symbol of the icon set in a palette colour, for decoration beside a text.
class SymbolIcon : public QWidget {
    Q_OBJECT
public:
    SymbolIcon(const QString& iconName, PaletteColor color, int pixels, QWidget* parent = nullptr);

    void setSymbol(const QString& iconName, PaletteColor color, qreal opacity = 1.0);
    void setColor(const QColor& color); // a colour outside the palette (the system orange)
    QString iconName() const { return m_iconName; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_iconName;
    PaletteColor m_role;
    qreal m_opacity = 1.0;
    std::optional<QColor> m_color;
    int m_pixels;
};

// A one-line plain-text label that cuts its text with "…" when it does not fit.
class ElidingLabel : public QWidget {
    Q_OBJECT
public:
    ElidingLabel(const QString& text, const QFont& font, PaletteColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString m_text;
    PaletteColor m_color;
};

// A borderless button whose label is drawn from a leading symbol, a title and a trailing
// symbol, each optional, on an optional surface.
class LabeledButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString leadingIcon;
        PaletteColor leadingColor = PaletteColor::muted;
        int leadingPixels = 12;
        QFont font;
        PaletteColor textColor = PaletteColor::ink;
        QString trailingIcon;
        PaletteColor trailingColor = PaletteColor::muted;
        int trailingPixels = 10;
        QMarginsF padding;
        qreal spacing = 6;
        bool surface = false; // a surface fill with a line border
        qreal radius = 9;
    };

    LabeledButton(const Look& look, const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setHelp(const QString& help);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Look m_look;
};

// A labeled button that opens a menu, filled afresh each time it opens.
class MenuButton : public LabeledButton {
    Q_OBJECT
public:
    MenuButton(const Look& look, const QString& title, QWidget* parent = nullptr);

    // Fills the menu each time it opens.
    std::function<void(QMenu& menu)> fill;
    // The menu as it would open now (tests read its entries).
    QMenu* buildMenu(QWidget* parent);

Q_SIGNALS:
    void menuShown(QMenu* menu);

private:
    void open();
};

// A capsule chip of the filter row: a title, sage and filled while selected, muted otherwise.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterChip(const QString& title, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont chipFont() const;
    bool m_selected = false;
};
