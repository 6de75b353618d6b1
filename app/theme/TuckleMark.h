#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

// The brand mark: four sage chevrons on a 32 × 32 grid, stretched to the widget's size
// (width and height independently; the line width follows the width). Decorative: assistive
// technology skips it.
class TuckleMark : public QWidget {
    Q_OBJECT
public:
    explicit TuckleMark(QWidget* parent = nullptr);

    static void paint(QPainter& painter, const QRectF& rect, const QColor& color);

    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
