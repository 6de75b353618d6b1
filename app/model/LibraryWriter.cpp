#include "LibraryWriter.h"

#include <QMetaObject>

namespace {
// A library for the writer thread: it shares the links with the model's (neither changes them
// where another copy sees them) but not the index of addresses, which the model's changes
// keep up where it lies.
Library withoutIndex(Library library)
{
    library.mutableLinks(); // drops the index
    return library;
}
} // namespace

LibraryWriter::LibraryWriter(LibraryFile file, const Library& library, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_reset(withoutIndex(library)), m_thread([this] { run(); })
{
}

LibraryWriter::~LibraryWriter()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_wake.wakeAll();
    }
    m_thread.join();
}

quint64 LibraryWriter::write(LibraryChange change)
{
    QMutexLocker lock(&m_mutex);
    const quint64 ticket = ++m_lastTicket;
    if (m_halted)
        return ticket;
    if (change.whole)
        change.whole = withoutIndex(std::move(*change.whole));
    m_changes.emplace_back(ticket, std::move(change));
    m_wake.wakeAll();
    return ticket;
}

void LibraryWriter::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (m_changes.empty() && !m_reset && !m_stopping)
            m_wake.wait(&m_mutex);
        if (m_changes.empty() && !m_reset)
            return; // stopping, and nothing is left to write
        std::optional<Library> reset = std::exchange(m_reset, std::nullopt);
        std::deque<std::pair<quint64, LibraryChange>> changes;
        changes.swap(m_changes);
        m_writing = true;
        lock.unlock();

        if (reset) {
            m_copy = std::move(*reset);
            reset.reset();
        }
        quint64 ticket = 0;
        for (auto& [number, change] : changes) {
            change.applyTo(m_copy);
            ticket = number;
        }
        // The changes are let go here: what they replaced may be the last of an old library.
        changes.clear();
        // A copy taken whole shares its list with the model's: it becomes this thread's own at
        // once, so that the main thread's next change finds its list its own as well.
        m_copy.mutableLinks().detach();
        std::optional<LibraryFileError> error;
        if (ticket != 0) {
            const Status<LibraryFileError> written = m_file.save(m_copy);
            if (!written.ok())
                error = written.error();
        }

        lock.relock();
        m_writing = false;
        if (ticket != 0) {
            if (error) {
                m_halted = true;
                m_changes.clear();
            }
            m_outcomes.push_back(Outcome{ticket, error});
            QMetaObject::invokeMethod(this, &LibraryWriter::deliver, Qt::QueuedConnection);
        }
        if (m_changes.empty() && !m_reset)
            m_idle.wakeAll();
    }
}

void LibraryWriter::deliver()
{
    std::deque<Outcome> outcomes;
    {
        QMutexLocker lock(&m_mutex);
        outcomes.swap(m_outcomes);
    }
    for (const Outcome& outcome : outcomes)
        Q_EMIT written(outcome);
}

void LibraryWriter::flush()
{
    {
        QMutexLocker lock(&m_mutex);
        while (!m_changes.empty() || m_reset || m_writing)
            m_idle.wait(&m_mutex);
    }
    deliver();
}

void LibraryWriter::resume(const Library& library)
{
    QMutexLocker lock(&m_mutex);
    m_halted = false;
    m_changes.clear();
    m_reset = withoutIndex(library);
    m_wake.wakeAll();
}
