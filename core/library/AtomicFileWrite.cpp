#include "library/AtomicFileWrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSuffixLength = 6;

// The file a write replaces: `path`, or where its chain of symbolic links ends.
QString followLinks(const QString& path)
{
    QFileInfo info(path);
    int depth = 128;
    while (--depth && info.isSymLink())
        info.setFile(info.symLinkTarget());
    return depth > 0 ? info.absoluteFilePath() : QFileInfo(path).absoluteFilePath();
}

QByteArray folderOf(const QString& target)
{
    return QFile::encodeName(QFileInfo(target).absolutePath()) + '/';
}

// "<file name>." in the encoding of file names: every copy's name starts with it.
QByteArray copyPrefix(const QString& target)
{
    return QFile::encodeName(QFileInfo(target).fileName()) + '.';
}

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether `name` is "<prefix>" followed by six letters or digits.
bool isCopyName(QByteArrayView name, QByteArrayView prefix)
{
    return name.size() == prefix.size() + kSuffixLength && name.startsWith(prefix)
           && std::all_of(name.begin() + prefix.size(), name.end(), isAsciiLetterOrDigit);
}

QByteArray randomSuffix()
{
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(kSuffixLength, Qt::Uninitialized);
    for (char& c : suffix)
        c = kAlphabet[QRandomGenerator::global()->bounded(int(sizeof kAlphabet) - 1)];
    return suffix;
}

bool writeAllAt(int fd, QByteArrayView bytes, off_t offset)
{
    while (!bytes.isEmpty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), size_t(bytes.size()), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes = bytes.sliced(written);
        offset += written;
    }
    return true;
}

// The record of the temporary copies that saves of one file have made and not yet removed or
// put in place: "<file name>.pending" beside the file, a header line and then one copy name a
// line. Every entry line has the same length, so a rewrite that is stopped between writing the
// new entries over the old ones and cutting off the rest leaves whole entries only, a few of
// them stale. A file of that name that does not start with the header is someone else's and is
// never changed.
class PendingRecord {
public:
    explicit PendingRecord(const QString& target)
        : m_path(QFile::encodeName(target) + ".pending"), m_prefix(copyPrefix(target))
    {
    }
    PendingRecord(const PendingRecord&) = delete;
    PendingRecord& operator=(const PendingRecord&) = delete;
    ~PendingRecord() { release(); }

    // Opens the record (making it when `create` is set) and waits for its lock. False when
    // there is none, when it cannot be made, when the name is taken by something else, or when
    // the lock stays held for seconds (saves hold it for moments only).
    bool acquire(bool create)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const int fd =
                ::open(m_path.constData(),
                       O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0600);
            if (fd < 0)
                return false;
            const bool locked = lock(fd);
            struct stat opened {};
            struct stat named {};
            if (!locked || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)
                || opened.st_uid != ::geteuid()) {
                ::close(fd);
                return false;
            }
            if (::lstat(m_path.constData(), &named) == 0 && named.st_ino == opened.st_ino
                && named.st_dev == opened.st_dev) {
                m_fd = fd;
                if (read(opened.st_size))
                    return true;
                release();
                return false;
            }
            // Removed or replaced while this waited for the lock: open it anew.
            ::close(fd);
        }
        return false;
    }

    const QList<QByteArray>& entries() const { return m_entries; }

    bool add(const QByteArray& name)
    {
        const QByteArray bytes = (m_size == 0 ? header() : QByteArray()) + name + '\n';
        if (!writeAllAt(m_fd, bytes, m_size))
            return false;
        m_size += bytes.size();
        m_entries.append(name);
        return true;
    }

    void drop(const QByteArray& name)
    {
        m_entries.removeAll(name);
        rewrite();
    }

    void keepOnly(const QList<QByteArray>& names)
    {
        m_entries = names;
        rewrite();
    }

private:
    static QByteArray header() { return QByteArrayLiteral("Temporary copies of saves in progress\n"); }

    static bool lock(int fd)
    {
        constexpr int kWaitMilliseconds = 2000;
        for (int waited = 0; waited < kWaitMilliseconds; ++waited) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            ::usleep(1000);
        }
        return false;
    }

    bool read(off_t size)
    {
        m_size = size;
        if (size > (1 << 20))
            return false;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::pread(m_fd, bytes.data() + done, size_t(bytes.size() - done), done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            done += got;
        }
        if (bytes.size() < header().size() && header().startsWith(bytes)) {
            // Just made, or a save was stopped while writing its header: the header is written
            // anew with the first entry.
            m_size = 0;
            return true;
        }
        if (!bytes.startsWith(header()))
            return false;
        for (const QByteArray& line : bytes.sliced(header().size()).split('\n')) {
            if (isCopyName(line, m_prefix) && !m_entries.contains(line))
                m_entries.append(line);
        }
        return true;
    }

    // Writes the entries; with none left the record goes.
    void rewrite()
    {
        if (m_entries.isEmpty()) {
            ::unlink(m_path.constData());
            release();
            return;
        }
        QByteArray bytes = header();
        for (const QByteArray& name : m_entries)
            bytes += name + '\n';
        if (writeAllAt(m_fd, bytes, 0) && ::ftruncate(m_fd, off_t(bytes.size())) == 0)
            m_size = bytes.size();
    }

    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
        m_fd = -1;
    }

    QByteArray m_path;
    QByteArray m_prefix;
    int m_fd = -1;
    off_t m_size = 0;
    QList<QByteArray> m_entries;
};

void dropEntry(const QString& target, const QByteArray& name)
{
    PendingRecord record(target);
    if (record.acquire(false))
        record.drop(name);
}

} // namespace

AtomicFileWrite::AtomicFileWrite(const QString& path) : m_path(path) {}

AtomicFileWrite::~AtomicFileWrite()
{
    cancel();
}

void AtomicFileWrite::fail(int error)
{
    m_error = qt_error_string(error);
}

bool AtomicFileWrite::open()
{
    if (m_fd >= 0)
        return true;
    m_error.clear();
    m_target = followLinks(m_path);
    const QByteArray targetPath = QFile::encodeName(m_target);
    struct stat existing {};
    const bool exists = ::stat(targetPath.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        fail(EISDIR);
        return false;
    }
    // A file its owner made read-only stays as it is.
    if (exists && ::access(targetPath.constData(), W_OK) != 0) {
        fail(errno);
        return false;
    }

    const QByteArray folder = folderOf(m_target);
    const QByteArray prefix = copyPrefix(m_target);
    // Held until the copy exists and is locked, so that no cleanup sees its entry without it.
    PendingRecord record(m_target);
    const bool recording = record.acquire(true);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray name = prefix + randomSuffix();
        const QByteArray path = folder + name;
        struct stat taken {};
        if (::lstat(path.constData(), &taken) == 0)
            continue;
        const bool recorded = recording && record.add(name);
        // Until its permissions are copied from the file it replaces, only this user may read it.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              exists ? 0600 : 0666);
        if (fd < 0) {
            const int error = errno;
            if (recorded)
                record.drop(name);
            if (error == EEXIST)
                continue;
            fail(error);
            return false;
        }
        ::flock(fd, LOCK_EX | LOCK_NB);
        m_fd = fd;
        m_written = 0;
        m_copyName = QFile::decodeName(name);
        m_recorded = recorded;
    }
    if (m_fd < 0) {
        fail(EEXIST);
        return false;
    }
    if (exists)
        ::fchmod(m_fd, existing.st_mode & 0777);
    return true;
}

bool AtomicFileWrite::write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        return false;
    if (!writeAllAt(m_fd, QByteArrayView(data, size), m_written)) {
        fail(errno);
        return false;
    }
    m_written += size;
    return true;
}

bool AtomicFileWrite::commit()
{
    if (m_fd < 0)
        return false;
    // The content reaches the disk before the name does. A file system that cannot sync
    // (EINVAL) still gets the file.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL) {
        fail(errno);
        discardCopy();
        return false;
    }
    const QByteArray copy = folderOf(m_target) + QFile::encodeName(m_copyName);
    // The copy stays locked until it has its place, so no cleanup takes it for a stale one.
    if (::rename(copy.constData(), QFile::encodeName(m_target).constData()) != 0) {
        fail(errno);
        discardCopy();
        return false;
    }
    ::close(m_fd);
    m_fd = -1;
    if (m_recorded)
        dropEntry(m_target, QFile::encodeName(m_copyName));
    m_copyName.clear();
    return true;
}

void AtomicFileWrite::cancel()
{
    if (m_fd >= 0)
        discardCopy();
}

void AtomicFileWrite::discardCopy()
{
    ::unlink((folderOf(m_target) + QFile::encodeName(m_copyName)).constData());
    ::close(m_fd);
    m_fd = -1;
    if (m_recorded)
        dropEntry(m_target, QFile::encodeName(m_copyName));
    m_copyName.clear();
}

void AtomicFileWrite::removeStaleCopies(const QString& path)
{
    const QString target = followLinks(path);
    PendingRecord record(target);
    if (!record.acquire(false))
        return;
    const QByteArray folder = folderOf(target);
    QList<QByteArray> live;
    for (const QByteArray& name : record.entries()) {
        const QByteArray copy = folder + name;
        const int fd = ::open(copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Gone, or put in place; an entry that cannot be looked at is kept.
            if (errno != ENOENT && errno != ELOOP)
                live.append(name);
            continue;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && ::lstat(copy.constData(), &named) == 0 && named.st_ino == opened.st_ino
            && named.st_dev == opened.st_dev) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(copy.constData());
            else
                live.append(name); // a running save's
        }
        ::close(fd);
    }
    record.keepOnly(live);
}
