/*
 * Checks AppUpdater against ScriptedUpdater, an update framework whose answers each case sets, and
 * against the framework the system provides when no factory is given. The cases cover the gate
 * that decides from a bundle's identifier and Info.json flag whether a framework is made at all.
 * They also follow how AppUpdater mirrors the framework's canCheck and automatic flags through its
 * signals, and how it calls the activate and log hooks. A framework that fails to start or cannot
 * check disables the menu item and drops checks.
 */
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "system/AppUpdater.h"

namespace {
// An update framework whose answers the test sets.
class ScriptedUpdater : public Updater {
public:
    // The overrides read canCheck and automatic back; when startError is set, startUpdater fails
    // with that message; checks counts calls to checkForUpdates.
    bool canCheck = true;
    bool automatic = true;
    std::optional<QString> startError;
    int checks = 0;
    Status<ErrorMessage> startUpdater() override
    {
        if (startError)
            return ErrorMessage{*startError};
        return {};
    }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        automatic = on;
        // Emits the change, so AppUpdater's mirrored value can follow the framework.
        Q_EMIT automaticallyChecksForUpdatesChanged(on);
    }
    void checkForUpdates() override { ++checks; }
    // Changes canCheck from the test side and announces it through the interface's signal.
    void setCanCheck(bool on)
    {
        canCheck = on;
        Q_EMIT canCheckForUpdatesChanged(on);
    }
};

BundleInfo release()
{
    BundleInfo bundle;
    // A bundle that passes the gate: the release identifier plus the flag as a real boolean true.
    bundle.identifier = BundleInfo::releaseBundleIdentifier();
    bundle.infoProperties.insert(QStringLiteral("TuckeryUpdatesEnabled"), true);
    return bundle;
}
} // namespace

class AppUpdaterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gate_data()
    {
        QTest::addColumn<QVariant>("identifier");
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<bool>("enabled");
        const QVariant releaseId = BundleInfo::releaseBundleIdentifier();
        // Only the release identifier with a boolean true enables updates; the text true, the
        // number 1, a missing flag, another identifier and a missing identifier all disable them.
        QTest::newRow("release") << releaseId << QVariant(true) << true;
        QTest::newRow("flag false") << releaseId << QVariant(false) << false;
        QTest::newRow("flag as text") << releaseId << QVariant(QStringLiteral("true")) << false;
        QTest::newRow("flag as number") << releaseId << QVariant(1) << false;
        QTest::newRow("flag missing") << releaseId << QVariant() << false;
        QTest::newRow("other identifier") << QVariant(QStringLiteral("app.tuckery.Tuckery.debug")) << QVariant(true) << false;
        QTest::newRow("no identifier") << QVariant() << QVariant(true) << false;
    }

    void gate()
    {
        QFETCH(QVariant, identifier);
        QFETCH(QVariant, flag);
        QFETCH(bool, enabled);
        BundleInfo bundle;
        // An invalid QVariant leaves the identifier or the flag out of the bundle entirely.
        if (identifier.isValid())
            bundle.identifier = identifier.toString();
        if (flag.isValid())
            bundle.infoProperties.insert(QStringLiteral("TuckeryUpdatesEnabled"), flag);
        QCOMPARE(AppUpdater::updatesEnabled(bundle), enabled);

        int made = 0;
        // The factory counts its calls: it must run once for an enabled bundle and not at all
        // otherwise.
        AppUpdater updater(bundle, [&] { ++made; return std::make_unique<ScriptedUpdater>(); });
        QCOMPARE(made, enabled ? 1 : 0);
        QCOMPARE(updater.controller() != nullptr, enabled);
        if (!enabled) {
            QCOMPARE(updater.unavailableReason(), QStringLiteral("Updates are available in the installed release of Tuckery."));
            QVERIFY(!updater.validateMenuItem());
            // Has to be harmless when there is no controller.
            updater.start(); // nothing to start
        }
    }

    void bundleFromItsFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Tuckery.app/bin")));
        QFile info(dir.filePath(QStringLiteral("Tuckery.app/Info.json")));
        QVERIFY(info.open(QIODevice::WriteOnly));
        // Info.json sits at the bundle root, one folder above bin, with the release identifier and
        // the flag.
        info.write(R"({"CFBundleIdentifier":"app.tuckery.Tuckery","TuckeryUpdatesEnabled":true})");
        info.close();
        // The executable is bin/tuckery inside Tuckery.app, so the bundle location is the .app
        // folder and the executable path is relative to it.
        const BundleInfo bundle = BundleInfo::forExecutable(dir.filePath(QStringLiteral("Tuckery.app/bin/tuckery")));
        QCOMPARE(bundle.location, dir.filePath(QStringLiteral("Tuckery.app")));
        QCOMPARE(bundle.executableRelativePath(), QStringLiteral("bin/tuckery"));
        QVERIFY(AppUpdater::updatesEnabled(bundle));
        // A build folder is no bundle.
        const BundleInfo loose = BundleInfo::forExecutable(dir.filePath(QStringLiteral("tuckery")));
        // With no Info.json above it the bundle has no identifier, and the gate turns it down.
        QVERIFY(!loose.identifier);
        QVERIFY(!AppUpdater::updatesEnabled(loose));
    }

    void mirrorsTheFrameworkAndChecks()
    {
        ScriptedUpdater* framework = nullptr;
        // The factory keeps a raw pointer to the framework it hands over, so the test can script
        // the framework while AppUpdater owns it.
        AppUpdater updater(release(), [&] {
            auto made = std::make_unique<ScriptedUpdater>();
            framework = made.get();
            return made;
        });
        int activations = 0;
        updater.activate = [&] { ++activations; };
        QStringList logged;
        updater.log = [&](const QString& line) { logged << line; };

        // The current values at once.
        QVERIFY(updater.canCheckForUpdates());
        QVERIFY(updater.automaticallyChecksForUpdates());
        QVERIFY(!updater.unavailableReason());
        // A successful start logs nothing.
        updater.start();
        QVERIFY(logged.isEmpty());
        QVERIFY(updater.validateMenuItem());

        // One check reaches the framework once and calls the activate hook once.
        updater.checkForUpdates();
        QCOMPARE(framework->checks, 1);
        QCOMPARE(activations, 1);

        // The toggle writes the framework's flag; the mirror follows.
        QSignalSpy automatic(&updater, &AppUpdater::automaticallyChecksForUpdatesChanged);
        updater.controller()->setAutomaticallyChecksForUpdates(false);
        // AppUpdater re-emits the framework's one change exactly once.
        QCOMPARE(automatic.count(), 1);
        QVERIFY(!updater.automaticallyChecksForUpdates());

        // While the framework cannot check: nothing, not even activation.
        framework->setCanCheck(false);
        QVERIFY(!updater.validateMenuItem());
        updater.checkForUpdates();
        // Both counts stay at 1: the check was dropped before it reached the framework or the
        // hook.
        QCOMPARE(framework->checks, 1);
        QCOMPARE(activations, 1);
    }

    void startFailure()
    {
        AppUpdater updater(release(), [] {
            auto made = std::make_unique<ScriptedUpdater>();
            made->startError = QStringLiteral("The feed address is missing.");
            return made;
        });
        QStringList logged;
        updater.log = [&](const QString& line) { logged << line; };
        updater.activate = [] {};
        QSignalSpy reason(&updater, &AppUpdater::unavailableReasonChanged);
        updater.start();
        // The reason changes once, from none to the start-failure text.
        QCOMPARE(reason.count(), 1);
        // The framework's own message goes only to the log, while the reason shown is a fixed
        // text.
        QCOMPARE(updater.unavailableReason(), QStringLiteral("Updates couldn’t start. Reopen Tuckery to try again."));
        QCOMPARE(logged, QStringList({"Tuckery updater failed to start: The feed address is missing."}));
        QVERIFY(!updater.validateMenuItem());
        updater.checkForUpdates();
        // The controller still exists after a failed start, but checks do not reach it.
        QCOMPARE(static_cast<ScriptedUpdater*>(updater.controller())->checks, 0);
    }

    // The updater of this system has nothing to check against: it says so, so "Check for
    // Updates…" stays disabled instead of doing nothing.
    void inertUpdaterSaysItCannotCheck()
    {
        // Without a factory AppUpdater uses the system's framework, which reports from the start
        // that it cannot check.
        AppUpdater updater(release());
        int activations = 0;
        updater.activate = [&] { ++activations; };
        QSignalSpy canCheck(&updater, &AppUpdater::canCheckForUpdatesChanged);
        QVERIFY(!updater.canCheckForUpdates());
        updater.start();
        QVERIFY(!updater.unavailableReason());
        QVERIFY(!updater.canCheckForUpdates());
        QVERIFY(!updater.validateMenuItem());
        // canCheck never changes here, so no signal fires, and start leaves no reason either.
        QCOMPARE(canCheck.count(), 0);
        updater.checkForUpdates();
        QCOMPARE(activations, 0);

        // The automatic-check toggle still keeps its flag.
        updater.controller()->setAutomaticallyChecksForUpdates(true);
        QVERIFY(updater.automaticallyChecksForUpdates());
    }
};

QTEST_MAIN(AppUpdaterTest)
#include "tst_AppUpdater.moc"
