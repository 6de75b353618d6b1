#pragma once

#include "browser/Browser.h"
#include "BrowserScript.h"
#include "browser/BrowserTabs.h"
#include "capture/CaptureError.h"
#include "CaptureFailure.h"
#include "common/Result.h"
#include "library/SavedLink.h"
#include "ScriptHost.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class UserDefaults;
class Workspace;
class WindowServer;
struct RunningApplication;

// The result of a capture: the new links in the browser's order and, when asked for and
// available, where the captured tab can be found again to close it.
struct CapturedTabs {
    QList<SavedLink> links;
    std::optional<CapturedTabTarget> closeTarget;

    bool operator==(const CapturedTabs&) const = default;
};

// Captures the current tab, or every tab of the front window, of the browser the user means,
// and closes a captured tab after a save. Lives on the main thread for the life of the process.
//
// It remembers the last supported browser that was frontmost (or that a capture chose) under
// the user-defaults key "lastCaptureBrowser", so a capture started from another application
// goes to the browser the user was last in.
class BrowserCapture : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultCaptureTimeLimitMs = 60000;

    using CaptureCompletion = std::function<void(const Result<CapturedTabs, CaptureFailure>&)>;
    using CloseCompletion = std::function<void(bool closed)>;
    // Seconds since the reference date, for the links' creation time.
    using Clock = std::function<double()>;

    // `ownBundleID` is this application's bundle identifier: when it is frontmost (one of its
    // own menus was used) it is passed over like any other non-browser.
    BrowserCapture(Workspace& workspace, const WindowServer& windowServer, UserDefaults& defaults,
                   QString ownBundleID, ScriptHost host = ScriptHost::standard(),
                   QObject* parent = nullptr);

    // The browser to capture from, remembered as the last browser; or why there is none.
    Result<Browser, CaptureError> target();

    const std::optional<QString>& lastBrowserID() const { return m_lastBrowserID; }

    // Captures every tab of the browser's front window (`allTabs`) or its current tab, with a
    // close target when `prepareClose` is set. When no browser can be chosen, `completion` is
    // called at once, before this returns; otherwise exactly once later, on this thread,
    // unless `context` has been destroyed by then.
    void capture(bool allTabs, bool prepareClose, QObject* context, CaptureCompletion completion);

    // Closes the captured tab if the same browser instance still shows it where it was;
    // answers true only after a confirmed close. Always answers later, on this thread,
    // unless `context` has been destroyed by then.
    void closeSavedTab(const CapturedTabTarget& target, QObject* context,
                       CloseCompletion completion);

    // The links of a capture program's answer, made at `now` (seconds since the reference
    // date): only entries with a web address, each with the title chosen from its metadata and
    // its icon address resolved; the close target of the first kept entry. Fails to decode
    // when an entry does not fit, and with CaptureError::noTabs when no web address is left.
    static Result<CapturedTabs, CaptureFailure> capturedTabs(const QByteArray& answer,
                                                             const Browser& browser, double now);

    // For tests: shorter time limits and a fixed clock.
    void setCaptureTimeLimitMs(int ms) { m_captureTimeLimitMs = ms; }
    void setScriptTimeLimitMs(int ms) { m_script.setTimeLimitMs(ms); }
    void setClock(Clock clock) { m_clock = std::move(clock); }

private:
    void remember(const std::optional<RunningApplication>& application);
    void setLastBrowserID(const QString& id);
    qint64 processIDOf(const QString& bundleID) const;

    Workspace& m_workspace;
    const WindowServer& m_windowServer;
    UserDefaults& m_defaults;
    QString m_ownBundleID;
    ScriptHost m_host;
    BrowserScript m_script;
    int m_captureTimeLimitMs = defaultCaptureTimeLimitMs;
    Clock m_clock;
    std::optional<QString> m_lastBrowserID;
};
