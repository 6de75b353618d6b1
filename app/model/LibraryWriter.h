#pragma once

#include "library/Library.h"
#include "library/LibraryChange.h"
#include "library/LibraryFile.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <deque>
#include <optional>
#include <thread>

// Writes the library file on a thread of its own, so that a change of a large library does not
// stop the main thread while the file is written. The writer keeps its own copy of the
// library: the main thread hands in each change it made on its library (a LibraryChange) and
// gets a number for it; the writer makes the change on its copy and writes the copy, and
// changes handed in while a write runs go into the next write together. Each finished write
// is reported on the main thread with the number of the last change it covered. After a failed
// write every change is dropped until the model, told of the failure, has brought its library
// back to what is on disk and calls resume() with it.
class LibraryWriter : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        quint64 ticket = 0; // the last change the write covered
        std::optional<LibraryFileError> error;
    };

    // `library`: the library as the file holds it.
    LibraryWriter(LibraryFile file, const Library& library, QObject* parent = nullptr);
    // Waits until the last change handed in is written (nothing is reported any more).
    ~LibraryWriter() override;

    // Hands a change in; answers its number.
    quint64 write(LibraryChange change);

    // Waits until every change handed in is written, then reports every outcome not reported
    // yet, before it returns.
    void flush();

    // After a failed write: the library is again `library` (as the file holds it), and changes
    // are taken again.
    void resume(const Library& library);

Q_SIGNALS:
    // On the main thread, once per finished write.
    void written(const LibraryWriter::Outcome& outcome);

private:
    void run();
    void deliver();

    LibraryFile m_file;
    mutable QMutex m_mutex;
    QWaitCondition m_wake; // a change came in, or the writer is to stop
    QWaitCondition m_idle; // nothing waits and nothing is being written
    std::deque<std::pair<quint64, LibraryChange>> m_changes; // waiting, oldest first
    std::optional<Library> m_reset;                          // the copy to take, before them
    bool m_writing = false;
    bool m_stopping = false;
    bool m_halted = false;
    quint64 m_lastTicket = 0;
    std::deque<Outcome> m_outcomes; // finished, not reported yet
    Library m_copy;                 // the writer thread's own
    std::thread m_thread;
};
