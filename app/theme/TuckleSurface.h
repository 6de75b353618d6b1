#pragma once

#include "AppAppearance.h"

#include <QWidget>

class QPainter;

// The card surface: a rounded rectangle filled with `surface` (or `raised` when elevated)
// and bordered with `line` at 70 %. Put the card's content in a layout on this widget.
class TuckleSurface : public QWidget {
    Q_OBJECT
public:
    explicit TuckleSurface(qreal radius, bool elevated = false, QWidget* parent = nullptr);

    qreal radius() const { return m_radius; }
    bool elevated() const { return m_elevated; }
    void setRadius(qreal radius);
    void setElevated(bool elevated);

    static void paint(QPainter& painter, const QRectF& rect, qreal radius, bool elevated,
                      AppAppearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    bool m_elevated;
};

// Gives `content` the card surface: wraps it in a TuckleSurface with no margins of its own.
TuckleSurface* tuckleSurface(QWidget* content, qreal radius, bool elevated);
