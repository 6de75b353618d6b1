#pragma once

#include "library/Library.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// Why a library file could not be loaded or saved, with the sentence to show the user.
struct LibraryFileError {
    enum class Kind {
        unreadable,         // the file exists but cannot be read
        corrupt,            // not JSON, or a member is missing or of the wrong type
        unsupportedVersion, // a "version" other than 1
        folderUnavailable,  // the containing folder cannot be created
        notEncodable,       // the library cannot be written as JSON
        writeFailed,        // the atomic write failed; the previous file is unchanged
    };
    Kind kind;
    QString message;

    bool operator==(const LibraryFileError&) const = default;
};

// Where a link's object lies in a library file: from its "{" up to just after its "}".
struct LinkSpan {
    quint64 begin = 0;
    quint64 end = 0;
    bool operator==(const LinkSpan&) const = default;
};

// A library file as a load read it or a save wrote it: which file that is (its device, inode,
// size and times, which change whenever anything writes it or puts another file in its place)
// and where each of its links lies in it, in library order.
// A save knows where it put each link's object: its places are checked. The places a load
// tells come with the ids of their links, and are checked by the first save that copies links
// from them, link by link.
struct StoredLibrary {
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified[2] = {0, 0}; // seconds, nanoseconds
        qint64 changed[2] = {0, 0};  // the same, of the inode's last change
        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp;
    std::vector<LinkSpan> links;
    std::vector<QUuid> ids; // of the link at each place, while the places are not checked
    bool checked = false;   // whether each place is known to hold its link's whole object
};

// A library to save, told as an earlier file of it (a StoredLibrary) and what changed since:
// each link is either one of that file's, copied as it is written there, or one of its own.
struct SplicedLibrary {
    int version = Library::currentVersion;
    QStringList collections;
    // In library order: n >= 0 for the earlier file's n-th link, n < 0 for fresh[-1 - n].
    std::vector<qint64> order;
    QList<SavedLink> fresh;
};

// Loads and saves a Library as one JSON document at a file path; used for the library file and
// for backups. Keeps no state but the path: each load reads the file anew, each save writes it
// whole, atomically.
class LibraryFile {
public:
    explicit LibraryFile(const QString& path) : m_path(path) {}

    const QString& path() const { return m_path; }

    // The library in the file; the empty library when there is no file (nothing is written).
    // Anything but a regular file (a folder, a FIFO, a device) is refused without waiting for
    // it. The file is read into memory; one that changes while it is read is read anew, and
    // refused when it keeps changing.
    // With `stored`: where each link lies in the file, when the reader could tell (for a large
    // file it read in full), else nothing.
    Result<Library, LibraryFileError> load(std::optional<StoredLibrary>* stored = nullptr) const;

    // Writes the library through a temporary file that replaces the old one in one step, so
    // the file on disk is always a complete library. A failure leaves the old file as it was.
    // It first removes the temporary copies stopped saves of this file left behind.
    // With `stored`: the file as written, when it could be told to be the very file this save
    // put in place, else nothing.
    Status<LibraryFileError> save(const Library& library,
                                  std::optional<StoredLibrary>* stored = nullptr) const;

    // Saves `library` as save() does, copying its links taken from `base` out of that file as
    // they are written there. Nothing is written, and nothing is answered, when the file at the
    // path is no longer `base` (another program wrote it or put another file in its place), or
    // when a place of `base` does not hold the whole object of the link with its id: the library
    // must then be saved whole.
    std::optional<Status<LibraryFileError>> save(const StoredLibrary& base,
                                                 const SplicedLibrary& library,
                                                 std::optional<StoredLibrary>* stored = nullptr) const;

    // Removes the temporary copies that saves of this file left behind when they were stopped:
    // only the copies the saves recorded (see AtomicFileWrite), and of those only regular files
    // of this user that no running save holds.
    void removeStaleTemporaries() const;

    // The document for a library: pretty-printed, keys in ascending order, "/" escaped, ids in
    // upper case, absent optional members left out. Fails only for a date that JSON cannot hold.
    static Result<QByteArray, LibraryFileError> encode(const Library& library,
                                                       const QString& fileName = QString());

    // Reads a document, checking the type of every member.
    static Result<Library, LibraryFileError> decode(const QByteArray& bytes,
                                                    const QString& fileName = QString());

    // The same with the QtCore reader alone, as on a processor the fast reader does not run
    // on. Every document reads the same through both.
    static Result<Library, LibraryFileError> decodeWithQtCore(const QByteArray& bytes,
                                                              const QString& fileName = QString());

private:
    QString m_path;
};
