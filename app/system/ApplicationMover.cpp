/*
 * Offers to move the running bundle into the local applications folder, and performs the move.
 * offerMoveIfNeeded first tests shouldOfferMove: the update gate, a .app location, no stored
 * decline, and not already inside an applications folder. It then asks the user. install copies
 * the bundle to a hidden temporary name beside the destination, and putInPlace renames it into
 * place. relaunch starts the installed executable, and the old copy goes to the trash before the
 * process quits. Dialogs, renames, launching, trashing and quitting go through Environment
 * members, which the standard environment fills in.
 */
#include "ApplicationMover.h"

#include "AppUpdater.h"
#include "ApplicationActivation.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QTextDocument>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// When the path exists its canonical path is used. A missing path has an empty canonical path, so
// the cleaned absolute path is used instead, and prefix comparisons still work.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Copies a file, a symbolic link (as a link) or a whole folder.
Status<ErrorMessage> copyTree(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        // The link target is read into a 4096-byte buffer and recreated verbatim, so relative
        // links in the bundle still resolve inside the copy. readlink adds no terminator, hence
        // target.left(length).
        QByteArray target(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(source).constData(), target.data(), target.size());
        if (length < 0 || ::symlink(target.left(length).constData(), QFile::encodeName(destination).constData()) != 0)
            return ErrorMessage{QStringLiteral("The link “%1” couldn’t be copied: %2.").arg(info.fileName(), systemError(errno))};
        return {};
    }
    if (info.isDir()) {
        // mkdir fails when the destination already exists, so the copy never merges into an
        // existing folder.
        if (!QDir().mkdir(destination))
            return ErrorMessage{QStringLiteral("The folder “%1” couldn’t be created.").arg(QDir::toNativeSeparators(destination))};
        const QDir dir(source);
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            const Status<ErrorMessage> copied = copyTree(dir.filePath(entry), destination + QLatin1Char('/') + entry);
            if (!copied)
                return copied;
        }
        // Only once the folder is filled: a read-only folder could not be filled otherwise.
        QFile::setPermissions(destination, info.permissions());
        return {};
    }
    QFile file(source);
    // QFile::copy refuses to overwrite an existing destination file.
    if (!file.copy(destination))
        return ErrorMessage{QStringLiteral("The file “%1” couldn’t be copied: %2.").arg(info.fileName(), file.errorString())};
    return {};
}

// Removes a file, a link or a whole folder; a read-only folder inside (of a bundle or of an
// older copy) is made writable first, or what it holds could not go.
void removeTree(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed as a link and not followed, so the removal stays inside the tree.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        return;
    }
    QFile::setPermissions(path, info.permissions() | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        removeTree(path + QLatin1Char('/') + entry);
    // Errors are ignored here: anything that cannot be removed is left in place.
    QDir().rmdir(path);
}

// Answers 0 or errno. exchange maps to RENAME_EXCHANGE, which atomically swaps both paths;
// noReplace maps to RENAME_NOREPLACE, which fails if the target exists. Without RENAME_EXCHANGE at
// build time both report EINVAL, so putInPlace falls back to plain renames.
int systemRename(const QString& from, const QString& to, ApplicationMover::RenameMode mode)
{
    using Mode = ApplicationMover::RenameMode;
    if (mode == Mode::plain)
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
#ifdef RENAME_EXCHANGE
    const unsigned flags = mode == Mode::exchange ? RENAME_EXCHANGE : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(), flags) == 0)
        return 0;
    return errno;
#else
    return EINVAL;
#endif
}

// Puts the copy at `temporary` in place at `destination`: atomically, swapping with an older
// copy when `replacing` (which then sits at `temporary`, to be removed). Answers 0 or the error
// number.
int putInPlace(const QString& temporary, const QString& destination, bool replacing,
               const ApplicationMover::Rename& rename)
{
    using Mode = ApplicationMover::RenameMode;
    // EINVAL and ENOSYS mean the file system or kernel lacks the flag. Any other answer, including
    // 0 and EEXIST, is final.
    const int error = rename(temporary, destination, replacing ? Mode::exchange : Mode::noReplace);
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system that cannot swap or refuse to replace: plain renames, the older copy moved
    // aside first and put back when the new copy cannot take its place.
    if (!replacing) {
        // Both checks are needed because exists() follows links and is false for a dangling link.
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink())
            return EEXIST;
        return rename(temporary, destination, Mode::plain);
    }
    const QString aside = temporary + QStringLiteral(".previous");
    // The fallback swap uses three renames: old copy to aside, new copy to destination, then aside
    // to temporary. install can then remove the old copy exactly as it does after an atomic
    // exchange.
    if (const int moved = rename(destination, aside, Mode::plain))
        return moved;
    if (const int placed = rename(temporary, destination, Mode::plain)) {
        // When the new copy cannot be placed, the old copy is moved back and the placing error is
        // returned.
        rename(aside, destination, Mode::plain);
        return placed;
    }
    // If the last rename fails, the old copy is removed from aside directly; the install has
    // succeeded either way.
    if (rename(aside, temporary, Mode::plain) != 0)
        removeTree(aside);
    return 0;
}

ApplicationMover::Choice askWithAlert()
{
    QMessageBox box;
    box.setIcon(QMessageBox::Information);
    box.setText(ApplicationMover::offerMessage());
    box.setInformativeText(ApplicationMover::offerInformativeText());
    QPushButton* move = box.addButton(QStringLiteral("Move to Applications"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    // The move is the default button. Any other way of closing the box counts as not moving,
    // because clickedButton is then not move.
    box.setDefaultButton(move);
    auto* suppress = new QCheckBox(QStringLiteral("Don’t ask again"));
    box.setCheckBox(suppress);
    box.exec();
    // The box owns the check box, so its state is read here, before the box is destroyed.
    return {box.clickedButton() == move, suppress->isChecked()};
}

void presentFailureAlert(const QString& detail)
{
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(ApplicationMover::failureMessage());
    // The title stays plain text. The detail, which may hold file names, is escaped into HTML for
    // the informative text.
    box.setInformativeText(Qt::convertFromPlainText(ApplicationMover::failureInformativeText(detail)));
    box.addButton(QStringLiteral("Continue"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

ApplicationMover::Folders ApplicationMover::Folders::standard()
{
    // The local folder is /opt and the user folder is ~/Applications. The network folder is empty,
    // and applicationDirectories skips empty entries.
    return {QStringLiteral("/opt"), QDir::homePath() + QStringLiteral("/Applications"), QString()};
}

QStringList ApplicationMover::Folders::applicationDirectories() const
{
    QStringList folders;
    for (const QString& folder : {local, user, network}) {
        // Only existing folders are listed. They are resolved the same way as the bundle path, so
        // the prefix test in shouldOfferMove compares like with like.
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            folders.append(resolved(folder));
    }
    return folders;
}

ApplicationMover::Environment ApplicationMover::Environment::standard(UserDefaults* defaults)
{
    Environment environment;
    environment.bundle = BundleInfo::main();
    environment.defaults = defaults;
    environment.folders = Folders::standard();
    environment.launcher = &Launcher::standard();
    environment.ask = askWithAlert;
    environment.presentFailure = presentFailureAlert;
    environment.moveToTrash = [](const QString& path) { return QFile::moveToTrash(path); };
    environment.activate = activateApplication;
    // The quit is queued, so it runs once control returns to the event loop and not inside
    // offerMoveIfNeeded.
    environment.terminate = [] {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return environment;
}

QString ApplicationMover::offerMessage()
{
    return QStringLiteral("Move Tuckery to Applications?");
}

QString ApplicationMover::offerInformativeText()
{
    return QStringLiteral("Tuckery can move itself to your Applications folder and reopen from there. "
                          "This keeps the app and its updates in the usual place.");
}

QString ApplicationMover::failureMessage()
{
    return QStringLiteral("Tuckery couldn’t be moved");
}

QString ApplicationMover::failureInformativeText(const QString& detail)
{
    return QStringLiteral("You can keep using Tuckery here, or move it to Applications in Finder.\n\n") + detail;
}

QString ApplicationMover::folderUnavailableMessage()
{
    return QStringLiteral("The Applications folder could not be found.");
}

bool ApplicationMover::shouldOfferMove(const Environment& environment)
{
    if (!AppUpdater::updatesEnabled(environment.bundle))
        return false;
    // Only a location ending in .app, in any letter case, is offered the move.
    if (!environment.bundle.location.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive))
        return false;
    if (environment.defaults && environment.defaults->boolValue(QString::fromLatin1(declinedKey), false))
        return false;
    const QString bundlePath = resolved(environment.bundle.location);
    for (const QString& folder : environment.folders.applicationDirectories()) {
        // The slash prevents false matches: /opt/X.app is inside /opt, but /optional/X.app does
        // not start with "/opt/".
        if (bundlePath == folder || bundlePath.startsWith(folder + QLatin1Char('/')))
            return false;
    }
    return true;
}

Result<QString> ApplicationMover::install(const QString& source, const Environment& environment)
{
    // Only the local folder is an install target, even though the user and network folders count
    // when deciding whether to offer.
    const QString& local = environment.folders.local;
    if (local.isEmpty() || !QFileInfo(local).isDir())
        return ErrorMessage{folderUnavailableMessage()};
    const QString target = resolved(local);
    const QString destination = target + QLatin1Char('/') + QFileInfo(source).fileName();
    // The temporary name is hidden and new for each attempt, and it sits in the destination's
    // folder so the final rename stays on one file system.
    const QString temporary = target + QStringLiteral("/.Tuckery-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
                              + QStringLiteral(".install.app");

    const Status<ErrorMessage> copied = copyTree(source, temporary);
    if (!copied) {
        // A partial copy is removed before the error is returned.
        removeTree(temporary);
        return copied.error();
    }
    // A dangling link at the destination also counts as something to replace.
    const bool replacing = QFileInfo(destination).exists() || QFileInfo(destination).isSymLink();
    // The environment's rename is used instead of the system one when it is set.
    const int error = putInPlace(temporary, destination, replacing,
                                 environment.rename ? environment.rename : Rename(systemRename));
    if (error != 0) {
        // After a failed put-in-place the new copy is still at the temporary path, and it is
        // removed here.
        removeTree(temporary);
        return ErrorMessage{QStringLiteral("“%1” couldn’t be put in place in “%2”: %3.")
                                .arg(QFileInfo(destination).fileName(), QDir::toNativeSeparators(target), systemError(error))};
    }
    if (replacing)
        removeTree(temporary); // after the swap it holds the older copy this one replaced
    return destination;
}

Status<ErrorMessage> ApplicationMover::relaunch(const QString& installed, const Environment& environment)
{
    // Falls back to the standard launcher when the environment has none.
    Launcher* launcher = environment.launcher ? environment.launcher : &Launcher::standard();
    // The executable is the installed bundle path plus the bundle's relative executable path,
    // started with no arguments.
    return launcher->startDetached(installed + QLatin1Char('/') + environment.bundle.executableRelativePath(), {});
}

bool ApplicationMover::offerMoveIfNeeded(const Environment& environment)
{
    if (!shouldOfferMove(environment))
        return false;
    if (environment.activate)
        environment.activate();
    const Choice choice = environment.ask ? environment.ask() : Choice{};
    if (!choice.move) {
        // Declining without the check box affects only this launch. With the check box ticked,
        // declinedKey is stored and shouldOfferMove stops offering.
        if (choice.dontAskAgain && environment.defaults)
            environment.defaults->setBool(QString::fromLatin1(declinedKey), true);
        return false;
    }

    // The resolved path serves both as the source of the copy and as the path later sent to the
    // trash.
    const QString source = resolved(environment.bundle.location);
    const Result<QString> installed = install(source, environment);
    if (!installed) {
        if (environment.presentFailure)
            environment.presentFailure(installed.error().message);
        return false;
    }
    // The new copy is launched before the old one is trashed, so a failed launch leaves both
    // copies in place and this process running.
    const Status<ErrorMessage> started = relaunch(installed.value(), environment);
    if (!started) {
        if (environment.presentFailure)
            environment.presentFailure(started.error().message);
        return false;
    }
    if (environment.moveToTrash)
        environment.moveToTrash(source); // a failure leaves the old copy where it was
    // Quitting is the last step, after trashing; in the standard environment the quit is queued.
    if (environment.terminate)
        environment.terminate();
    return true;
}
