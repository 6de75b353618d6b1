#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

// While it lives, every script host started by the test counts how often it reads the named
// properties ("id", "url") of the desktop's windows and tabs: the host is started with
// tools/script-host/fixtures/count-reads.js preloaded through NODE_OPTIONS. A run that goes
// past `limit` reads stops at once with status 3, so a program that scans a big window again
// and again fails quickly and for certain instead of running into a time limit. Speed is then
// checked by what a program does, never by how long it takes.
class CountedReads {
public:
    CountedReads(const QStringList& properties, qint64 limit);
    ~CountedReads();
    CountedReads(const CountedReads&) = delete;
    CountedReads& operator=(const CountedReads&) = delete;

    qint64 limit() const { return m_limit; }
    // The reads of the host run that ended last, or -1 when none has ended since the last
    // call: the count is taken, so each call answers for one run.
    qint64 takeLastRun();

private:
    void set(const char* name, const QByteArray& value);

    QTemporaryDir m_dir;
    qint64 m_limit;
    // The variables as they were before: name, value, whether it was set.
    QList<QPair<QByteArray, QPair<QByteArray, bool>>> m_previous;
};
