/*
 * Records a shortcut on a push button. start() turns recording on and filters every application
 * event until finish(), the single way out: finish() removes the filter, restores the label and
 * calls onRecord once. Key presses are turned into a shortcut or into a hint. A click, Escape, the
 * window deactivating, hiding, reparenting or destruction all end the recording through finish().
 * ShortcutRecorder builds and refreshes these buttons from a label and two callbacks.
 */
#include "ShortcutRecorder.h"

#include "VirtualKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

QString RecorderButton::recordingTitle()
{
    return QStringLiteral("Press shortcut…");
}

QString RecorderButton::hintTitle()
{
    return QStringLiteral("Use ⌘, ⌥, or ⌃ + a key");
}

RecorderButton::RecorderButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &RecorderButton::start);
}

RecorderButton::~RecorderButton()
{
    if (m_recording)
        finish(std::nullopt);
}

void RecorderButton::setCurrentLabel(const QString& label)
{
    m_currentLabel = label;
    if (!m_recording)
        setTitle(label);
}

void RecorderButton::setTitle(const QString& title)
{
    QString text = title;
    // A single '&' would mark a mnemonic, so each one is doubled to show literally: "A&B" becomes
    // "A&&B" and displays as "A&B".
    setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void RecorderButton::start()
{
    // Activating the button while it records cancels the recording instead of restarting it.
    if (m_recording) {
        finish(std::nullopt);
        return;
    }
    m_recording = true;
    setTitle(recordingTitle());
    if (onStart)
        onStart();
    if (!m_recording) // onStart may have cancelled it (by hiding the button, for one)
        return;
    // Remembered so that deactivation of this window, or a move into another window, can be
    // recognised.
    m_recordingWindow = window();
    // Filtering the whole application sees the keys whichever widget has focus.
    qApp->installEventFilter(this);
    m_filterInstalled = true;
}

void RecorderButton::finish(std::optional<CaptureShortcut> shortcut)
{
    // Tracked apart from m_recording because onStart can end the recording before the filter is
    // installed.
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    m_recordingWindow = nullptr;
    // State is reset before the callback, so the callback sees an idle button.
    m_recording = false;
    setTitle(m_currentLabel);
    // Copied first: the callback may destroy this button.
    const auto callback = onRecord;
    if (callback)
        callback(shortcut);
}

namespace {
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Meta: case Qt::Key_Alt:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock: case Qt::Key_Super_L:
    case Qt::Key_Super_R: case Qt::Key_Hyper_L: case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}
} // namespace

bool RecorderButton::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            finish(std::nullopt); // the click still reaches its target
        return false;
    case QEvent::ShortcutOverride: {
        // Keeps menu and window shortcuts from acting on the combination being recorded.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override marks the key as consumed here. Bare modifiers are not consumed,
        // since they only build the combination.
        if (!isModifierKey(key->key())) {
            key->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A bare modifier press passes through. Recording waits for a non-modifier key.
        if (isModifierKey(key->key()))
            return false;
        const KeyPress press = VirtualKeys::keyPress(*key);
        // Escape cancels with or without modifiers, because only the key code is compared.
        if (press.keyCode == 53) { // Escape
            finish(std::nullopt);
            return true;
        }
        if (const std::optional<CaptureShortcut> shortcut = CaptureShortcut::from(press)) {
            finish(shortcut);
            return true;
        }
        // A combination that CaptureShortcut rejects is swallowed; recording goes on, now showing
        // the hint.
        setTitle(hintTitle());
        return true;
    }
    case QEvent::KeyRelease:
        // Releases are swallowed just where presses were.
        return !isModifierKey(static_cast<QKeyEvent*>(event)->key());
    case QEvent::WindowDeactivate:
        // The filter sees deactivation of every window. Only the recording's own window cancels
        // it.
        if (watched == m_recordingWindow)
            finish(std::nullopt);
        return false;
    default:
        return false;
    }
}

void RecorderButton::hideEvent(QHideEvent* event)
{
    if (m_recording)
        finish(std::nullopt);
    QPushButton::hideEvent(event);
}

void RecorderButton::changeEvent(QEvent* event)
{
    // Reparenting within the same window keeps the recording.
    if (event->type() == QEvent::ParentChange && m_recording && window() != m_recordingWindow)
        finish(std::nullopt);
    QPushButton::changeEvent(event);
}

QString ShortcutRecorder::accessibilityLabel()
{
    return QStringLiteral("Record capture keyboard shortcut");
}

RecorderButton* ShortcutRecorder::makeView(QWidget* parent) const
{
    // The callbacks are copied into the button. Later changes to this struct reach it only through
    // a new view, because updateView refreshes the label alone.
    auto* button = new RecorderButton(parent);
    button->onStart = onStart;
    button->onRecord = onRecord;
    button->setCurrentLabel(label);
    button->setAccessibleName(accessibilityLabel());
    return button;
}

void ShortcutRecorder::updateView(RecorderButton* button) const
{
    button->setCurrentLabel(label);
}
