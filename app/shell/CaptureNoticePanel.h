#pragma once

#include <QWidget>

class CaptureNoticeView;

// The toast's window: borderless, above every other window, shown without taking the keyboard
// from the application the user works in and never made the active window. Its clear corners
// are blended where the window system composites, and cut out where it does not.
class CaptureNoticePanel : public QWidget {
    Q_OBJECT
public:
    explicit CaptureNoticePanel(QWidget* parent = nullptr);

    // Puts `view` in the panel and sizes the panel to it.
    void setView(CaptureNoticeView* view);
    CaptureNoticeView* view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CaptureNoticeView* m_view = nullptr;
};
