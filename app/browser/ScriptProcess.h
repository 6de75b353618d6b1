#pragma once

#include "ScriptHost.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

// How one run of the script host ended.
struct ScriptOutcome {
    bool launched = false;
    QString launchError; // why it could not start, when not launched
    bool exitedNormally = false;
    int exitCode = -1;
    QByteArray output;      // everything written to standard output
    QByteArray errorOutput; // everything written to standard error

    // Started, exited by itself (not by a signal) with status 0.
    bool succeeded() const { return launched && exitedNormally && exitCode == 0; }
};

// Runs one automation program: "<host> -l JavaScript -e <program>", an argument list and never
// a shell. Both output streams are drained while it runs. A run still going at the time limit
// is asked to terminate (and killed if it ignores that); the limit is cancelled as soon as the
// process ends, so a finished process is never signalled.
//
// `done` is called exactly once, on the thread that started the run, when the process has
// ended — unless `context` has been destroyed by then, in which case nothing is called.
namespace ScriptProcess {

void start(const ScriptHost& host, const QString& program, int timeLimitMs, QObject* context,
           std::function<void(const ScriptOutcome&)> done);

// The bytes as UTF-8 text; the empty text when they are not valid UTF-8.
QString utf8Text(const QByteArray& bytes);

} // namespace ScriptProcess
