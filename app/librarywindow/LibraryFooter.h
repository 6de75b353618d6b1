#pragma once

#include <QWidget>

class AppModel;
class PlainIconButton;
class QAbstractButton;
class QStackedWidget;
class SymbolIcon;
class ThemedLabel;

// The status line at the bottom of the library screen. On its right, always, "Only on your
// Mac"; on its left the first that applies of: the undo bar of the last archive or restore, the
// title of the notice on screen, "Saving…" while a capture runs, or the quick-save shortcut
// (which opens the settings).
class LibraryFooter : public QWidget {
    Q_OBJECT
public:
    enum class State { undo, notice, saving, hint };

    explicit LibraryFooter(AppModel& model, QWidget* parent = nullptr);

    State state() const { return m_state; }
    // The texts of the status area as shown (tests).
    QString statusText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    State m_state = State::hint;
    QStackedWidget* m_status;
    ThemedLabel* m_undoText;
    SymbolIcon* m_noticeIcon;
    ThemedLabel* m_noticeTitle;
    QAbstractButton* m_hint;
};
