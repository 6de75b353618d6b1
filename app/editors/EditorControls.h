#pragma once

#include <QWidget>

class QListView;
class QTimer;

// Small pieces the tab tools share, drawn with the palette so they follow the window's theme.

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

// Readies a list whose rows paint themselves: no frame, selection, editing, focus or background
// of its own, vertical scrolling by the pixel with a thin scroll bar, none sideways.
void usePaintedList(QListView* list);
