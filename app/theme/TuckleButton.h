#pragma once

#include "AppAppearance.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <optional>

// The three button styles: primary (sage fill), secondary (quiet) and icon only. A title's
// "&" is a mnemonic marker, so a literal "&" in a title is written "&&".
class TuckleButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { sage, quiet, icon };

    // What a button looks like in one state.
    struct Look {
        QColor label;
        QColor fill;
        std::optional<QColor> border;
        qreal radius;
        bool operator==(const Look&) const = default;
    };
    static Look look(Style style, bool enabled, bool pressed, AppAppearance appearance);
    static QFont labelFont(Style style);

    TuckleButton(Style style, const QString& text, const QString& iconName, QWidget* parent = nullptr);

    Style style() const { return m_style; }
    QString iconName() const { return m_iconName; }
    void setIconName(const QString& name);
    // Another label font than the style's (a key hint set in the monospaced font).
    void setLabelFont(const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QSize contentSize() const;
    QFont currentLabelFont() const { return m_labelFont.value_or(labelFont(m_style)); }

    Style m_style;
    QString m_iconName;
    std::optional<QFont> m_labelFont;
};

// Primary: 12 px semibold on a sage fill, 15 × 10 px padding.
class SageButton : public TuckleButton {
    Q_OBJECT
public:
    explicit SageButton(const QString& text, QWidget* parent = nullptr)
        : TuckleButton(Style::sage, text, {}, parent)
    {
    }
};

// Secondary: 12 px medium ink text on surface with a line border, 12 × 9 px padding.
class QuietButton : public TuckleButton {
    Q_OBJECT
public:
    explicit QuietButton(const QString& text, QWidget* parent = nullptr)
        : TuckleButton(Style::quiet, text, {}, parent)
    {
    }
};

// Icon only: a 36 × 36 px tile holding one icon of the set; `help` is the tooltip and the
// accessible name.
class TuckleIconButton : public TuckleButton {
    Q_OBJECT
public:
    TuckleIconButton(const QString& iconName, const QString& help, QWidget* parent = nullptr);
};
