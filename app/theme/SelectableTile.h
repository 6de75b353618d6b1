#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;

// A rounded tile that can be the selected one of a few (checked means selected), drawn by its
// subclass. A click reaches its owner, which decides the selection: the tile never toggles
// itself. The rounded shape is the tile's hit area, gaps inside included.
class SelectableTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit SelectableTile(qreal radius, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }

protected:
    // Fills the rounded shape and draws its 1 px edge inside it.
    void paintShape(QPainter& painter, const QColor& fill, const QColor& edge) const;

    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent* event) override;
    void nextCheckState() override {}

private:
    qreal m_radius;
};
