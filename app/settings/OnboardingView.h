#pragma once

#include <QDialog>

class AppModel;
class PlainButton;
class QLabel;
class SageButton;
class ShortcutCard;
class SlidingPages;

// The quick tour: a fixed-size sheet of three pages (save, find, tidy) with a header, a
// progress bar and Back / Continue. "Start saving" on the last page records that onboarding is
// complete and closes the sheet; the close button only closes it. No key presses a button:
// Return and Escape do nothing here.
//
// The library window opens a new tour for every presentation (so it starts on the first page)
// with open(), and clears the model's flag when it closes. The save page follows the model's
// save shortcut while it is open.
class OnboardingView : public QDialog {
    Q_OBJECT
public:
    static constexpr int totalSteps = 3;
    static constexpr int pageChangeMs = 200;

    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    int step() const { return m_step; }
    // The label of the save shortcut the first page shows (the built-in ⇧⌘K without one).
    QString saveShortcutLabel() const;

    // The footer's moves, as its buttons make them.
    void goBack();
    void goForward();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makePage(int step);
    QWidget* makeFooter();
    void showStep(bool animated);

    AppModel& m_model;
    int m_step = 0;
    QLabel* m_counter = nullptr;
    QWidget* m_progress = nullptr;
    SlidingPages* m_pages = nullptr;
    PlainButton* m_back = nullptr;
    SageButton* m_primary = nullptr;
};
