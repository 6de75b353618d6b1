// Renders every settings tab and every page of the quick tour in both appearances to PNG
// files (build/gallery/, or the folder named by TUCKERY_GALLERY_DIR), on the real model with a
// lived-in library, and checks that each rendering is painted in its appearance.
#include "SettingsTesting.h"

#include "settings/OnboardingView.h"
#include "settings/OwnerUsageView.h"
#include "settings/ShortcutSettings.h"
#include "theme/Screenshot.h"
#include "theme/Theme.h"

#include "Gallery.h"
#include "LoopbackHttpServer.h"

#include <QScrollArea>

namespace {
// Four links, each tagged "reading" and titled "Saved page 1" to "Saved page 4" in insertion
// order.
Library livedInLibrary()
{
    Library library;
    const QStringList sites{"https://www.nytimes.example/2024/climate", "https://dev.to/qt/layouts",
                            "https://recipes.example.org/bread", "https://news.example.com/today"};
    for (int i = 0; i < sites.size(); ++i)
        library.insert({ModelFixture::link(sites[i], QStringLiteral("Saved page %1").arg(i + 1), {"reading"})});
    return library;
}
} // namespace

class SettingsGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void settingsTabs_data();
    void settingsTabs();
    void tourPages_data();
    void tourPages();

private:
    QString m_dir;
};

// Sets the black appearance application-wide, and creates the output folder returned by
// galleryDir, which must succeed before any rendering.
void SettingsGallery::initTestCase()
{
    Theme::setApplicationAppearance(AppAppearance::black);
    m_dir = galleryDir();
    QVERIFY(QDir().mkpath(m_dir));
}

// One row per tab and appearance, named like its output file: "settings-", then the lower-cased
// tab title, a hyphen and the appearance's raw value.
void SettingsGallery::settingsTabs_data()
{
    QTest::addColumn<SettingsView::Tab>("tab");
    QTest::addColumn<AppAppearance>("appearance");
    for (SettingsView::Tab tab : SettingsView::allTabs()) {
        for (AppAppearance appearance : AppAppearance::allCases()) {
            const QString name = QStringLiteral("settings-") + SettingsView::tabTitle(tab).toLower() + u'-'
                                 + appearance.rawValue();
            QTest::newRow(qPrintable(name)) << tab << appearance;
        }
    }
}

void SettingsGallery::settingsTabs()
{
    QFETCH(SettingsView::Tab, tab);
    QFETCH(AppAppearance, appearance);

    // The owner sees a loaded report; the usage service answers from this machine.
    LoopbackHttpServer server;
    // The loopback server answers only the usage report route, with a fixed JSON body of four
    // rows.
    QVERIFY(server.listen());
    server.route("/api/usage/report",
                 LoopbackHttpServer::Response::text(
                     R"({"days":30,"rows":[{"day":"2026-01-01","event":"app_opened","count":41},)"
                     R"({"day":"2026-01-01","event":"links_saved","count":128},)"
                     R"({"day":"2026-01-02","event":"clipboard_saved","count":9},)"
                     R"({"day":"2026-01-02","event":"links_archived","count":17}]})",
                     "application/json"));

    ModelFixture fixture;
    fixture.saveLibrary(livedInLibrary());
    fixture.defaults->setString(QStringLiteral("appAppearance"), appearance.rawValue());
    fixture.defaults->setData(QStringLiteral("tabCleanupDomains"), R"(["news.example.com","social.example"])");
    fixture.defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
    fixture.defaults->setBool(QStringLiteral("clipboardEnabled"), true);
    // The current and owner identities match, and the report's base address points at the loopback
    // server, so the usage block can load the report served above.
    startWith(fixture, [&](AppEnvironment& environment) {
        environment.bundle.infoProperties = {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "57"}};
        environment.ownerReport.currentIdentity = QStringLiteral("owner@tuckery.example");
        environment.ownerReport.ownerIdentity = QStringLiteral("owner@tuckery.example");
        environment.ownerReport.credential = QStringLiteral("owner-credential");
        environment.ownerReport.baseAddress = server.url(QStringLiteral("/"));
    });
    AppModel& model = *fixture.model;
    // One row with a clash, as after a refused recording.
    model.configureShortcut(CaptureActions::defaultShortcut(CaptureAction::search), CaptureAction::duplicates);

    // The QScopedPointer deletes the view at the end of the row; the empty callback is passed as
    // the view's second argument.
    auto* view = new SettingsView(model, [] {});
    QScopedPointer<QWidget> owner(view);
    view->select(tab);
    QTRY_VERIFY(!view->findChild<SlidingPages*>()->isSliding());
    // Only the general tab holds the usage block, which is loaded here before rendering, with a
    // wait until its report arrives.
    if (tab == SettingsView::Tab::general) {
        auto* block = view->tabPage()->findChild<OwnerUsageView*>();
        block->load();
        QTRY_VERIFY(block->report().has_value());
    }
    // Tall enough to show the whole page, as scrolling through it would.
    auto* content = view->findChild<QScrollArea*>()->widget();
    // The view is first shown at 750 by 680 so the layout can be activated.
    view->resize(750, 680);
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->show();
    content->layout()->activate();
    // The height then grows to heightForWidth(750) when that is positive, or to the size hint
    // otherwise, and never drops below 680. For example, content needing 900 px gives a 750 by 900
    // rendering.
    view->resize(750, qMax(680, content->heightForWidth(750) > 0 ? content->heightForWidth(750)
                                                                 : content->sizeHint().height()));
    const QString name = QStringLiteral("settings-") + SettingsView::tabTitle(tab).toLower() + u'-' + appearance.rawValue();
    QVERIFY(Screenshot::save(view, appearance, m_dir + u'/' + name + QStringLiteral(".png")));
    const QImage image = Screenshot::render(view, appearance, 1.0);
    // Pixel (8, 8) must be paper in the row's appearance, even though the application appearance
    // is black. This shows the rendering follows its own appearance.
    QCOMPARE(image.pixelColor(8, 8).rgb(), Palette::color(PaletteColor::paper, appearance).rgb());
}

void SettingsGallery::tourPages_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<AppAppearance>("appearance");
    // One row per tour page and appearance, named "tour-", then the 1-based page number, a hyphen
    // and the raw appearance value.
    for (int step = 0; step < OnboardingView::totalSteps; ++step) {
        for (AppAppearance appearance : AppAppearance::allCases())
            QTest::newRow(qPrintable(QStringLiteral("tour-%1-%2").arg(step + 1).arg(appearance.rawValue())))
                << step << appearance;
    }
}

void SettingsGallery::tourPages()
{
    QFETCH(int, step);
    QFETCH(AppAppearance, appearance);
    ModelFixture fixture;
    fixture.defaults->setString(QStringLiteral("appAppearance"), appearance.rawValue());
    AppModel& model = fixture.start();
    OnboardingView view(model);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // goForward advances without clicks, then the wait below lets the last slide finish.
    for (int i = 0; i < step; ++i)
        view.goForward();
    QTRY_VERIFY(!view.findChild<SlidingPages*>()->isSliding());
    const QString name = QStringLiteral("tour-%1-%2").arg(step + 1).arg(appearance.rawValue());
    QVERIFY(Screenshot::save(&view, appearance, m_dir + u'/' + name + QStringLiteral(".png")));
    const QImage image = Screenshot::render(&view, appearance, 1.0);
    // At scale 1.0 the image matches the fixed 590 by 540 sheet, and pixel (4, 200) near the left
    // edge is paper in the row's appearance.
    QCOMPARE(image.size(), QSize(590, 540));
    QCOMPARE(image.pixelColor(4, 200).rgb(), Palette::color(PaletteColor::paper, appearance).rgb());
}

QTEST_MAIN(SettingsGallery)
#include "tst_SettingsGallery.moc"
