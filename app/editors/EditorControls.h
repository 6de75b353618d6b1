#pragma once

#include "theme/Palette.h"

#include <QAbstractButton>
#include <QFont>
#include <QWidget>
#include <optional>

class QAbstractScrollArea;
class QTimer;

// Small controls the editor sheets and panels share, drawn with the palette so they follow
// the window's theme.

// A button without chrome: its title and/or one icon of the set, in ink ("plain") or in sage
// ("link"), faded when disabled and a little while pressed. A literal "&" in a title is
// written "&&".
class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { plain, link };

    FlatButton(Style style, const QString& text, const QString& iconName = {},
               QWidget* parent = nullptr);

    Style style() const { return m_style; }
    QString iconName() const { return m_iconName; }
    // The icon's side in pixels (by default a little taller than the letters).
    void setIconSize(int pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int iconSide() const;
    QString shownText() const;

    Style m_style;
    QString m_iconName;
    std::optional<int> m_iconSize;
};

// The platform's small indeterminate progress indicator: a sage arc turning while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(16, 16); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer* m_timer;
    int m_step = 0;
};

// A one-pixel separator in the line colour, spanning its width.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One icon of the set in a palette colour, at a fixed pixel size. Decorative.
class SymbolImage : public QWidget {
    Q_OBJECT
public:
    SymbolImage(const QString& iconName, int pixelSize, PaletteColor color,
                QWidget* parent = nullptr);

    QString iconName() const { return m_iconName; }
    void setIcon(const QString& iconName, PaletteColor color);
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconName;
    int m_size;
    PaletteColor m_color;
};

// Gives the scroll area's vertical scroll bar the slim look of the panels: a rounded handle in
// the line colour on a clear track, no arrows; it follows the window's theme.
void useSlimScrollBar(QAbstractScrollArea* area);

// Tells the layout the content's size changed and, for a window, makes its height that of the
// content at its current width.
void fitToContent(QWidget* root);
