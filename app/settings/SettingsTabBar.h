#pragma once

#include "theme/SelectableTile.h"

#include <QList>
#include <QWidget>

// One tile of the settings screen's tab bar: an icon on a small circle, the tab's title and,
// when selected, a sage dot (an invisible dot of the same size otherwise, so titles never
// shift). Checked means selected. The whole rounded tile reacts to a click.
class SettingsTabTile : public SelectableTile {
    Q_OBJECT
public:
    SettingsTabTile(const QString& title, const QString& symbol, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// The row of tab tiles, each an equal share of the width, 10 px apart.
class SettingsTabBar : public QWidget {
    Q_OBJECT
public:
    explicit SettingsTabBar(QWidget* parent = nullptr);

    SettingsTabTile* addTile(const QString& title, const QString& symbol);
    const QList<SettingsTabTile*>& tiles() const { return m_tiles; }
    // Marks the tile at this position as the selected one.
    void setSelected(int index);

private:
    QList<SettingsTabTile*> m_tiles;
};
