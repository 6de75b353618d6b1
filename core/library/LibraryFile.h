#pragma once

#include "library/Library.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>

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
    Result<Library, LibraryFileError> load() const;

    // Writes the library through a temporary file that replaces the old one in one step, so
    // the file on disk is always a complete library. A failure leaves the old file as it was.
    // It first removes the temporary copies stopped saves of this file left behind.
    Status<LibraryFileError> save(const Library& library) const;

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
