/*
 * Checks ApplicationMover, which offers to move the app bundle into an Applications folder, copies
 * it there, starts the copy, trashes the original and quits. Each case builds a bundle under a
 * fresh temporary root and an Environment whose hooks record into the test's fields: the question,
 * failures, trash, terminate and the launcher. init resets those fields and the folders before
 * every case, and cleanup gives folders their write permission back so the root can be cleared.
 * Cases that depend on folder permissions rerun as nobody through Unprivileged. Most cases also
 * check that no .Tuckery- entries are left beside the destination.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include "Unprivileged.h"
#include "UserDefaults.h"
#include "system/ApplicationMover.h"

#include <cerrno>
#include <cstdio>

namespace {

class RecordingLauncher : public Launcher {
public:
    // Each call records the program and its arguments; with failure set, the call is still
    // recorded but reports that message.
    QList<std::pair<QString, QStringList>> starts;
    std::optional<QString> failure;
    Status<ErrorMessage> startDetached(const QString& program, const QStringList& arguments) override
    {
        starts.append({program, arguments});
        if (failure)
            return ErrorMessage{*failure};
        return {};
    }
};

bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    file.close();
    // Adds execute permission for the owner, so the script can be run as a program.
    if (executable)
        file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList leftovers(const QString& folder)
{
    // Hidden is needed because the names the tests look for start with a dot.
    return QDir(folder).entryList({QStringLiteral(".Tuckery-*")}, QDir::AllEntries | QDir::Hidden);
}

// r-x for owner, group and others (0555): only root can create or remove entries in such a folder.
const QFile::Permissions readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// Gives every folder below `root` its owner's write permission back, so it can be removed.
void makeWritable(const QString& root)
{
    QDirIterator it(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    // root is done first because the iterator lists only the folders below it; symbolic links are
    // skipped so nothing outside the root is changed.
    QFile::setPermissions(root, QFile::permissions(root) | QFile::WriteOwner);
    while (it.hasNext()) {
        const QString folder = it.next();
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
    }
}

} // namespace

class ApplicationMoverTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    UserDefaults m_defaults;
    RecordingLauncher m_launcher;
    // m_trashed and m_failures collect what the moveToTrash and presentFailure hooks receive, and
    // m_terminated counts terminate calls.
    QStringList m_trashed;
    QStringList m_failures;
    int m_terminated = 0;
    // The answer the ask hook gives: the cases use {false, false} to decline once, {false, true}
    // to decline for good and {true, …} to move.
    ApplicationMover::Choice m_choice;

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // A release bundle in `folder`: an executable that notes where it was started from, its
    // information properties and a relative link.
    BundleInfo makeBundle(const QString& folder, bool release = true)
    {
        const QString bundle = path(folder + QStringLiteral("/Tuckery.app"));
        QDir().mkpath(bundle + QStringLiteral("/bin"));
        // The script writes its argument count ($#) to a file named started beside itself, so a
        // case can see where it ran and with how many arguments.
        writeFile(bundle + QStringLiteral("/bin/tuckery"),
                  "#!/bin/sh\nprintf '%s' \"$#\" > \"$(dirname \"$0\")/started\"\n", true);
        writeFile(bundle + QStringLiteral("/Info.json"),
                  release ? R"({"CFBundleIdentifier":"app.tuckery.Tuckery","TuckeryUpdatesEnabled":true})"
                          : R"({"CFBundleIdentifier":"app.tuckery.Tuckery"})");
        // A relative link, current pointing to bin/tuckery, which a copy has to keep as a link.
        QFile::link(QStringLiteral("bin/tuckery"), bundle + QStringLiteral("/current"));
        return BundleInfo::forExecutable(bundle + QStringLiteral("/bin/tuckery"));
    }

    ApplicationMover::Environment environment(const BundleInfo& bundle)
    {
        ApplicationMover::Environment env;
        env.bundle = bundle;
        env.defaults = &m_defaults;
        // Both Applications folders lie inside the temporary root, so installs stay within the
        // test's folder.
        env.folders = {path(QStringLiteral("Applications")), path(QStringLiteral("home/Applications")), QString()};
        env.launcher = &m_launcher;
        env.ask = [this] { return m_choice; };
        env.presentFailure = [this](const QString& detail) { m_failures << detail; };
        // Records the path and reports success without moving anything, so the original stays in
        // place for later checks.
        env.moveToTrash = [this](const QString& p) { m_trashed << p; return true; };
        env.activate = [] {};
        env.terminate = [this] { ++m_terminated; };
        return env;
    }

private Q_SLOTS:
    void init()
    {
        // Clears what the previous case left; cleanup already gave the folders write permission
        // back so the removal can go through.
        QDir(m_root.path()).removeRecursively();
        QDir().mkpath(path(QStringLiteral("Applications")));
        QDir().mkpath(path(QStringLiteral("home/Applications")));
        m_defaults.remove(QString::fromLatin1(ApplicationMover::declinedKey));
        m_launcher = RecordingLauncher();
        m_trashed.clear();
        m_failures.clear();
        m_terminated = 0;
        m_choice = {};
    }

    void cleanup() { makeWritable(m_root.path()); }

    void whenTheOfferIsDue_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("release");
        QTest::addColumn<bool>("offered");
        // Bundles inside an Applications folder or a folder below it count as installed.
        // Applications2 shares the prefix but is another folder, and a bundle without the updates
        // flag is not offered a move.
        QTest::newRow("downloads") << "Downloads" << true << true;
        QTest::newRow("local applications") << "Applications" << true << false;
        QTest::newRow("user applications subfolder") << "home/Applications/Tools" << true << false;
        QTest::newRow("sibling named alike") << "Applications2" << true << true;
        QTest::newRow("development build") << "Downloads" << false << false;
    }

    void whenTheOfferIsDue()
    {
        QFETCH(QString, folder);
        QFETCH(bool, release);
        QFETCH(bool, offered);
        const BundleInfo bundle = makeBundle(folder, release);
        QCOMPARE(ApplicationMover::shouldOfferMove(environment(bundle)), offered);

        // Through a symbolic link the answer is the same.
        QFile::link(path(folder), path(QStringLiteral("linked")));
        const BundleInfo linked = BundleInfo::forExecutable(path(QStringLiteral("linked/Tuckery.app/bin/tuckery")));
        QCOMPARE(ApplicationMover::shouldOfferMove(environment(linked)), offered);
    }

    void notNowAndDontAskAgain()
    {
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));
        m_choice = {false, false};
        // Declining without the second answer returns false and stores nothing, so the offer comes
        // back.
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        QVERIFY(!m_defaults.contains(QString::fromLatin1(ApplicationMover::declinedKey)));
        QVERIFY(ApplicationMover::shouldOfferMove(env));

        m_choice = {false, true};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        // Asking not to be asked again stores true under declinedKey, and that value turns the
        // offer off.
        QCOMPARE(m_defaults.boolValue(QString::fromLatin1(ApplicationMover::declinedKey)), std::optional<bool>(true));
        QVERIFY(!ApplicationMover::shouldOfferMove(env));
        QVERIFY(m_launcher.starts.isEmpty());
        QVERIFY(QDir(path(QStringLiteral("Applications"))).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void movesStartsTheCopyAndQuits()
    {
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));
        m_choice = {true, true};
        QVERIFY(ApplicationMover::offerMoveIfNeeded(env));

        // Canonical because the root path may itself go through links; the launcher and the trash
        // hook receive resolved paths.
        const QString installed = QFileInfo(path(QStringLiteral("Applications/Tuckery.app"))).canonicalFilePath();
        QCOMPARE(m_launcher.starts.size(), 1);
        QCOMPARE(m_launcher.starts.first().first, installed + QStringLiteral("/bin/tuckery"));
        QCOMPARE(m_launcher.starts.first().second, QStringList());
        // The original goes to the trash through the hook, and terminate runs once.
        QCOMPARE(m_trashed, QStringList({QFileInfo(path(QStringLiteral("Downloads/Tuckery.app"))).canonicalFilePath()}));
        QCOMPARE(m_terminated, 1);
        QVERIFY(!m_defaults.contains(QString::fromLatin1(ApplicationMover::declinedKey)));
        QVERIFY(m_failures.isEmpty());

        // The whole bundle, with its executable bit and its link as a link.
        QVERIFY(QFileInfo(installed + QStringLiteral("/bin/tuckery")).isExecutable());
        // symLinkTarget resolves the relative link, so the expected value is the absolute path
        // inside the new bundle.
        QCOMPARE(QFileInfo(installed + QStringLiteral("/current")).symLinkTarget(), installed + QStringLiteral("/bin/tuckery"));
        QCOMPARE(readFile(installed + QStringLiteral("/Info.json")),
                 readFile(path(QStringLiteral("Downloads/Tuckery.app/Info.json"))));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
    }

    void replacesAnOlderCopy()
    {
        // The older bundle holds a folder the new one lacks; after the install it must be gone,
        // which shows the bundle was replaced and not merged.
        QDir().mkpath(path(QStringLiteral("Applications/Tuckery.app/old")));
        writeFile(path(QStringLiteral("Applications/Tuckery.app/old/file")), "old");
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));
        // install is called directly with the canonical source, which skips the question, the
        // relaunch and the trash.
        const Result<QString> installed = ApplicationMover::install(
            QFileInfo(path(QStringLiteral("Downloads/Tuckery.app"))).canonicalFilePath(), env);
        QVERIFY2(installed.ok(), qPrintable(installed.ok() ? QString() : installed.error().message));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app/old"))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app/bin/tuckery"))));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
    }

    // A bundle whose folders are read-only is copied whole, with its permissions; checked as a
    // user whom permissions stop.
    void movesABundleWithReadOnlyFolders()
    {
        // As root this answers true once the case has run as nobody in a child process, so the
        // code below runs only without root's rights.
        if (Unprivileged::rerun())
            return;
        const BundleInfo bundle = makeBundle(QStringLiteral("Downloads"));
        const QString source = path(QStringLiteral("Downloads/Tuckery.app"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/Resources/icons")));
        QVERIFY(writeFile(source + QStringLiteral("/Resources/icons/mark.svg"), "<svg/>"));
        // The folders are made read-only after their contents were written, innermost first; an
        // unprivileged copy has to fill each folder before it copies that folder's permissions.
        for (const char* folder : {"/Resources/icons", "/Resources", "/bin"})
            QVERIFY(QFile::setPermissions(source + QLatin1String(folder), readOnlyFolder));

        m_choice = {true, false};
        QVERIFY(ApplicationMover::offerMoveIfNeeded(environment(bundle)));
        QCOMPARE(m_failures, QStringList());
        const QString installed = path(QStringLiteral("Applications/Tuckery.app"));
        QCOMPARE(readFile(installed + QStringLiteral("/Resources/icons/mark.svg")), QByteArray("<svg/>"));
        QVERIFY(QFileInfo(installed + QStringLiteral("/bin/tuckery")).isExecutable());
        for (const char* folder : {"/Resources/icons", "/Resources", "/bin"})
            QCOMPARE(QFile::permissions(installed + QLatin1String(folder)), QFile::permissions(source + QLatin1String(folder)));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
    }

    // The older copy has a read-only folder: once replaced it is removed all the same.
    void replacesAnOlderCopyWithReadOnlyFolders()
    {
        if (Unprivileged::rerun())
            return;
        const QString older = path(QStringLiteral("Applications/Tuckery.app"));
        QVERIFY(QDir().mkpath(older + QStringLiteral("/old/deeper")));
        QVERIFY(writeFile(older + QStringLiteral("/old/deeper/file"), "old"));
        // Neither folder allows entries to be removed, yet old must be gone after the install.
        QVERIFY(QFile::setPermissions(older + QStringLiteral("/old/deeper"), readOnlyFolder));
        QVERIFY(QFile::setPermissions(older + QStringLiteral("/old"), readOnlyFolder));
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));

        const Result<QString> installed = ApplicationMover::install(
            QFileInfo(path(QStringLiteral("Downloads/Tuckery.app"))).canonicalFilePath(), env);
        QVERIFY2(installed.ok(), qPrintable(installed.ok() ? QString() : installed.error().message));
        QVERIFY(!QFileInfo::exists(older + QStringLiteral("/old")));
        QVERIFY(QFileInfo::exists(older + QStringLiteral("/bin/tuckery")));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
    }

    // The copy fails after a read-only folder was copied: the temporary copy still goes.
    void failedCopyWithReadOnlyFoldersLeavesNothing()
    {
        if (Unprivileged::rerun())
            return;
        const BundleInfo bundle = makeBundle(QStringLiteral("Downloads"));
        const QString source = path(QStringLiteral("Downloads/Tuckery.app"));
        // A listening local socket is a file in the bundle that the copy cannot reproduce, so the
        // copy fails.
        QLocalServer socket;
        socket.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(socket.listen(source + QStringLiteral("/zz-socket")));
        // bin is read-only, so the partial copy holds a read-only folder that its removal has to
        // get through.
        QVERIFY(QFile::setPermissions(source + QStringLiteral("/bin"), readOnlyFolder));

        m_choice = {true, false};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(environment(bundle)));
        QCOMPARE(m_failures.size(), 1);
        // The failure message names the entry that could not be copied.
        QVERIFY2(m_failures.first().contains(QStringLiteral("zz-socket")), qPrintable(m_failures.first()));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app"))));
    }

    // A file system that refuses to swap or to rename without replacing (EINVAL): plain
    // renames put the copy in place, and a failure leaves the older copy where it was.
    void fileSystemsWithoutAtomicSwap_data()
    {
        QTest::addColumn<bool>("olderCopy");
        QTest::addColumn<bool>("placingFails");
        // Covers a destination that is missing, one the new copy replaces, and one whose older
        // copy has to stay because placing the new copy fails.
        QTest::newRow("first install") << false << false;
        QTest::newRow("replacing an older copy") << true << false;
        QTest::newRow("the new copy cannot take the older one's place") << true << true;
    }

    void fileSystemsWithoutAtomicSwap()
    {
        QFETCH(bool, olderCopy);
        QFETCH(bool, placingFails);
        const QString destination = path(QStringLiteral("Applications/Tuckery.app"));
        if (olderCopy) {
            QVERIFY(QDir().mkpath(destination + QStringLiteral("/old")));
            QVERIFY(writeFile(destination + QStringLiteral("/old/file"), "old"));
        }
        auto env = environment(makeBundle(QStringLiteral("Downloads")));
        QStringList modes;
        // Every rename that is not plain fails with EINVAL. Plain renames go to ::rename and
        // return errno on failure. With placingFails, the rename of the .install.app copy onto the
        // destination returns EACCES.
        env.rename = [&](const QString& from, const QString& to, ApplicationMover::RenameMode mode) {
            if (mode != ApplicationMover::RenameMode::plain) {
                modes << QStringLiteral("atomic");
                return EINVAL;
            }
            modes << QStringLiteral("plain");
            if (placingFails && to == destination && from.endsWith(QLatin1String(".install.app")))
                return EACCES;
            return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
        };

        const Result<QString> installed = ApplicationMover::install(
            QFileInfo(path(QStringLiteral("Downloads/Tuckery.app"))).canonicalFilePath(), env);
        QCOMPARE(installed.ok(), !placingFails);
        // The first rename tried is an atomic one, and at least one more rename follows it.
        QCOMPARE(modes.first(), QStringLiteral("atomic"));
        QVERIFY(modes.size() > 1);
        QCOMPARE(QFileInfo::exists(destination + QStringLiteral("/bin/tuckery")), !placingFails);
        // When placing fails, the older copy's file is still there; otherwise the file is gone and
        // readFile gives an empty array.
        QCOMPARE(readFile(destination + QStringLiteral("/old/file")), placingFails ? QByteArray("old") : QByteArray());
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
    }

    void failedCopyRemovesOnlyItsTemporaryCopy()
    {
        // An older copy is in place; the new bundle holds a socket, which cannot be copied.
        QDir().mkpath(path(QStringLiteral("Applications/Tuckery.app")));
        writeFile(path(QStringLiteral("Applications/Tuckery.app/keep")), "mine");
        const BundleInfo bundle = makeBundle(QStringLiteral("Downloads"));
        QLocalServer socket;
        socket.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(socket.listen(path(QStringLiteral("Downloads/Tuckery.app/zz-socket"))));

        m_choice = {true, false};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(environment(bundle)));
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(m_failures.first().contains(QStringLiteral("zz-socket")));
        // The older copy is left as it was, and only the temporary copy is removed.
        QCOMPARE(readFile(path(QStringLiteral("Applications/Tuckery.app/keep"))), QByteArray("mine"));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
        // After a failed copy nothing is started, trashed or terminated.
        QVERIFY(m_launcher.starts.isEmpty());
        QVERIFY(m_trashed.isEmpty());
        QCOMPARE(m_terminated, 0);
    }

    void missingApplicationsFolder()
    {
        auto env = environment(makeBundle(QStringLiteral("Downloads")));
        // folders.local names a folder that does not exist, which makes the move fail with this
        // message.
        env.folders.local = path(QStringLiteral("NoSuchFolder"));
        m_choice = {true, false};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        QCOMPARE(m_failures, QStringList({"The Applications folder could not be found."}));
        // failureInformativeText puts a fixed sentence before the detail, with a blank line
        // between them.
        QCOMPARE(ApplicationMover::failureInformativeText(m_failures.first()),
                 QStringLiteral("You can keep using Tuckery here, or move it to Applications in Finder.\n\n"
                                "The Applications folder could not be found."));
    }

    void relaunchFailureKeepsBothCopies()
    {
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));
        // The launcher records the start but answers with this message as its failure.
        m_launcher.failure = QStringLiteral("“tuckery” couldn’t be started: No such file or directory.");
        m_choice = {true, false};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        // The launcher's message is shown as it is; the installed copy stays, and the original is
        // neither trashed nor the app terminated.
        QCOMPARE(m_failures, QStringList({*m_launcher.failure}));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app/bin/tuckery"))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Downloads/Tuckery.app/bin/tuckery"))));
        QVERIFY(m_trashed.isEmpty());
        QCOMPARE(m_terminated, 0);
    }

    void startsTheMovedCopyDirectly()
    {
        auto env = environment(makeBundle(QStringLiteral("Downloads")));
        // The standard launcher actually runs the installed script, which writes its started file
        // beside itself.
        env.launcher = &Launcher::standard();
        m_choice = {true, false};
        QVERIFY(ApplicationMover::offerMoveIfNeeded(env));
        // The installed executable ran from its new place, with no arguments.
        QTRY_COMPARE(readFile(path(QStringLiteral("Applications/Tuckery.app/bin/started"))), QByteArray("0"));
        // No started file beside the original shows that only the installed copy ran.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Downloads/Tuckery.app/bin/started"))));
    }
};

QTEST_MAIN(ApplicationMoverTest)
#include "tst_ApplicationMover.moc"
