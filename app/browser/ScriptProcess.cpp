/*
 * Each run is a self-owning ScriptRun that wraps a QProcess and two single-shot timers: the first
 * asks the process to terminate at the time limit, and the second kills it after a grace period.
 * The normal end and a failed start both go through finish(), which reports only once, stops both
 * timers and has the run delete itself through deleteLater. utf8Text decodes without keeping state
 * and returns empty text on any decoding error.
 */
#include "ScriptProcess.h"

#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

namespace {

// Grace given to a process asked to terminate before it is killed.
constexpr int killGraceMs = 3000;

class ScriptRun : public QObject {
public:
    ScriptRun(QObject* context, std::function<void(const ScriptOutcome&)> done)
        : m_context(context), m_done(std::move(done))
    {
        m_limit.setSingleShot(true);
        m_kill.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] {
            m_process.terminate();
            m_kill.start(killGraceMs);
        });
        connect(&m_kill, &QTimer::timeout, this, [this] { m_process.kill(); });
        connect(&m_process, &QProcess::finished, this,
                [this](int exitCode, QProcess::ExitStatus status) {
                    ScriptOutcome outcome;
                    outcome.launched = true;
                    outcome.exitedNormally = status == QProcess::NormalExit;
                    outcome.exitCode = exitCode;
                    outcome.output = m_process.readAllStandardOutput();
                    outcome.errorOutput = m_process.readAllStandardError();
                    finish(outcome);
                });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // the end of the process follows through finished()
            ScriptOutcome outcome;
            outcome.launchError = m_process.errorString();
            finish(outcome);
        });
    }

    void start(const QString& executable, const QString& program, int timeLimitMs)
    {
        m_process.setProgram(executable);
        m_process.setArguments(
            {QStringLiteral("-l"), QStringLiteral("JavaScript"), QStringLiteral("-e"), program});
        // m_starting marks the synchronous part of QProcess::start, so that a FailedToStart
        // signalled inside it is deferred by finish() to the event loop.
        m_starting = true;
        m_process.start(QIODevice::ReadOnly);
        m_starting = false;
        // A start failure has already finished the run by now, and its timers are stopped;
        // starting the limit then would later terminate a process that never ran.
        if (!m_finished)
            m_limit.start(timeLimitMs);
    }

private:
    void finish(const ScriptOutcome& outcome)
    {
        // Only the first ending is reported; any signal after it is ignored.
        if (m_finished)
            return;
        m_finished = true;
        m_limit.stop();
        m_kill.stop();
        // A program that could not even start is reported from the event loop too, never
        // from inside the call that asked for the run.
        if (m_starting)
            QTimer::singleShot(0, this, [this, outcome] { deliver(outcome); });
        else
            deliver(outcome);
    }

    void deliver(const ScriptOutcome& outcome)
    {
        // A destroyed context only silences the callback; the run still deletes itself.
        if (m_context)
            m_done(outcome);
        deleteLater();
    }

    QPointer<QObject> m_context;
    std::function<void(const ScriptOutcome&)> m_done;
    QProcess m_process;
    QTimer m_limit;
    QTimer m_kill;
    bool m_finished = false;
    bool m_starting = false;
};

} // namespace

namespace ScriptProcess {

void start(const ScriptHost& host, const QString& program, int timeLimitMs, QObject* context,
           std::function<void(const ScriptOutcome&)> done)
{
    auto* run = new ScriptRun(context, std::move(done));
    run->start(host.executable(), program, timeLimitMs);
}

QString utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // Stateless also makes an incomplete sequence at the end an error, so a truncated answer gives
    // empty text instead of a partial one.
    return decoder.hasError() ? QString() : text;
}

} // namespace ScriptProcess
