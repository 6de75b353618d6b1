#pragma once

#include "CaptureFailure.h"
#include "common/Result.h"
#include "ScriptHost.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

// Runs the tab programs (the open-tab search read and activation, the cleanup read and close,
// closing a captured tab) through the script host, with a time limit of 15 seconds unless
// shortened.
class BrowserScript {
public:
    static constexpr int defaultTimeLimitMs = 15000;

    using Completion = std::function<void(const Result<QByteArray, CaptureFailure>&)>;

    explicit BrowserScript(ScriptHost host = ScriptHost::standard(),
                           int timeLimitMs = defaultTimeLimitMs)
        : m_host(std::move(host)), m_timeLimitMs(timeLimitMs)
    {
    }

    const ScriptHost& host() const { return m_host; }
    int timeLimitMs() const { return m_timeLimitMs; }
    void setTimeLimitMs(int ms) { m_timeLimitMs = ms; }

    // Runs the complete program. Completes exactly once on the calling thread (nothing when
    // `context` is gone by then) with every byte the program wrote to standard output,
    // unchanged; or with the launch failure; or with CaptureError::failed — the Automation
    // message when the error output holds "1743", else "The browser did not respond. Try
    // refreshing." (a non-zero status and the time limit included).
    void run(const QString& program, QObject* context, Completion completion) const;

private:
    ScriptHost m_host;
    int m_timeLimitMs;
};
