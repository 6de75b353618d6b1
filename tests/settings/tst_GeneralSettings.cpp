// The General tab's blocks: app updates against a scripted update framework, and the owner's
// usage report against a real HTTP peer on the loopback address.
#include "SettingsTesting.h"

#include "settings/AppUpdateSettingsView.h"
#include "settings/OwnerUsageView.h"
#include "system/AppUpdater.h"

#include "LoopbackHttpServer.h"

#include <QCheckBox>

namespace {

// An update framework whose answers the test sets; it republishes its automatic flag only
// when told to.
class ScriptedUpdater : public Updater {
public:
    bool canCheck = true;
    bool automatic = false;
    bool republishes = true;
    int checks = 0;
    Status<ErrorMessage> startUpdater() override { return {}; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        automatic = on;
        if (republishes)
            Q_EMIT automaticallyChecksForUpdatesChanged(on);
    }
    void checkForUpdates() override { ++checks; }
    void publish()
    {
        Q_EMIT canCheckForUpdatesChanged(canCheck);
        Q_EMIT automaticallyChecksForUpdatesChanged(automatic);
    }
};

BundleInfo releaseBundle()
{
    BundleInfo bundle;
    bundle.identifier = BundleInfo::releaseBundleIdentifier();
    bundle.infoProperties = {{"TuckeryUpdatesEnabled", true},
                             {"CFBundleShortVersionString", "1.4"},
                             {"CFBundleVersion", "57"}};
    return bundle;
}

struct UpdateBlock {
    explicit UpdateBlock(const BundleInfo& bundle = releaseBundle())
        : updater(bundle, [this] {
              auto made = std::make_unique<ScriptedUpdater>();
              framework = made.get();
              return made;
          })
    {
        updater.activate = [this] { ++activations; };
        view = new AppUpdateSettingsView(updater, bundle, &host);
        check = view->findChild<QAbstractButton*>(QStringLiteral("checkForUpdatesButton"));
        automatic = view->findChild<QCheckBox*>(QStringLiteral("automaticUpdatesCheckBox"));
        explanation = view->findChild<QLabel*>(QStringLiteral("updateExplanationLabel"));
    }

    QWidget host;
    ScriptedUpdater* framework = nullptr;
    AppUpdater updater;
    AppUpdateSettingsView* view = nullptr;
    QAbstractButton* check = nullptr;
    QCheckBox* automatic = nullptr;
    QLabel* explanation = nullptr;
    int activations = 0;
};

const QByteArray kReportPath = "/api/usage/report";

struct OwnerBlock {
    explicit OwnerBlock(const QString& identity = QStringLiteral("Owner@Example.com"))
    {
        server.listen();
        OwnerReportSource::Configuration configuration;
        configuration.currentIdentity = identity;
        configuration.ownerIdentity = QStringLiteral("owner@example.com");
        configuration.credential = QStringLiteral("owner-credential");
        configuration.baseAddress = server.url(QStringLiteral("/"));
        source = std::make_unique<OwnerReportSource>(configuration);
        auto* layout = new QVBoxLayout(&host);
        view = new OwnerUsageView(*source);
        layout->addWidget(view);
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.show();
        button = view->findChild<QAbstractButton*>(QStringLiteral("loadOwnerReportButton"));
    }

    void answer(int status, const QByteArray& body)
    {
        server.route(kReportPath, LoopbackHttpServer::Response::text(body, "application/json", status));
    }

    // The total shown for each event, in order.
    QStringList totals() const
    {
        QStringList shown;
        for (UsageEvent event : UsageEvents::allCases()) {
            QWidget* row = view->findChild<QWidget*>(UsageEvents::rawValue(event));
            shown.append(row->findChild<QWidget*>(QStringLiteral("ownerReportTotal"))->accessibleName());
        }
        return shown;
    }
    bool reportShown() const
    {
        return view->findChild<QWidget*>(QStringLiteral("ownerReportBlock"))->isVisibleTo(&host);
    }
    std::optional<QString> messageShown() const
    {
        auto* label = view->findChild<QLabel*>(QStringLiteral("ownerReportMessageLabel"));
        return label->isVisibleTo(&host) ? std::optional(label->text()) : std::nullopt;
    }

    LoopbackHttpServer server;
    std::unique_ptr<OwnerReportSource> source;
    QWidget host;
    OwnerUsageView* view = nullptr;
    QAbstractButton* button = nullptr;
};

} // namespace

class GeneralSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionText_data();
    void versionText();
    void updateBlockFollowsTheUpdater();
    void automaticSwitchShowsOnlyWhatTheUpdaterPublishes();
    void developmentBuildExplainsWhy();
    void ownerLoadsTheReport();
    void serverErrorShowsItsMessage();
    void otherIdentitiesSeeNothing();
    void identityChangeClearsTheReport();
    void settingsScreenHostsBothBlocks();
};

void GeneralSettingsTest::versionText_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QString>("text");
    QTest::newRow("a release shows its build in brackets")
        << QVariantMap{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "57"}} << "1.4 (57)";
    QTest::newRow("a build without a short version") << QVariantMap{{"CFBundleVersion", "57"}} << "development (57)";
    QTest::newRow("neither") << QVariantMap{} << "development";
    QTest::newRow("a build number that is not text is left out")
        << QVariantMap{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", 57}} << "1.4";
}

void GeneralSettingsTest::versionText()
{
    QFETCH(QVariantMap, properties);
    QFETCH(QString, text);
    BundleInfo bundle;
    bundle.infoProperties = properties;
    QCOMPARE(AppUpdateSettingsView::versionText(bundle), text);
}

void GeneralSettingsTest::updateBlockFollowsTheUpdater()
{
    UpdateBlock block;
    QVERIFY(visibleTexts(block.view).contains(QStringLiteral("APP UPDATES")));
    QCOMPARE(block.view->findChild<QLabel*>(QStringLiteral("updateVersionLabel"))->text(),
             QStringLiteral("Tuckery 1.4 (57)"));
    QCOMPARE(block.check->text(), QStringLiteral("Check for Updates…"));
    QCOMPARE(block.automatic->text(), QStringLiteral("Automatically check for updates"));
    QCOMPARE(block.explanation->text(), AppUpdateSettingsView::standardExplanation());
    QVERIFY(block.check->isEnabled());
    QVERIFY(block.automatic->isEnabled());

    block.check->click();
    QCOMPARE(block.framework->checks, 1);
    QCOMPARE(block.activations, 1);

    // No check possible now, and no reason: the button is off, the switch stays usable.
    block.framework->canCheck = false;
    block.framework->publish();
    QVERIFY(!block.check->isEnabled());
    QVERIFY(block.automatic->isEnabled());
    QCOMPARE(block.explanation->text(), AppUpdateSettingsView::standardExplanation());
}

void GeneralSettingsTest::automaticSwitchShowsOnlyWhatTheUpdaterPublishes()
{
    UpdateBlock block;
    QVERIFY(!block.automatic->isChecked());
    block.automatic->click();
    QVERIFY(block.framework->automatic);
    QVERIFY(block.automatic->isChecked());

    block.framework->republishes = false;
    block.automatic->click();
    QVERIFY(!block.framework->automatic); // written …
    QVERIFY(block.automatic->isChecked()); // … but shown only once republished
    block.framework->publish();
    QVERIFY(!block.automatic->isChecked());
}

void GeneralSettingsTest::developmentBuildExplainsWhy()
{
    BundleInfo development; // another bundle identifier
    UpdateBlock block(development);
    QVERIFY(!block.framework);
    QCOMPARE(block.explanation->text(), QStringLiteral("Updates are available in the installed release of Tuckery."));
    QVERIFY(!block.check->isEnabled());
    QVERIFY(!block.automatic->isEnabled());
    QVERIFY(!block.automatic->isChecked());
    block.automatic->click(); // disabled: nothing happens
    QVERIFY(!block.automatic->isChecked());
    QCOMPARE(block.view->findChild<QLabel*>(QStringLiteral("updateVersionLabel"))->text(),
             QStringLiteral("Tuckery development"));
}

void GeneralSettingsTest::ownerLoadsTheReport()
{
    OwnerBlock block;
    QVERIFY(block.view->isVisibleTo(&block.host));
    QCOMPARE(block.button->text(), QStringLiteral("Load owner report · last 30 days"));
    QVERIFY(!block.reportShown());
    block.answer(200, R"({"days":30,"rows":[)"
                      R"({"day":"2026-01-01","event":"links_saved","count":3},)"
                      R"({"day":"2026-01-02","event":"links_saved","count":4},)"
                      R"({"day":"2026-01-02","event":"app_opened","count":12},)"
                      R"({"day":"2026-01-02","event":"Links_Saved","count":100},)"
                      R"({"day":"2026-01-02","event":"mystery","count":9}]})");
    block.button->click();
    QCOMPARE(block.button->text(), QStringLiteral("Loading…"));
    QVERIFY(!block.button->isEnabled());
    QTRY_VERIFY(!block.view->isLoading());
    QCOMPARE(block.button->text(), QStringLiteral("Load owner report · last 30 days"));
    QVERIFY(block.button->isEnabled());
    QVERIFY(block.reportShown());
    QVERIFY(!block.messageShown());
    QVERIFY(visibleTexts(block.view).contains(QStringLiteral("Anonymous activity · last 30 days (UTC)")));
    QCOMPARE(block.totals(), (QStringList{"12", "7", "0", "0", "0", "0", "0", "0", "0"}));
    QVERIFY(visibleTexts(block.view).contains(QStringLiteral("Links Saved")));
    QVERIFY(visibleTexts(block.view).contains(OwnerUsageView::footnote()));

    const auto requests = block.server.requestsFor(kReportPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].header("Authorization"), QByteArray("Bearer owner-credential"));
    QCOMPARE(requests[0].header("Accept"), QByteArray("application/json"));

    // A shorter period shows its own length; the report stays while the next one loads.
    block.answer(200, R"({"days":7,"rows":[]})");
    block.button->click();
    QVERIFY(block.reportShown());
    QTRY_VERIFY(!block.view->isLoading());
    QVERIFY(visibleTexts(block.view).contains(QStringLiteral("Anonymous activity · last 7 days (UTC)")));
    QCOMPARE(block.totals(), QStringList(9, QStringLiteral("0")));
}

void GeneralSettingsTest::serverErrorShowsItsMessage()
{
    OwnerBlock block;
    block.answer(200, R"({"days":30,"rows":[{"day":"2026-01-01","event":"links_saved","count":3}]})");
    block.button->click();
    QTRY_VERIFY(block.reportShown());

    block.answer(500, R"({"error":"The <b>report</b> is being rebuilt."})");
    block.button->click();
    QTRY_VERIFY(!block.view->isLoading());
    QVERIFY(!block.reportShown()); // the old totals go
    QCOMPARE(block.messageShown(), std::optional<QString>("The <b>report</b> is being rebuilt."));
    auto* label = block.view->findChild<QLabel*>(QStringLiteral("ownerReportMessageLabel"));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(block.button->isEnabled());

    block.answer(503, "");
    block.button->click();
    QTRY_VERIFY(!block.view->isLoading());
    QCOMPARE(block.messageShown(), std::optional(OwnerReportSource::unavailableMessage()));
}

void GeneralSettingsTest::otherIdentitiesSeeNothing()
{
    OwnerBlock block(QStringLiteral("someone@example.com"));
    QVERIFY(!block.view->isVisibleTo(&block.host)); // not even the button
    block.source->setCurrentIdentity(std::nullopt);
    QVERIFY(!block.view->isVisibleTo(&block.host));
    QCOMPARE(block.server.requests().size(), 0);

    // Becoming the owner shows the block.
    block.source->setCurrentIdentity(QStringLiteral("owner@example.com"));
    QVERIFY(block.view->isVisibleTo(&block.host));
}

void GeneralSettingsTest::identityChangeClearsTheReport()
{
    OwnerBlock block;
    block.answer(200, R"({"days":30,"rows":[]})");
    block.button->click();
    QTRY_VERIFY(block.reportShown());
    block.source->setCurrentIdentity(QStringLiteral("OWNER@example.com")); // still the owner
    QVERIFY(block.view->isVisibleTo(&block.host));
    QVERIFY(!block.reportShown());
    QVERIFY(!block.view->report());

    block.source->setCurrentIdentity(QStringLiteral("someone@example.com"));
    QVERIFY(!block.view->isVisibleTo(&block.host));
}

void GeneralSettingsTest::settingsScreenHostsBothBlocks()
{
    LoopbackHttpServer server;
    QVERIFY(server.listen());
    server.route(kReportPath, LoopbackHttpServer::Response::text(R"({"days":30,"rows":[]})", "application/json"));
    ModelFixture fixture;
    startWith(fixture, [&](AppEnvironment& environment) {
        environment.ownerReport.currentIdentity = QStringLiteral("owner@example.com");
        environment.ownerReport.ownerIdentity = QStringLiteral("owner@example.com");
        environment.ownerReport.credential = QStringLiteral("owner-credential");
        environment.ownerReport.baseAddress = server.url(QStringLiteral("/"));
    });
    SettingsScreen screen(*fixture.model);

    auto* update = screen.inTab<AppUpdateSettingsView>(QStringLiteral("appUpdateSettings"));
    QVERIFY(update);
    QCOMPARE(update->findChild<QLabel*>(QStringLiteral("updateExplanationLabel"))->text(),
             QStringLiteral("Updates are available in the installed release of Tuckery."));
    auto* owner = screen.inTab<OwnerUsageView>(QStringLiteral("ownerUsageView"));
    QVERIFY(owner);
    QVERIFY(owner->isVisibleTo(screen.view));
    owner->findChild<QAbstractButton*>(QStringLiteral("loadOwnerReportButton"))->click();
    QTRY_VERIFY(owner->report().has_value());
    QCOMPARE(server.requestsFor(kReportPath).size(), 1);

    // Leaving the tab discards the report: the block starts idle when shown again.
    screen.open(SettingsView::Tab::capture);
    screen.open(SettingsView::Tab::general);
    owner = screen.inTab<OwnerUsageView>(QStringLiteral("ownerUsageView"));
    QVERIFY(!owner->report());

    // Without an owner identity the model's source hides the block.
    ModelFixture plain;
    SettingsScreen plainScreen(plain.start());
    QVERIFY(!plainScreen.inTab<OwnerUsageView>(QStringLiteral("ownerUsageView"))->isVisibleTo(plainScreen.view));
}

QTEST_MAIN(GeneralSettingsTest)
#include "tst_GeneralSettings.moc"
