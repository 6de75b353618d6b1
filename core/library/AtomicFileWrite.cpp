#include "library/AtomicFileWrite.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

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

// What a copy is to the file system: its device and inode, as fstat gives them.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const Identity&) const = default;
};

// One copy the record names, with its identity once the copy exists.
struct Entry {
    QByteArray name;
    std::optional<Identity> identity;
};

// The hexadecimal value of exactly 16 digits; nothing for anything else.
std::optional<quint64> hex16(QByteArrayView digits)
{
    if (digits.size() != 16)
        return std::nullopt;
    quint64 value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | quint64(digit);
    }
    return value;
}

// The record of the temporary copies that saves of one file have made and not yet removed or
// put in place: "<file name>.pending" beside the file, a header line and then a line for each
// copy, "<copy name> <device> <inode>" with both numbers as 16 hexadecimal digits. A copy is
// made unnamed where the file system allows it, so its line is written whole before the name
// exists. Elsewhere the line is written with dashes for the numbers before the copy is made, and
// with them once it exists (the record stays locked in between). A copy is only ever removed when
// the file of its name is the very file the save made: a line without the numbers (a save
// stopped in between, or a record written before lines had them) proves nothing, and its file is
// left alone.
//
// Every line has the same length, so a rewrite that is stopped between writing the new lines
// over the old ones and cutting off the rest leaves whole lines only, a few of them stale. A
// file of that name that does not start with the header is someone else's and is never
// changed.
class PendingRecord {
public:
    // The most lines one cleanup looks at: saves leave a few at most, so a record with more is
    // not worth more than a bounded amount of work per save. The rest wait for later cleanups.
    static constexpr qsizetype kExaminedPerCleanup = 64;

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

    const QList<Entry>& entries() const { return m_entries; }

    // Adds a line for a copy about to get its name, with the copy's identity when it is known.
    bool add(const QByteArray& name, std::optional<Identity> identity = {})
    {
        const Entry entry{name, identity};
        const QByteArray bytes = (m_size == 0 ? header() : QByteArray()) + line(entry);
        if (!writeAllAt(m_fd, bytes, m_size))
            return false;
        m_size += bytes.size();
        m_entries.append(entry);
        return true;
    }

    // Writes the identity of the copy the last line added names into that line.
    bool identify(const Identity& identity)
    {
        if (m_entries.isEmpty())
            return false;
        Entry& entry = m_entries.back();
        entry.identity = identity;
        const QByteArray bytes = line(entry);
        return writeAllAt(m_fd, bytes, m_size - bytes.size());
    }

    void drop(const QByteArray& name)
    {
        m_entries.removeIf([&name](const Entry& entry) { return entry.name == name; });
        rewrite();
    }

    void keepOnly(QList<Entry> entries)
    {
        m_entries = std::move(entries);
        rewrite();
    }

private:
    static QByteArray header() { return QByteArrayLiteral("Temporary copies of saves in progress\n"); }

    static QByteArray line(const Entry& entry)
    {
        if (!entry.identity)
            return entry.name + " ---------------- ----------------\n";
        char numbers[40];
        const int length = std::snprintf(numbers, sizeof numbers, " %016llx %016llx\n",
                                         static_cast<unsigned long long>(entry.identity->device),
                                         static_cast<unsigned long long>(entry.identity->inode));
        return entry.name + QByteArray(numbers, length);
    }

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

    // Reads the lines, in one pass over the record: a line that names no copy of the file is
    // left out, and so is a copy named a second time.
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
        QSet<QByteArray> named;
        QByteArrayView rest = QByteArrayView(bytes).sliced(header().size());
        while (!rest.isEmpty()) {
            qsizetype end = rest.indexOf('\n');
            if (end < 0)
                end = rest.size();
            const QByteArrayView text = rest.first(end);
            rest = rest.sliced(std::min(end + 1, rest.size()));
            const qsizetype space = text.indexOf(' ');
            const QByteArrayView name = space < 0 ? text : text.first(space);
            if (!isCopyName(name, m_prefix))
                continue;
            Entry entry{name.toByteArray(), {}};
            if (named.contains(entry.name))
                continue;
            named.insert(entry.name);
            // " <device> <inode>" after the name, both of 16 digits.
            if (space >= 0 && text.size() == space + 34 && text[space + 17] == ' ') {
                const auto device = hex16(text.sliced(space + 1, 16));
                const auto inode = hex16(text.sliced(space + 18, 16));
                if (device && inode)
                    entry.identity = Identity{*device, *inode};
            }
            m_entries.append(std::move(entry));
        }
        return true;
    }

    // Writes the lines; with none left the record goes.
    void rewrite()
    {
        if (m_entries.isEmpty()) {
            ::unlink(m_path.constData());
            release();
            return;
        }
        QByteArray bytes = header();
        for (const Entry& entry : m_entries)
            bytes += line(entry);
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
    QList<Entry> m_entries;
};

// Opens an unnamed file in `folder` (on Linux, O_TMPFILE) with the mode a new file gets; -1 with
// errno EOPNOTSUPP where the system or its file system has no such files.
int openUnnamed(const QByteArray& folder, mode_t mode)
{
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, mode);
    // Kernels without O_TMPFILE take it for O_DIRECTORY (EISDIR); some file systems refuse it.
    if (fd < 0 && (errno == EISDIR || errno == EINVAL))
        errno = EOPNOTSUPP;
    return fd;
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives the unnamed file `fd` the name `path`; fails with EEXIST when the name is taken.
bool linkUnnamed(int fd, const QByteArray& path)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
#ifdef AT_EMPTY_PATH
    // Without /proc; allowed to privileged processes only.
    if (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0)
        return true;
#endif
    return false;
}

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
    // Held until the copy has its name and is locked, so that no cleanup sees its entry without
    // it.
    PendingRecord record(m_target);
    const bool recording = record.acquire(true);
    // Until its permissions are copied from the file it replaces, only this user may read it.
    const mode_t mode = exists ? 0600 : 0666;
    // An unnamed copy is locked and its identity recorded before it gets a name, so a save
    // stopped at any point leaves either no copy or one a later cleanup recognizes.
    const int unnamed = openUnnamed(folder, mode);
    std::optional<Identity> identity;
    if (unnamed < 0 && errno != EOPNOTSUPP) {
        fail(errno);
        return false;
    }
    if (unnamed >= 0) {
        ::flock(unnamed, LOCK_EX | LOCK_NB);
        struct stat made {};
        if (::fstat(unnamed, &made) != 0) {
            fail(errno);
            ::close(unnamed);
            return false;
        }
        identity = Identity{quint64(made.st_dev), quint64(made.st_ino)};
    }
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray name = prefix + randomSuffix();
        const QByteArray path = folder + name;
        struct stat taken {};
        if (::lstat(path.constData(), &taken) == 0)
            continue;
        const bool recorded = recording && record.add(name, identity);
        if (unnamed >= 0) {
            if (!linkUnnamed(unnamed, path)) {
                const int error = errno;
                if (recorded)
                    record.drop(name);
                if (error == EEXIST)
                    continue;
                fail(error);
                ::close(unnamed);
                return false;
            }
            m_fd = unnamed;
            m_written = 0;
            m_copyName = QFile::decodeName(name);
            m_recorded = recorded;
            break;
        }
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              mode);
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
        // The record's line gets what makes the copy this very file, which a cleanup checks
        // before it removes anything.
        struct stat made {};
        if (recorded && ::fstat(fd, &made) == 0)
            record.identify(Identity{quint64(made.st_dev), quint64(made.st_ino)});
        m_fd = fd;
        m_written = 0;
        m_copyName = QFile::decodeName(name);
        m_recorded = recorded;
    }
    if (m_fd < 0) {
        if (unnamed >= 0)
            ::close(unnamed);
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
    QList<Entry> kept;
    qsizetype examined = 0;
    for (const Entry& entry : record.entries()) {
        // A line without the copy's identity proves nothing: it goes, and its file stays.
        if (!entry.identity)
            continue;
        if (examined == PendingRecord::kExaminedPerCleanup) {
            kept.append(entry);
            continue;
        }
        ++examined;
        const QByteArray copy = folder + entry.name;
        const int fd = ::open(copy.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            // Gone, or put in place; an entry that cannot be looked at is kept.
            if (errno != ENOENT && errno != ELOOP)
                kept.append(entry);
            continue;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
            && Identity{quint64(opened.st_dev), quint64(opened.st_ino)} == *entry.identity
            && ::lstat(copy.constData(), &named) == 0 && named.st_ino == opened.st_ino
            && named.st_dev == opened.st_dev) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(copy.constData());
            else
                kept.append(entry); // a running save's
        }
        ::close(fd);
    }
    record.keepOnly(std::move(kept));
}
