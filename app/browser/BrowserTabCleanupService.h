#pragma once

#include "BrowserScript.h"
#include "browser/BrowserTabs.h"
#include "ScriptHost.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class Workspace;

// What a cleanup read found.
struct TabCleanupReadResult {
    // Every tab read, browser after browser in table order.
    QList<BrowserTabSnapshot> tabs;
    // Display names of the browsers whose read failed, in the order they were read.
    QStringList failedBrowsers;
    // At least one supported browser was running, readable or not.
    bool hasRunningBrowser = false;

    bool operator==(const TabCleanupReadResult&) const = default;
};

// What a cleanup close did.
struct TabCleanupCloseResult {
    int requested = 0;
    // The tabs the close programs report as closed.
    int closed = 0;
    // Display names of the browsers whose close failed, in the order they were handled.
    QStringList failedBrowsers;

    bool operator==(const TabCleanupCloseResult&) const = default;
};

// The browser side of the tab cleanups: reads every tab of every running supported browser, and
// closes a chosen set of those tabs browser by browser. Which tabs to close is decided by
// TabCleanupPlanner and the user. Neither operation fails as a whole: each browser that fails
// is named in the result.
class BrowserTabCleanupService : public QObject {
    Q_OBJECT
public:
    explicit BrowserTabCleanupService(Workspace& workspace,
                                      ScriptHost host = ScriptHost::standard(),
                                      QObject* parent = nullptr);

    using ReadCompletion = std::function<void(const TabCleanupReadResult&)>;
    using CloseCompletion = std::function<void(const TabCleanupCloseResult&)>;

    // Reads the browsers one after another. Answers later, on this thread, unless `context`
    // has been destroyed by then.
    void readTabs(QObject* context, ReadCompletion completion);

    // Closes the tabs (from an earlier read), one program per browser, the browsers in the
    // order they first appear in `tabs`. Each tab is closed only if it still shows the URL that
    // was read. Answers later, on this thread, unless `context` has been destroyed by then.
    void close(const QList<BrowserTabSnapshot>& tabs, QObject* context, CloseCompletion completion);

    // For tests: a shorter time limit for each browser's program.
    void setScriptTimeLimitMs(int ms) { m_script.setTimeLimitMs(ms); }

    // The number a close program answered: an optional sign and decimal digits, nothing else;
    // anything else (or a number out of range) counts as 0.
    static int closedCount(const QByteArray& answer);

private:
    Workspace& m_workspace;
    BrowserScript m_script;
};
