#include "LibraryWriter.h"

#include <QMetaObject>

#include <numeric>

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

LibraryWriter::LibraryWriter(LibraryFile file, const Library& library,
                             std::optional<StoredLibrary> stored,
                             std::function<const Library&()> current, QObject* parent)
    : QObject(parent), m_file(std::move(file)), m_current(std::move(current))
{
    if (stored && stored->links.size() == std::size_t(library.links().size())) {
        m_stored = std::move(stored);
        m_next.version = library.version;
        m_next.collections = library.collections;
    } else {
        m_reset = withoutIndex(library);
    }
    m_thread = std::thread([this] { run(); });
}

LibraryWriter::~LibraryWriter()
{
    drain();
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
    if (m_wantsWhole || m_tookWhole) {
        // The model's library holds this change and every one before it. A whole taken since
        // the last change was handed in may already have held this one (taken while the model
        // was making it): it is taken again, rather than the change made on it twice.
        takeWhole(ticket);
        return ticket;
    }
    if (change.whole)
        change.whole = withoutIndex(std::move(*change.whole));
    m_changes.emplace_back(ticket, std::move(change));
    m_wake.wakeAll();
    return ticket;
}

void LibraryWriter::apply(const LibraryChange& change)
{
    if (change.whole) {
        m_copy = *change.whole;
        m_stored.reset();
        forgetChanges();
        return;
    }
    if (m_copy) {
        change.applyTo(*m_copy);
        return;
    }
    // What the stored file holds, changed.
    std::vector<qint64>& order = nextOrder();
    const auto freshLink = [this](const SavedLink& link) {
        m_next.fresh.append(link);
        return -qint64(m_next.fresh.size());
    };
    if (!change.removed.isEmpty()) {
        std::size_t kept = 0;
        qsizetype next = 0; // the next removed position to skip
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (next < change.removed.size() && change.removed[next] == qsizetype(i))
                ++next;
            else
                order[kept++] = order[i];
        }
        order.resize(kept);
    }
    if (!change.insertedAtFront.isEmpty()) {
        std::vector<qint64> front;
        front.reserve(std::size_t(change.insertedAtFront.size()));
        for (const SavedLink& link : change.insertedAtFront)
            front.push_back(freshLink(link));
        order.insert(order.begin(), front.begin(), front.end());
    }
    for (const auto& [position, link] : change.replaced)
        order[std::size_t(position)] = freshLink(link);
    if (change.collections)
        m_next.collections = *change.collections;
}

bool LibraryWriter::save(std::optional<LibraryFileError>& error)
{
    std::optional<StoredLibrary> stored;
    if (m_copy) {
        const Status<LibraryFileError> written = m_file.save(*m_copy, &stored);
        if (!written.ok()) {
            error = written.error();
            return true;
        }
        // Known, the file takes the copy's place.
        if (stored) {
            m_next.version = m_copy->version;
            m_next.collections = m_copy->collections;
            forgetChanges();
            m_copy.reset();
            m_stored = std::move(stored);
        }
        return true;
    }
    nextOrder();
    const std::optional<Status<LibraryFileError>> written = m_file.save(*m_stored, m_next, &stored);
    if (!written) { // another program wrote the file: nothing is known to write from
        m_stored.reset();
        forgetChanges();
        return false;
    }
    if (!written->ok()) {
        error = written->error();
        return true;
    }
    forgetChanges();
    m_stored = std::move(stored); // nothing when the file written cannot be told
    return true;
}

std::vector<qint64>& LibraryWriter::nextOrder()
{
    // Made on the first change since the stored file: every link of it, in its place.
    if (!m_spliced) {
        m_next.order.resize(m_stored->links.size());
        std::iota(m_next.order.begin(), m_next.order.end(), qint64(0));
        m_spliced = true;
    }
    return m_next.order;
}

void LibraryWriter::forgetChanges()
{
    m_next.order = {};
    m_next.fresh.clear();
    m_spliced = false;
}

void LibraryWriter::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while ((m_wantsWhole || (m_changes.empty() && !m_reset)) && !m_stopping)
            m_wake.wait(&m_mutex);
        if (m_wantsWhole || (m_changes.empty() && !m_reset))
            return; // stopping, and nothing is left to write
        std::optional<Library> reset = std::exchange(m_reset, std::nullopt);
        quint64 ticket = std::exchange(m_resetTicket, 0);
        std::deque<std::pair<quint64, LibraryChange>> changes;
        changes.swap(m_changes);
        m_writing = true;
        lock.unlock();

        if (reset) {
            m_copy = std::move(*reset);
            reset.reset();
            m_stored.reset();
            forgetChanges();
        }
        for (auto& [number, change] : changes) {
            apply(change);
            ticket = number;
        }
        // The changes are let go here: what they replaced may be the last of an old library.
        changes.clear();
        // A copy taken whole shares its list with the model's: it becomes this thread's own at
        // once, so that the main thread's next change finds its list its own as well.
        if (m_copy)
            m_copy->mutableLinks().detach();
        std::optional<LibraryFileError> error;
        const bool wrote = ticket > m_lastWritten && save(error);
        if (wrote && !error)
            m_lastWritten = ticket;
        // Neither a copy nor a file to build on: the next write needs the model's library.
        const bool lost = !error && !m_copy && !m_stored;

        lock.relock();
        m_writing = false;
        if (wrote) {
            if (error) {
                m_halted = true;
                m_changes.clear();
            }
            m_outcomes.push_back(Outcome{ticket, error});
            QMetaObject::invokeMethod(this, &LibraryWriter::deliver, Qt::QueuedConnection);
        }
        if (lost && !m_halted) {
            // The changes waiting are in the model's library as well.
            m_wantsWhole = true;
            m_changes.clear();
            QMetaObject::invokeMethod(this, &LibraryWriter::handWhole, Qt::QueuedConnection);
            m_idle.wakeAll();
        } else if (m_changes.empty() && !m_reset) {
            m_idle.wakeAll();
        }
    }
}

void LibraryWriter::takeWhole(quint64 ticket)
{
    m_wantsWhole = false;
    m_tookWhole = false;
    m_changes.clear();
    m_reset = withoutIndex(m_current());
    m_resetTicket = ticket;
    m_wake.wakeAll();
}

void LibraryWriter::handWhole()
{
    QMutexLocker lock(&m_mutex);
    if (!m_wantsWhole)
        return;
    takeWhole(m_lastTicket);
    m_tookWhole = true;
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

void LibraryWriter::drain()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        if (m_wantsWhole) {
            lock.unlock();
            handWhole();
            lock.relock();
            continue;
        }
        if (m_changes.empty() && !m_reset && !m_writing)
            return;
        m_idle.wait(&m_mutex);
    }
}

void LibraryWriter::flush()
{
    drain();
    deliver();
}

void LibraryWriter::resume(const Library& library)
{
    QMutexLocker lock(&m_mutex);
    m_halted = false;
    m_wantsWhole = false;
    m_tookWhole = false;
    m_changes.clear();
    m_reset = withoutIndex(library);
    m_resetTicket = 0;
    m_wake.wakeAll();
}
