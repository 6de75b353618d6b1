#pragma once

#include "capture/CaptureShortcut.h"

#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

// The push button that records a capture shortcut: it shows the current shortcut, and once
// clicked waits for the next key combination and hands it back.
//
// Every recording ends exactly once in onRecord: with the shortcut, or with none when it is
// cancelled (Escape, a click anywhere, the button's action again, the window losing focus, the
// button hidden, taken out of its window or destroyed). While it records, the button watches
// the application's key and mouse events through an event filter that is always removed when
// the recording ends.
class RecorderButton : public QPushButton {
    Q_OBJECT
public:
    static QString recordingTitle();   // "Press shortcut…"
    static QString hintTitle();        // "Use ⌘, ⌥, or ⌃ + a key"

    explicit RecorderButton(QWidget* parent = nullptr);
    ~RecorderButton() override;

    std::function<void()> onStart;
    std::function<void(std::optional<CaptureShortcut>)> onRecord;

    // The label shown when not recording; a running recording keeps its prompt.
    void setCurrentLabel(const QString& label);
    QString currentLabel() const { return m_currentLabel; }
    bool isRecording() const { return m_recording; }

    // The button's action.
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void finish(std::optional<CaptureShortcut> shortcut);
    void setTitle(const QString& title);

    QString m_currentLabel;
    bool m_recording = false;
    bool m_filterInstalled = false;
    QWidget* m_recordingWindow = nullptr;
};

// What a settings row gives the recorder: the current shortcut's label and the two callbacks.
struct ShortcutRecorder {
    static QString accessibilityLabel(); // "Record capture keyboard shortcut"

    QString label;
    std::function<void()> onStart;
    std::function<void(std::optional<CaptureShortcut>)> onRecord;

    // A new button showing the label, with the callbacks.
    RecorderButton* makeView(QWidget* parent = nullptr) const;
    // Brings an existing button up to date (its label shows once it is not recording).
    void updateView(RecorderButton* button) const;
};
