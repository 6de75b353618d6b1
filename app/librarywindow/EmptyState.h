#pragma once

#include <QScrollArea>

class AppModel;
class QLabel;
class ThemedLabel;

// What the list area shows when no link is visible, and why: nothing matches the search or the
// refinements, the archive is empty, or nothing is saved here yet (then it teaches the
// quick-save shortcut). It scrolls when the window is too short for it.
class EmptyState : public QScrollArea {
    Q_OBJECT
public:
    enum class Case { noMatch, archiveEmpty, nothingYet };

    explicit EmptyState(AppModel& model, QWidget* parent = nullptr);

    static Case caseFor(const AppModel& model);
    // "⇧⌘K", or the recorded quick-save shortcut.
    static QString quickShortcutLabel(const AppModel& model);

    QString title() const;
    QString message() const;
    QString keyCap() const; // empty unless the shortcut is shown

    void refresh();

private:
    AppModel& m_model;
    ThemedLabel* m_title;
    ThemedLabel* m_message;
    QWidget* m_keyCap;
    ThemedLabel* m_keyCapText;
    ThemedLabel* m_savedLine;
};
