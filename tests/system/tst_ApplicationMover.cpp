#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include "UserDefaults.h"
#include "system/ApplicationMover.h"

namespace {

class RecordingLauncher : public Launcher {
public:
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
    return QDir(folder).entryList({QStringLiteral(".Tuckery-*")}, QDir::AllEntries | QDir::Hidden);
}

} // namespace

class ApplicationMoverTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    UserDefaults m_defaults;
    RecordingLauncher m_launcher;
    QStringList m_trashed;
    QStringList m_failures;
    int m_terminated = 0;
    ApplicationMover::Choice m_choice;

    QString path(const QString& relative) const { return m_root.filePath(relative); }

    // A release bundle in `folder`: an executable that notes where it was started from, its
    // information properties and a relative link.
    BundleInfo makeBundle(const QString& folder, bool release = true)
    {
        const QString bundle = path(folder + QStringLiteral("/Tuckery.app"));
        QDir().mkpath(bundle + QStringLiteral("/bin"));
        writeFile(bundle + QStringLiteral("/bin/tuckery"),
                  "#!/bin/sh\nprintf '%s' \"$#\" > \"$(dirname \"$0\")/started\"\n", true);
        writeFile(bundle + QStringLiteral("/Info.json"),
                  release ? R"({"CFBundleIdentifier":"app.tuckery.Tuckery","TuckeryUpdatesEnabled":true})"
                          : R"({"CFBundleIdentifier":"app.tuckery.Tuckery"})");
        QFile::link(QStringLiteral("bin/tuckery"), bundle + QStringLiteral("/current"));
        return BundleInfo::forExecutable(bundle + QStringLiteral("/bin/tuckery"));
    }

    ApplicationMover::Environment environment(const BundleInfo& bundle)
    {
        ApplicationMover::Environment env;
        env.bundle = bundle;
        env.defaults = &m_defaults;
        env.folders = {path(QStringLiteral("Applications")), path(QStringLiteral("home/Applications")), QString()};
        env.launcher = &m_launcher;
        env.ask = [this] { return m_choice; };
        env.presentFailure = [this](const QString& detail) { m_failures << detail; };
        env.moveToTrash = [this](const QString& p) { m_trashed << p; return true; };
        env.activate = [] {};
        env.terminate = [this] { ++m_terminated; };
        return env;
    }

private Q_SLOTS:
    void init()
    {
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

    void whenTheOfferIsDue_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("release");
        QTest::addColumn<bool>("offered");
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
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        QVERIFY(!m_defaults.contains(QString::fromLatin1(ApplicationMover::declinedKey)));
        QVERIFY(ApplicationMover::shouldOfferMove(env));

        m_choice = {false, true};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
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

        const QString installed = QFileInfo(path(QStringLiteral("Applications/Tuckery.app"))).canonicalFilePath();
        QCOMPARE(m_launcher.starts.size(), 1);
        QCOMPARE(m_launcher.starts.first().first, installed + QStringLiteral("/bin/tuckery"));
        QCOMPARE(m_launcher.starts.first().second, QStringList());
        QCOMPARE(m_trashed, QStringList({QFileInfo(path(QStringLiteral("Downloads/Tuckery.app"))).canonicalFilePath()}));
        QCOMPARE(m_terminated, 1);
        QVERIFY(!m_defaults.contains(QString::fromLatin1(ApplicationMover::declinedKey)));
        QVERIFY(m_failures.isEmpty());

        // The whole bundle, with its executable bit and its link as a link.
        QVERIFY(QFileInfo(installed + QStringLiteral("/bin/tuckery")).isExecutable());
        QCOMPARE(QFileInfo(installed + QStringLiteral("/current")).symLinkTarget(), installed + QStringLiteral("/bin/tuckery"));
        QCOMPARE(readFile(installed + QStringLiteral("/Info.json")),
                 readFile(path(QStringLiteral("Downloads/Tuckery.app/Info.json"))));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
    }

    void replacesAnOlderCopy()
    {
        QDir().mkpath(path(QStringLiteral("Applications/Tuckery.app/old")));
        writeFile(path(QStringLiteral("Applications/Tuckery.app/old/file")), "old");
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));
        const Result<QString> installed = ApplicationMover::install(
            QFileInfo(path(QStringLiteral("Downloads/Tuckery.app"))).canonicalFilePath(), env);
        QVERIFY2(installed.ok(), qPrintable(installed.ok() ? QString() : installed.error().message));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app/old"))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app/bin/tuckery"))));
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
        QCOMPARE(readFile(path(QStringLiteral("Applications/Tuckery.app/keep"))), QByteArray("mine"));
        QCOMPARE(leftovers(path(QStringLiteral("Applications"))), QStringList());
        QVERIFY(m_launcher.starts.isEmpty());
        QVERIFY(m_trashed.isEmpty());
        QCOMPARE(m_terminated, 0);
    }

    void missingApplicationsFolder()
    {
        auto env = environment(makeBundle(QStringLiteral("Downloads")));
        env.folders.local = path(QStringLiteral("NoSuchFolder"));
        m_choice = {true, false};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        QCOMPARE(m_failures, QStringList({"The Applications folder could not be found."}));
        QCOMPARE(ApplicationMover::failureInformativeText(m_failures.first()),
                 QStringLiteral("You can keep using Tuckery here, or move it to Applications in Finder.\n\n"
                                "The Applications folder could not be found."));
    }

    void relaunchFailureKeepsBothCopies()
    {
        const auto env = environment(makeBundle(QStringLiteral("Downloads")));
        m_launcher.failure = QStringLiteral("“tuckery” couldn’t be started: No such file or directory.");
        m_choice = {true, false};
        QVERIFY(!ApplicationMover::offerMoveIfNeeded(env));
        QCOMPARE(m_failures, QStringList({*m_launcher.failure}));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Applications/Tuckery.app/bin/tuckery"))));
        QVERIFY(QFileInfo::exists(path(QStringLiteral("Downloads/Tuckery.app/bin/tuckery"))));
        QVERIFY(m_trashed.isEmpty());
        QCOMPARE(m_terminated, 0);
    }

    void startsTheMovedCopyDirectly()
    {
        auto env = environment(makeBundle(QStringLiteral("Downloads")));
        env.launcher = &Launcher::standard();
        m_choice = {true, false};
        QVERIFY(ApplicationMover::offerMoveIfNeeded(env));
        // The installed executable ran from its new place, with no arguments.
        QTRY_COMPARE(readFile(path(QStringLiteral("Applications/Tuckery.app/bin/started"))), QByteArray("0"));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("Downloads/Tuckery.app/bin/started"))));
    }
};

QTEST_MAIN(ApplicationMoverTest)
#include "tst_ApplicationMover.moc"
