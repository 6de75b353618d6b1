// The Capture tab: the three switches, the sample clipboard offer, the way to the Automation
// settings, and the website cleanup card from its settings to a cleanup run through the
// stand-in script host.
#include "SettingsTesting.h"

#include "settings/CaptureSettings.h"
#include "theme/ErrorLine.h"
#include "settings/WebsiteCleanupCard.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using Tab = SettingsView::Tab;

namespace {
const QString kSafari = QStringLiteral("com.apple.Safari");

// A workspace that counts the requests to open the Automation settings.
class RecordingWorkspace : public DesktopWorkspace {
public:
    using DesktopWorkspace::DesktopWorkspace;
    bool openAutomationSettings() override
    {
        ++automationSettingsOpened;
        return false;
    }
    int automationSettingsOpened = 0;
};

// Safari running with one window of these tabs.
QJsonObject safariDesktop(const QJsonArray& tabs)
{
    return QJsonObject{
        {"frontmost", QJsonValue::Null},
        {"applications", QJsonArray{QJsonObject{{"bundleID", kSafari}, {"name", "Safari"}, {"pid", 501}}}},
        {"windowServer", QJsonArray()},
        {"browsers", QJsonObject{{kSafari, QJsonObject{{"windows", QJsonArray{QJsonObject{
                                                          {"id", 1}, {"activeTab", 1}, {"tabs", tabs}}}}}}}}};
}

QStringList safariURLs(const ModelFixture& fixture)
{
    QStringList found;
    const QJsonArray tabs = fixture.readDesktop()["browsers"][kSafari]["windows"][0]["tabs"].toArray();
    for (const QJsonValue& tab : tabs)
        found.append(tab["url"].toString());
    return found;
}

QStringList shownWebsites(const SettingsScreen& screen)
{
    QStringList shown;
    const auto rows = screen.view->tabPage()->findChildren<QWidget*>(QStringLiteral("cleanupWebsiteRow"));
    for (const QWidget* row : rows) {
        if (row->isVisibleTo(screen.view))
            shown.append(row->findChild<QLabel*>(QStringLiteral("cleanupWebsiteLabel"))->text());
    }
    return shown;
}
} // namespace

class CaptureSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchesMirrorTheModel_data();
    void switchesMirrorTheModel();
    void clipboardOffSendsTheOfferAway();
    void sampleClipboardOffer();
    void automationSettingsChangeNothing();
    void sectionsInOrder();
    void websitesAreNormalisedAndRefused_data();
    void websitesAreNormalisedAndRefused();
    void websiteListIsEditedAndStored();
    void switchAndApprovalAreStored();
    void cleanupRunsFromSettings_data();
    void cleanupRunsFromSettings();
};

void CaptureSettingsTest::switchesMirrorTheModel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("initially");
    QTest::newRow("clipboard offers start off") << "clipboardCheckBox" << "Offer to save copied links"
                                                << "clipboardEnabled" << false;
    QTest::newRow("tag suggestions start on") << "autoTaggingCheckBox" << "Suggest tags when saving links"
                                              << "autoTaggingEnabled" << true;
    QTest::newRow("closing the source tab starts off") << "closeAfterSaveCheckBox"
                                                       << "Close source tab after a successful save"
                                                       << "closeAfterQuickSave" << false;
}

void CaptureSettingsTest::switchesMirrorTheModel()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(bool, initially);
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    screen.open(Tab::capture);
    auto* toggle = screen.inTab<QCheckBox>(name);
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), text);
    QCOMPARE(toggle->isChecked(), initially);

    toggle->click();
    QCOMPARE(fixture.defaults->boolValue(key), std::optional(!initially));
    const auto modelValue = [&] {
        if (key == u"clipboardEnabled")
            return model.clipboardEnabled();
        if (key == u"autoTaggingEnabled")
            return model.autoTaggingEnabled();
        return model.closeAfterQuickSave();
    };
    QCOMPARE(modelValue(), !initially);

    // A change made elsewhere shows at once.
    if (key == u"clipboardEnabled")
        model.setClipboardEnabled(initially);
    else if (key == u"autoTaggingEnabled")
        model.setAutoTaggingEnabled(initially);
    else
        model.setCloseAfterQuickSave(initially);
    QCOMPARE(toggle->isChecked(), initially);
}

void CaptureSettingsTest::clipboardOffSendsTheOfferAway()
{
    ModelFixture fixture;
    fixture.defaults->setBool(QStringLiteral("clipboardEnabled"), true);
    AppModel& model = fixture.start();
    int dismissed = 0;
    model.dismissClipboardNotice = [&] { ++dismissed; };
    SettingsScreen screen(model);
    screen.open(Tab::capture);
    screen.inTab<QCheckBox>(QStringLiteral("clipboardCheckBox"))->click();
    QVERIFY(!model.clipboardEnabled());
    QCOMPARE(dismissed, 1);
}

void CaptureSettingsTest::sampleClipboardOffer()
{
    // Works with offers off, an empty clipboard and an empty library.
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QList<CaptureNotice> shown;
    model.showToast = [&](const CaptureNotice& notice) { shown.append(notice); };
    SettingsScreen screen(model);
    screen.open(Tab::capture);
    auto* preview = screen.inTab<QAbstractButton>(QStringLiteral("previewClipboardOfferButton"));
    QCOMPARE(preview->text(), QStringLiteral("Preview clipboard offer"));
    preview->click();
    preview->click();
    QCOMPARE(shown.size(), 2);
    const CaptureNotice& offer = shown.first();
    QCOMPARE(offer.title, QStringLiteral("Save copied link?"));
    QCOMPARE(offer.message, QStringLiteral("example.com"));
    QCOMPARE(offer.clipboardURL, std::optional<QString>("https://example.com/clipboard-preview"));
    QVERIFY(!offer.isError);
    QVERIFY(!offer.opensAutomationSettings);
    QCOMPARE(offer.duration(), 12.0);
    QVERIFY(shown[0].id != shown[1].id);
    QCOMPARE(model.toast(), std::optional(shown[1]));

    // "Save" on the offer saves the sample address as a copied link.
    model.saveClipboard(*offer.clipboardURL, false);
    QTRY_COMPARE(model.library().links().size(), 1);
    QCOMPARE(model.library().links().first().url, QStringLiteral("https://example.com/clipboard-preview"));
    QCOMPARE(model.library().links().first().browser, QStringLiteral("Clipboard"));
}

void CaptureSettingsTest::automationSettingsChangeNothing()
{
    ModelFixture fixture;
    auto workspace = std::make_shared<RecordingWorkspace>(fixture.desktopPath);
    startWith(fixture, [&](AppEnvironment& environment) { environment.workspace = workspace; });
    SettingsScreen screen(*fixture.model);
    screen.open(Tab::capture);
    auto* open = screen.inTab<QAbstractButton>(QStringLiteral("openAutomationSettingsButton"));
    QCOMPARE(open->text(), QStringLiteral("Open Automation Settings ↗"));
    open->click();
    QCOMPARE(workspace->automationSettingsOpened, 1);
    QVERIFY(!fixture.model->clipboardEnabled());
    QVERIFY(fixture.model->autoTaggingEnabled());
    QVERIFY(!fixture.model->error());
}

void CaptureSettingsTest::sectionsInOrder()
{
    ModelFixture fixture;
    SettingsScreen screen(fixture.start());
    screen.open(Tab::capture);
    const QStringList texts = visibleTexts(screen.view->tabPage());
    const QStringList captions{"CLIPBOARD", "AUTO-TAGGING", "AFTER SAVING", "WEBSITE CLEANUP", "BROWSERS & PRIVACY"};
    qsizetype last = -1;
    for (const QString& caption : captions) {
        const qsizetype at = texts.indexOf(caption);
        QVERIFY2(at > last, qPrintable(caption));
        last = at;
    }
    for (const char* text :
         {"Offers Save or Add note after you copy a new web link. Clipboard contents stay on this Mac.",
          "Uses titles, websites, and your existing tags. Everything stays on this Mac.",
          "Applies to Save link and Save with a note. Bulk saves never close tabs.",
          "Tuckery reads browser tabs only when you use a capture or tab tool."})
        QVERIFY2(texts.contains(QString::fromUtf8(text)), text);
}

void CaptureSettingsTest::websitesAreNormalisedAndRefused_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a typed address keeps only its website")
        << QStringList{} << "  HTTPS://WWW.News.Example.org/today?x=1 " << QStringList{"news.example.org"} << "";
    QTest::newRow("a bare website is kept as typed")
        << QStringList{"a.example"} << "b.example" << QStringList{"a.example", "b.example"} << "";
    QTest::newRow("the same website with www is refused")
        << QStringList{"example.com"} << "www.example.com" << QStringList{}
        << "“example.com” is already on the list.";
    QTest::newRow("a stored spelling of the same website is refused")
        << QStringList{"WWW.Example.com"} << "https://example.com/page" << QStringList{}
        << "“example.com” is already on the list.";
    QTest::newRow("a subdomain of a listed website is a website of its own")
        << QStringList{"example.com"} << "news.example.com" << QStringList{"example.com", "news.example.com"} << "";
    QTest::newRow("text with a space inside is refused")
        << QStringList{} << "my site.com" << QStringList{} << "Enter a website such as example.com.";
    QTest::newRow("a user name is refused")
        << QStringList{} << "https://me:secret@example.com" << QStringList{} << "Enter a website such as example.com.";
    QTest::newRow("dots alone are refused") << QStringList{} << "..." << QStringList{}
                                            << "Enter a website such as example.com.";
    QTest::newRow("a wildcard is refused") << QStringList{} << "*.example.com" << QStringList{}
                                           << "Enter a website such as example.com.";
    QTest::newRow("two websites at once are refused")
        << QStringList{} << "example.com,news.example" << QStringList{} << "Enter a website such as example.com.";
    QTest::newRow("punctuation is refused") << QStringList{} << "!!!" << QStringList{}
                                            << "Enter a website such as example.com.";
    QTest::newRow("a bare top-level name is refused") << QStringList{} << "com" << QStringList{}
                                                      << "Enter a website such as example.com.";
    QTest::newRow("a website is added beside an earlier stored entry that is none")
        << QStringList{"*.old.example"} << "old.example" << QStringList{"*.old.example", "old.example"} << "";
}

void CaptureSettingsTest::websitesAreNormalisedAndRefused()
{
    QFETCH(QStringList, listed);
    QFETCH(QString, typed);
    QFETCH(QStringList, result);
    QFETCH(QString, refusal);
    const Result<QStringList> added = WebsiteCleanupCard::withWebsite(listed, typed);
    QCOMPARE(added.ok(), refusal.isEmpty());
    if (added.ok())
        QCOMPARE(added.value(), result);
    else
        QCOMPARE(added.error().message, refusal);
}

void CaptureSettingsTest::websiteListIsEditedAndStored()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    screen.open(Tab::capture);
    auto* field = screen.inTab<QLineEdit>(QStringLiteral("cleanupWebsiteLineEdit"));
    auto* add = screen.inTab<QAbstractButton>(QStringLiteral("addCleanupWebsiteButton"));
    auto* refusal = screen.inTab<ErrorLine>(QStringLiteral("cleanupWebsiteErrorLabel"));
    QVERIFY(field && add && refusal);
    QVERIFY(!add->isEnabled());
    QVERIFY(visibleTexts(screen.view->tabPage()).contains(QStringLiteral("No websites yet.")));

    QTest::keyClicks(field, QStringLiteral("www.News.example.org/a"));
    QVERIFY(add->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, QStringLiteral("shop.example"));
    add->click();
    QCOMPARE(model.tabCleanupDomains(), (QStringList{"news.example.org", "shop.example"}));
    QCOMPARE(fixture.defaults->dataValue(QStringLiteral("tabCleanupDomains")),
             std::optional(QByteArray(R"(["news.example.org","shop.example"])")));
    QTRY_COMPARE(shownWebsites(screen), (QStringList{"news.example.org", "shop.example"}));
    QVERIFY(field->text().isEmpty());

    // A duplicate is refused with a clear line, and the list stays as it was.
    QTest::keyClicks(field, QStringLiteral("https://shop.example/cart"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(refusal->isVisibleTo(screen.view));
    QCOMPARE(refusal->text(), QStringLiteral("“shop.example” is already on the list."));
    QCOMPARE(model.tabCleanupDomains().size(), 2);
    QCOMPARE(field->text(), QStringLiteral("https://shop.example/cart")); // nothing typed is lost
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(!refusal->isVisibleTo(screen.view));

    // Removing one.
    const auto removeButtons = screen.view->tabPage()->findChildren<QAbstractButton*>(
        QStringLiteral("removeCleanupWebsiteButton"));
    QAbstractButton* removeNews = nullptr;
    for (QAbstractButton* button : removeButtons) {
        if (button->accessibleName() == u"Remove news.example.org")
            removeNews = button;
    }
    QVERIFY(removeNews);
    removeNews->click();
    QCOMPARE(model.tabCleanupDomains(), QStringList{"shop.example"});
    QTRY_COMPARE(shownWebsites(screen), QStringList{"shop.example"});

    // A model started later reads the stored list back.
    AppModel later(fixture.environment());
    QCOMPARE(later.tabCleanupDomains(), QStringList{"shop.example"});
}

void CaptureSettingsTest::switchAndApprovalAreStored()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    screen.open(Tab::capture);
    auto* toggle = screen.inTab<QCheckBox>(QStringLiteral("tabCleanupCheckBox"));
    auto* ask = screen.inTab<QRadioButton>(QStringLiteral("reviewFirstRadioButton"));
    auto* immediate = screen.inTab<QRadioButton>(QStringLiteral("closeAtOnceRadioButton"));
    QVERIFY(!toggle->isChecked());
    QVERIFY(ask->isChecked() && !immediate->isChecked());

    toggle->click();
    QVERIFY(model.tabCleanupEnabled());
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("tabCleanupEnabled")), std::optional(true));
    immediate->click();
    QCOMPARE(model.tabCleanupApproval(), TabCleanupApproval::immediate);
    QCOMPARE(fixture.defaults->stringValue(QStringLiteral("tabCleanupApproval")), std::optional<QString>("immediate"));
    ask->click();
    QCOMPARE(fixture.defaults->stringValue(QStringLiteral("tabCleanupApproval")), std::optional<QString>("ask"));

    model.setTabCleanupApproval(TabCleanupApproval::immediate); // from elsewhere
    QVERIFY(immediate->isChecked() && !ask->isChecked());
}

void CaptureSettingsTest::cleanupRunsFromSettings_data()
{
    QTest::addColumn<bool>("review");
    QTest::newRow("closing at once") << false;
    QTest::newRow("after a review") << true;
}

void CaptureSettingsTest::cleanupRunsFromSettings()
{
    QFETCH(bool, review);
    ModelFixture fixture;
    fixture.writeDesktop(safariDesktop({ModelFixture::tab("https://news.example.org/today", "Today"),
                                        ModelFixture::tab("https://keep.example/", "Keep"),
                                        ModelFixture::tab("https://www.sports.news.example.org/a", "Sports")}));
    AppModel& model = fixture.start();
    QList<CaptureNotice> notices;
    model.showToast = [&](const CaptureNotice& notice) { notices.append(notice); };
    int libraryShown = 0;
    model.showLibrary = [&] { ++libraryShown; };
    SettingsScreen screen(model);
    screen.open(Tab::capture);

    auto* run = screen.inTab<QAbstractButton>(QStringLiteral("runCleanupButton"));
    QCOMPARE(run->text(), QStringLiteral("Clean up websites now"));
    QVERIFY(!run->isEnabled()); // off, and no websites yet

    // Set up from the card alone.
    screen.inTab<QCheckBox>(QStringLiteral("tabCleanupCheckBox"))->click();
    if (!review)
        screen.inTab<QRadioButton>(QStringLiteral("closeAtOnceRadioButton"))->click();
    auto* field = screen.inTab<QLineEdit>(QStringLiteral("cleanupWebsiteLineEdit"));
    QTest::keyClicks(field, QStringLiteral("News.Example.org"));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(run->isEnabled());

    run->click();
    if (review) {
        QTRY_VERIFY_WITH_TIMEOUT(model.cleanupReview().has_value(), 30000);
        QCOMPARE(libraryShown, 1);
        QCOMPARE(model.cleanupReview()->tabs.size(), 2);
        QCOMPARE(safariURLs(fixture).size(), 3); // nothing closed before the review
        model.confirmCleanupReview();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!notices.isEmpty() && !model.isCleaningTabs(), 30000);
    QCOMPARE(notices.last().title, QStringLiteral("Tabs cleaned up"));
    QCOMPARE(notices.last().message, QStringLiteral("2 tabs closed."));
    QCOMPARE(safariURLs(fixture), QStringList{"https://keep.example/"});
    QVERIFY(run->isEnabled());
}

QTEST_MAIN(CaptureSettingsTest)
#include "tst_CaptureSettings.moc"
