#pragma once

#include <QString>

// Writes a file through a temporary copy beside it ("<file name>.XXXXXX", six letters or
// digits) that takes the file's place in one step at commit, so the file is always either its
// old or its new content. A path that is a symbolic link writes where the link leads.
//
// A save that is stopped (the process killed, the machine off) leaves its copy behind. To find
// such copies without mistaking a user's own file for one, every copy's name goes into a record
// beside the file ("<file name>.pending") with the copy's device and inode before the copy has
// that name (it is made unnamed and then linked; where the file system cannot, the numbers follow
// once the copy exists); its line leaves the record once the copy is gone or in place. The
// record stays locked from writing a name until that copy exists under it, is locked itself and
// has its identity recorded; each copy stays locked while its save runs. removeStaleCopies() removes the
// recorded copies no save holds that are still the very files their saves made, and nothing
// else; it reads the record once and looks at a bounded number of copies per call.
//
// Unix only.
class AtomicFileWrite {
public:
    explicit AtomicFileWrite(const QString& path);
    AtomicFileWrite(const AtomicFileWrite&) = delete;
    AtomicFileWrite& operator=(const AtomicFileWrite&) = delete;
    // Without a commit the copy is removed.
    ~AtomicFileWrite();

    // Creates the temporary copy. False with errorString() when it cannot be made.
    bool open();
    // Appends all of `data` to the copy.
    bool write(const char* data, qsizetype size);
    // The copy's descriptor while open, else -1.
    int handle() const { return m_fd; }
    // Puts the copy, flushed to disk, in the file's place. False (the file untouched, the copy
    // removed) when that fails.
    bool commit();
    // Removes the copy; the file stays as it was.
    void cancel();

    QString errorString() const { return m_error; }

    // Removes the copies that stopped saves of `path` left behind: the ones its record names,
    // with the identity the file still has, that are regular files of this user and no running
    // save holds.
    static void removeStaleCopies(const QString& path);

private:
    void fail(int error);
    void discardCopy();

    QString m_path;
    QString m_target; // where the file is written: `m_path` with its symbolic links followed
    QString m_copyName;
    bool m_recorded = false; // whether the record names the copy
    int m_fd = -1;
    qint64 m_written = 0;
    QString m_error;
};
