#pragma once

#include "theme/SelectableTile.h"

#include "theme/AppAppearance.h"

#include <QPointer>
#include <QWidget>

class QPainter;
class UserDefaults;

// One theme offered by the appearance picker: a miniature of the library window in that
// theme's own colours, the theme's title with a selection mark and its subtitle, on a rounded
// card. Checked means it is the stored theme.
class AppearanceCard : public SelectableTile {
    Q_OBJECT
public:
    static QString title(AppAppearance appearance);    // "Cream", "Black"
    static QString subtitle(AppAppearance appearance); // "Original cream & sage", "Charcoal & emerald"

    explicit AppearanceCard(AppAppearance appearance, QWidget* parent = nullptr);

    AppAppearance appearance() const { return m_appearance; }
    void setSelected(bool selected);

    // The miniature of the library window in `appearance`, whatever theme is in force.
    static void paintPreview(QPainter& painter, const QRectF& rect, AppAppearance appearance);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppAppearance m_appearance;
};

// The theme choice of the settings' General tab: the two theme cards side by side, cream
// first, each writing its theme to the "appAppearance" setting on a click. Every window
// follows that setting by itself; the picker only marks the stored choice.
class AppearancePicker : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePicker(UserDefaults& defaults, QWidget* parent = nullptr);

    AppearanceCard* card(AppAppearance appearance) const;

private:
    void showStoredChoice();

    QPointer<UserDefaults> m_defaults;
    QList<AppearanceCard*> m_cards;
};
