#pragma once

#include <QWidget>

#include <optional>

// What the floating panels share: a tool window above normal windows that stays on screen
// when the application is not active, hosting one content view at the content's own size, and
// centred on the screen that holds the mouse pointer.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    // `extraFlags` adds the window's own chrome (a title bar, none at all).
    explicit FloatingPanel(Qt::WindowFlags extraFlags, QWidget* parent = nullptr);

    // Puts `content` in the panel and sizes the panel to it.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Centres the panel on the screen under the mouse pointer (the primary one when none is).
    void centre();
    // Shows the panel in front and gives it the keyboard.
    void makeKeyAndOrderFront();

private:
    QWidget* m_content = nullptr;
};

// The tab-search panel: no title bar, no buttons, clear around its content, moved by dragging
// its background. It hides as soon as it stops being the active window (a click anywhere else
// dismisses it). Its height follows its rows, which arrive after it is shown: whenever it grows
// past the edge of its screen's available area it moves back inside, so all of it stays on
// screen.
class TabSearchPanel : public FloatingPanel {
    Q_OBJECT
public:
    explicit TabSearchPanel(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void keepOnScreen();

    std::optional<QPoint> m_dragOffset;
};

// The capture-editor panel: a titled utility window with a close button.
class CaptureEditorPanel : public FloatingPanel {
    Q_OBJECT
public:
    explicit CaptureEditorPanel(QWidget* parent = nullptr);
};
