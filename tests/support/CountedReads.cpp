/*
 * Points every script host started while the object lives at a preloaded counting script. set()
 * records each variable's prior value and whether it was set before overwriting it. The destructor
 * walks those records backwards, so a variable touched twice ends at its first recorded state.
 * takeLastRun reads the count file and then deletes it.
 */
#include "CountedReads.h"

#include <QFile>

namespace {

const char* const preload = TUCKERY_SOURCE_DIR "/tools/script-host/fixtures/count-reads.js";

} // namespace

CountedReads::CountedReads(const QStringList& properties, qint64 limit) : m_limit(limit)
{
    QByteArray options = qgetenv("NODE_OPTIONS");
    if (!options.isEmpty())
        options += ' ';
    // An existing NODE_OPTIONS is kept and the require is appended after a space, e.g.
    // "--trace-warnings" becomes "--trace-warnings --require \"…/count-reads.js\""; the quotes
    // keep a path with spaces as one argument.
    options += QByteArray("--require \"") + preload + '"';
    set("NODE_OPTIONS", options);
    set("TUCKERY_READS_FILE", m_dir.filePath(QStringLiteral("reads")).toLocal8Bit());
    set("TUCKERY_READS_LIMIT", QByteArray::number(limit));
    set("TUCKERY_READS_PROPERTIES", properties.join(u',').toUtf8());
}

CountedReads::~CountedReads()
{
    // Reverse order, so when a name was recorded twice the earliest saved value is the last one
    // written back.
    for (auto it = m_previous.crbegin(); it != m_previous.crend(); ++it) {
        if (it->second.second)
            qputenv(it->first.constData(), it->second.first);
        else
            qunsetenv(it->first.constData());
    }
}

void CountedReads::set(const char* name, const QByteArray& value)
{
    // The old value is saved before qputenv overwrites it; the flag tells an empty value apart
    // from an unset variable.
    m_previous.append({name, {qgetenv(name), qEnvironmentVariableIsSet(name)}});
    qputenv(name, value);
}

qint64 CountedReads::takeLastRun()
{
    QFile file(m_dir.filePath(QStringLiteral("reads")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    // trimmed() drops a trailing newline that would otherwise make toLongLong fail; text that is
    // not a number gives -1.
    const qint64 reads = file.readAll().trimmed().toLongLong(&ok);
    file.close();
    // Removing the file means a second call returns -1 until another run writes a new count.
    file.remove();
    return ok ? reads : -1;
}
