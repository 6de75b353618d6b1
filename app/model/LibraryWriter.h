#pragma once

#include "library/Library.h"
#include "library/LibraryChange.h"
#include "library/LibraryFile.h"

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <optional>
#include <thread>

// Writes the library file on a thread of its own, so that a change of a large library does not
// stop the main thread while the file is written. The main thread hands in each change it made
// on its library (a LibraryChange) and gets a number for it; changes handed in while a write
// runs go into the next write together. Each finished write is reported on the main thread
// with the number of the last change it covered. After a failed write every change is dropped
// until the model, told of the failure, has brought its library back to what is on disk and
// calls resume() with it.
//
// The writer keeps no copy of the links while it knows the file: it writes each change's links
// anew and copies the others out of the file it wrote last (or the model loaded), as they are
// written there. Only when it does not know the file (a small library read in one pass, after
// a failed write) does it keep a copy of its own, until its next write. When another program
// wrote the file meanwhile, the writer takes the model's whole library, on the main thread (with
// the next change handed in, or at once when none comes), and writes that.
class LibraryWriter : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        quint64 ticket = 0; // the last change the write covered
        std::optional<LibraryFileError> error;
    };

    // `library`: the library as the file holds it; `stored`: where its links lie in the file,
    // when the load could tell. `current` answers the model's library as it is now, with every
    // change handed in; it is called on the main thread only, at the latest from the destructor.
    LibraryWriter(LibraryFile file, const Library& library, std::optional<StoredLibrary> stored,
                  std::function<const Library&()> current, QObject* parent = nullptr);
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
    // On the main thread: hands the writer the model's whole library when it asked for it.
    void handWhole();
    // The same, with the lock held: the model's library, as the change `ticket` left it, is
    // what the writer writes next.
    void takeWhole(quint64 ticket);
    // On the main thread: waits until every change handed in is written.
    void drain();
    // On the writer thread, without the lock: makes the change on what the next write writes.
    void apply(const LibraryChange& change);
    // The same: writes what changed; false when the file was not what the writer knew.
    bool save(std::optional<LibraryFileError>& error);
    // The same: the order of the links to write, the stored file's places or fresh links.
    std::vector<qint64>& nextOrder();
    // The same: no change since the stored file is to be written any more.
    void forgetChanges();

    LibraryFile m_file;
    std::function<const Library&()> m_current;
    mutable QMutex m_mutex;
    QWaitCondition m_wake; // a change came in, or the writer is to stop
    QWaitCondition m_idle; // nothing waits and nothing is being written, or the whole is wanted
    std::deque<std::pair<quint64, LibraryChange>> m_changes; // waiting, oldest first
    std::optional<Library> m_reset; // the copy to take, before them
    quint64 m_resetTicket = 0;      // the last change the copy holds, 0 when it holds none new
    bool m_writing = false;
    bool m_stopping = false;
    bool m_halted = false;
    bool m_wantsWhole = false; // the writer waits for the model's whole library
    bool m_tookWhole = false;  // it got it outside write(), and no change came in since
    quint64 m_lastTicket = 0;
    std::deque<Outcome> m_outcomes; // finished, not reported yet

    // The writer thread's own: the library to write next, either a copy of its own or told as
    // the stored file and what changed since.
    std::optional<Library> m_copy;
    std::optional<StoredLibrary> m_stored;
    SplicedLibrary m_next;  // the version and collections, and with m_spliced the links
    bool m_spliced = false; // whether the links changed since the stored file
    quint64 m_lastWritten = 0; // the last change on disk
    std::thread m_thread;
};
