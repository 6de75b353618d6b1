/*
 * Lets a test case that depends on file permissions run again as the user nobody when the suite
 * runs as root. othersCanRun decides whether nobody can reach the test program; if it cannot,
 * rerun copies the program into a fresh folder under /tmp that it handed to nobody. The child runs
 * through setpriv with that folder as its home and temporary folder, and runs only the current
 * function and data row. It counts as passed only when it exits cleanly and prints that case's own
 * PASS line. fail records a QtTest failure yet answers true, so the caller returns either way.
 */
#include "Unprivileged.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether a user who is neither the owner nor in the group can start the program: every
// folder on the way searchable by others, the file executable by others.
bool othersCanRun(const QString& program)
{
    // Links are resolved first, so the checks apply to the real folders; a path that cannot be
    // resolved gives an empty string and false.
    const QString path = QFileInfo(program).canonicalFilePath();
    if (path.isEmpty())
        return false;
    struct stat info;
    // Checks each ancestor in turn: for /a/b/c it stats /a and then /a/b. The search starts at
    // index 1 so the root itself is skipped, and the loop stops at the first folder others cannot
    // search.
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        if (::stat(QFile::encodeName(path.left(slash)).constData(), &info) != 0 ||
            !(info.st_mode & S_IXOTH))
            return false;
    }
    // The file itself then needs the execute bit for others.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IXOTH);
}

bool fail(const QString& message)
{
    QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    // Answers true so that rerun can report a failure with the same value that tells its caller
    // the case is done.
    return true;
}

} // namespace

namespace Unprivileged {

bool rerun()
{
    // Any effective user but root runs the case in this process.
    if (::geteuid() != 0)
        return false;

    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    const passwd* nobody = ::getpwnam("nobody");
    const group* nogroup = ::getgrnam("nogroup");
    if (setpriv.isEmpty() || !nobody || !nogroup)
        return fail(QStringLiteral("running this case unprivileged needs setpriv and the user "
                                   "nobody with the group nogroup"));
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nogroup->gr_gid;

    // /tmp is open to every user; the folder inside belongs to nobody alone.
    QTemporaryDir home(QStringLiteral("/tmp/tuckery-unprivileged-XXXXXX"));
    // The folder is handed to nobody so the child can write in it; QTemporaryDir removes it when
    // rerun returns.
    if (!home.isValid() || ::chown(QFile::encodeName(home.path()).constData(), uid, gid) != 0)
        return fail(QStringLiteral("no folder for the unprivileged user under /tmp"));

    // The test program may sit where nobody cannot reach it (a clone in root's home): then a
    // copy of it runs.
    QString program = QCoreApplication::applicationFilePath();
    if (!othersCanRun(program)) {
        const QString copy = home.filePath(QFileInfo(program).fileName());
        // Mode 0755 on the copy lets nobody read and run it.
        if (!QFile::copy(program, copy) ||
            !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup |
                                             QFile::ReadOther | QFile::ExeOther))
            return fail(QStringLiteral("the test program could not be copied for the "
                                       "unprivileged user"));
        program = copy;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("TMPDIR"), home.path());
    // Root's XDG folders are dropped, so the child's paths come from the new HOME and not from
    // root's folders.
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));

    const QString function = QString::fromLatin1(QTest::currentTestFunction());
    const QString row = QString::fromUtf8(QTest::currentDataTag());
    // QtTest takes function:tag on its command line to run one data row, for example
    // fileSystemsWithoutAtomicSwap:first install; a case without data passes only its function
    // name.
    const QString testCase = row.isEmpty() ? function : function + QLatin1Char(':') + row;

    QProcess child;
    child.setProcessEnvironment(environment);
    child.setWorkingDirectory(home.path());
    // Errors are merged into the output, so a failure message shows everything the child printed.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                          QStringLiteral("--clear-groups"), QStringLiteral("--"), program, testCase});
    // After five minutes (5 × 60 × 1000 = 300000 ms) the child is killed, and the case fails with
    // whatever output it had printed.
    if (!child.waitForFinished(5 * 60 * 1000)) {
        child.kill();
        child.waitForFinished();
        return fail(QStringLiteral("the unprivileged run of %1 did not finish: %2")
                        .arg(testCase, QString::fromLocal8Bit(child.readAll())));
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Passed, not skipped: its own PASS line.
    const QString passLine = QStringLiteral("::%1(%2)").arg(function, row);
    bool passed = false;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("PASS   : ")) && line.trimmed().endsWith(passLine))
            passed = true;
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0 || !passed)
        return fail(QStringLiteral("the case failed when run as nobody:\n%1").arg(output));
    return true;
}

} // namespace Unprivileged
