#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

// Places its items left to right and starts a new row when the next item would end beyond
// the width: rows filled greedily in item order, top-aligned, never centred. `spacing` is both
// the gap between neighbours and the gap between rows. Nothing is cached: every pass measures
// the items again. Used for tag chips and tag completions.
class TagFlowLayout : public QLayout {
    Q_OBJECT
public:
    // The width offered when nothing else decides it.
    static constexpr int defaultWidth = 420;

    struct Placement {
        QSizeF size;          // the width given, the height of the rows
        QList<QPointF> points; // top-left corner of each item
    };

    // Where items of these sizes go in a width: an item moves to the next row only when it
    // starts after the row's beginning and would end beyond `width` (ending exactly at it
    // fits), so an item wider than `width` that starts a row stays on it.
    static Placement positions(const QList<QSizeF>& sizes, qreal width, qreal spacing);

    explicit TagFlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~TagFlowLayout() override;

    qreal flowSpacing() const { return m_spacing; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // defaultWidth wide, as tall as the rows are at that width.
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Each item measured in a width: its ideal width, capped at the width, and its height there.
    QList<QSizeF> measured(qreal width) const;

    QList<QLayoutItem*> m_items;
    qreal m_spacing;
};
