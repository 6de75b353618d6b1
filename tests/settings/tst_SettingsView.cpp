// The settings screen's frame: back control, heading, the model's error line, the tab bar and
// its sliding switch, the footer, the General tab's usage card and the archive-all alert.
#include "SettingsTesting.h"

#include "settings/AppearancePicker.h"
#include "theme/ErrorLine.h"
#include "settings/SettingsTabBar.h"
#include "theme/Theme.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

using Tab = SettingsView::Tab;
using Edge = SlidingPages::Edge;

// Qt Test runs each private slot as one test. A slot whose name ends in _data supplies the rows,
// and its namesake runs once for each row, reading the columns with QFETCH.
class SettingsViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headingBackAndFooter();
    void footerVersion_data();
    void footerVersion();
    void errorLineFollowsTheModel();
    void tabSwitch_data();
    void tabSwitch();
    void sameTabChangesNothing();
    void tilesShowTheSelection();
    void usageToggleMirrorsTheModel();
    void archiveAllConfirmation_data();
    void archiveAllConfirmation();
    void appearanceCardsMarkTheStoredTheme_data();
    void appearanceCardsMarkTheStoredTheme();
    void appearanceChoiceRecoloursEveryWindow();
    void previewsKeepTheirOwnColours();
};

// Checks that the four fixed texts are shown. It then checks that one click on the back control is
// counted once by the screen and leaves the selection on General, the tab the screen opens on.
void SettingsViewTest::headingBackAndFooter()
{
    ModelFixture fixture;
    SettingsScreen screen(fixture.start());
    const QStringList texts = visibleTexts(screen.view);
    QVERIFY(texts.contains(QStringLiteral("Make yourself at home.")));
    QVERIFY(texts.contains(QStringLiteral("A few small things, just how you like them.")));
    QVERIFY(texts.contains(QStringLiteral("Tuckery development")));
    QVERIFY(texts.contains(QStringLiteral("A small app for a clearer mind.")));

    auto* back = screen.view->findChild<QAbstractButton*>(QStringLiteral("backButton"));
    QVERIFY(back);
    QCOMPARE(back->text(), QStringLiteral("Library"));
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(screen.backs, 1);
    QCOMPARE(screen.view->selectedTab(), Tab::general);
}

// Each row maps bundle info properties to the footer text. The build number "57" is present in two
// rows yet never shown. A short version stored as the integer 14 instead of a string falls back to
// "Tuckery development", just as a missing one does.
void SettingsViewTest::footerVersion_data()
{
    QTest::addColumn<QVariantMap>("properties");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a release shows its short version and never the build")
        << QVariantMap{{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "57"}} << "Tuckery 1.4";
    QTest::newRow("no short version reads development")
        << QVariantMap{{"CFBundleVersion", "57"}} << "Tuckery development";
    QTest::newRow("a short version that is not text reads development")
        << QVariantMap{{"CFBundleShortVersionString", 14}} << "Tuckery development";
}

void SettingsViewTest::footerVersion()
{
    QFETCH(QVariantMap, properties);
    QFETCH(QString, shown);
    ModelFixture fixture;
    // The properties are installed through startWith before the model starts, so the footer is
    // built from them. The screen then wraps the started model instead of calling fixture.start()
    // again.
    startWith(fixture, [&](AppEnvironment& environment) { environment.bundle.infoProperties = properties; });
    SettingsScreen screen(*fixture.model);
    auto* label = screen.view->findChild<QLabel*>(QStringLiteral("footerVersionLabel"));
    QVERIFY(label);
    QCOMPARE(label->text(), shown);
}

void SettingsViewTest::errorLineFollowsTheModel()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    auto* line = screen.view->findChild<ErrorLine*>(QStringLiteral("settingsErrorLabel"));
    QVERIFY(line);
    // isVisibleTo(view) measures visibility relative to the view, so it works even though the view
    // is never shown on a screen.
    QVERIFY(!line->isVisibleTo(screen.view)); // nothing takes its place

    // The message holds markup on purpose. With a plain-text format the tags must appear literally
    // instead of rendering as bold.
    model.setError(QStringLiteral("Export failed: <b>disk</b> full."));
    QVERIFY(line->isVisibleTo(screen.view));
    QCOMPARE(line->text(), QStringLiteral("Export failed: <b>disk</b> full."));
    QCOMPARE(line->textFormat(), Qt::PlainText);

    // Clearing the error with nullopt must hide the line again.
    model.setError(std::nullopt);
    QVERIFY(!line->isVisibleTo(screen.view));
}

// Each path lists the tabs opened in order, starting from General, and the edge is where the last
// page enters from. The bar order is General, Capture, Library. A move to a later tab enters from
// the trailing edge and a move to an earlier one from the leading edge. For example, Library to
// Capture is leading and Capture to Library is trailing.
void SettingsViewTest::tabSwitch_data()
{
    QTest::addColumn<QList<Tab>>("path");
    QTest::addColumn<Edge>("edge");
    QTest::newRow("General to Library enters from the trailing edge") << QList<Tab>{Tab::library} << Edge::trailing;
    QTest::newRow("General to Capture enters from the trailing edge") << QList<Tab>{Tab::capture} << Edge::trailing;
    QTest::newRow("Library back to General enters from the leading edge")
        << QList<Tab>{Tab::library, Tab::general} << Edge::leading;
    QTest::newRow("Library to Capture enters from the leading edge")
        << QList<Tab>{Tab::library, Tab::capture} << Edge::leading;
    QTest::newRow("Capture to Library enters from the trailing edge")
        << QList<Tab>{Tab::capture, Tab::library} << Edge::trailing;
}

void SettingsViewTest::tabSwitch()
{
    QFETCH(QList<Tab>, path);
    QFETCH(Edge, edge);
    ModelFixture fixture;
    SettingsScreen screen(fixture.start());
    for (Tab tab : path)
        screen.open(tab);
    QCOMPARE(screen.view->selectedTab(), path.last());
    QCOMPARE(screen.view->tabMoveEdge(), edge);
    // The page's object name is the tab title in lower case plus "TabPage", so "Library" gives
    // "libraryTabPage".
    QCOMPARE(screen.view->tabPage()->objectName(), SettingsView::tabTitle(path.last()).toLower() + "TabPage");
    // Only the new content is left once the slide is over.
    auto* pages = screen.view->findChild<SlidingPages*>();
    // QTRY_COMPARE keeps the event loop running while it polls, which lets the outgoing page be
    // removed when the slide ends. Counting direct children only ignores the widgets inside the
    // page.
    QTRY_COMPARE(pages->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// Opening Library and then Capture leaves the edge at leading. A click on the already selected
// Capture tile must then start no slide, keep the same page object and leave the edge unchanged.
void SettingsViewTest::sameTabChangesNothing()
{
    ModelFixture fixture;
    SettingsScreen screen(fixture.start());
    screen.open(Tab::library);
    screen.open(Tab::capture);
    QCOMPARE(screen.view->tabMoveEdge(), Edge::leading);
    QWidget* page = screen.view->tabPage();

    auto* tile = screen.view->findChild<SettingsTabTile*>(QStringLiteral("captureTabTile"));
    QTest::mouseClick(tile, Qt::LeftButton);
    auto* pages = screen.view->findChild<SlidingPages*>();
    QVERIFY(!pages->isSliding());
    QCOMPARE(screen.view->tabPage(), page);
    QCOMPARE(screen.view->tabMoveEdge(), Edge::leading);
    QVERIFY(tile->isChecked()); // a click on the selected tile leaves it selected
}

void SettingsViewTest::tilesShowTheSelection()
{
    ModelFixture fixture;
    SettingsScreen screen(fixture.start());
    // tiles() returns the tiles in bar order. The checks fix that order as General, Capture,
    // Library, with only General checked at the start.
    const auto tiles = screen.view->findChild<SettingsTabBar*>()->tiles();
    QCOMPARE(tiles.size(), 3);
    QCOMPARE(tiles[0]->text(), QStringLiteral("General"));
    QCOMPARE(tiles[1]->text(), QStringLiteral("Capture"));
    QCOMPARE(tiles[2]->text(), QStringLiteral("Library"));
    QVERIFY(tiles[0]->isChecked() && !tiles[1]->isChecked() && !tiles[2]->isChecked());
    // Equal shares of the row, whatever the titles.
    QCOMPARE(tiles[0]->width(), tiles[2]->width());
    QVERIFY(qAbs(tiles[0]->width() - tiles[1]->width()) <= 1);

    // Clicking the third tile selects Library and moves the check to it, so only one tile is
    // checked at a time.
    QTest::mouseClick(tiles[2], Qt::LeftButton);
    QCOMPARE(screen.view->selectedTab(), Tab::library);
    QVERIFY(!tiles[0]->isChecked() && !tiles[1]->isChecked() && tiles[2]->isChecked());
}

// A fresh fixture starts with usage sharing on. One click must update the model, the stored
// default and the analytics accumulator together. A later change made on the model must flow back
// to the checkbox.
void SettingsViewTest::usageToggleMirrorsTheModel()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    auto* toggle = screen.inTab<QCheckBox>(QStringLiteral("analyticsCheckBox"));
    QVERIFY(toggle);
    QCOMPARE(toggle->text(), QStringLiteral("Share anonymous usage counts"));
    QVERIFY(toggle->isChecked());

    toggle->click();
    QVERIFY(!model.analyticsEnabled());
    // The stored value is compared with optional(false), so a missing key fails the check just as
    // a true value would.
    QCOMPARE(fixture.defaults->boolValue(QStringLiteral("analyticsEnabled")), std::optional(false));
    QVERIFY(!model.analytics().accumulator().enabled());

    model.setAnalyticsEnabled(true); // from elsewhere
    QVERIFY(toggle->isChecked());

    // The caption is found inside the usage card by object name. Only its closing sentence is
    // pinned, so the earlier wording is free to change.
    auto* caption = screen.inTab<QWidget>(QStringLiteral("usageCard"))->findChild<QLabel*>(QStringLiteral("cardExplanationLabel"));
    QVERIFY(caption->text().endsWith(
        QStringLiteral("No URLs, titles, notes, tags, account IDs, or device identifiers are included.")));
}

// Each row pairs a link count with whether the alert is confirmed. The title uses the singular
// "link" for 1 and the plural for 3.
void SettingsViewTest::archiveAllConfirmation_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("title");
    QTest::newRow("one link, cancelled") << 1 << false << "Archive 1 link?";
    QTest::newRow("three links, archived") << 3 << true << "Archive 3 links?";
}

void SettingsViewTest::archiveAllConfirmation()
{
    QFETCH(int, links);
    QFETCH(bool, confirm);
    QFETCH(QString, title);
    ModelFixture fixture;
    Library library;
    for (int i = 0; i < links; ++i)
        library.insert({ModelFixture::link(QStringLiteral("https://site.example/%1").arg(i), QStringLiteral("Link %1").arg(i))});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    // Starting in the settings section lets the confirmed case see the move to the library
    // afterwards.
    model.setSection(AppSection::settings);
    SettingsScreen screen(model);

    // The set of active IDs is captured when the alert is requested. While the alert is open, the
    // view must hold exactly that set, which archiveIDs exposes.
    const QSet<QUuid> taken = model.activeIDs();
    screen.view->confirmArchiveAll(taken);
    QMessageBox* alert = screen.view->archiveAlert();
    QVERIFY(alert);
    QVERIFY(alert->isVisible());
    // Window-modal means the alert blocks only its own window, not the whole application.
    QCOMPARE(alert->windowModality(), Qt::WindowModal);
    QCOMPARE(alert->text(), title);
    QCOMPARE(alert->informativeText(), SettingsView::archiveMessage());
    QCOMPARE(screen.view->archiveIDs(), std::optional(taken));

    // Both alert buttons are found by object name, and the row's confirm flag picks which one is
    // clicked.
    auto* button = alert->findChild<QPushButton*>(confirm ? QStringLiteral("archiveAllButton")
                                                          : QStringLiteral("archiveCancelButton"));
    button->click();
    // The alert goes away on a later event-loop turn, so its removal is polled. In both cases the
    // pending IDs must be cleared afterwards.
    QTRY_VERIFY(!screen.view->archiveAlert());
    QVERIFY(!screen.view->archiveIDs());
    // Confirming archives exactly the captured IDs, registers an undo titled "Archive Links" and
    // then returns to the library. Cancelling archives nothing and stays in settings.
    if (confirm) {
        QCOMPARE(model.archivedIDs(), taken);
        QCOMPARE(model.undoTitle(), QStringLiteral("Archive Links"));
        QTRY_COMPARE(model.section(), AppSection::library);
    } else {
        QVERIFY(model.archivedIDs().isEmpty());
        QCOMPARE(model.section(), AppSection::settings);
    }
}

// Each row either stores an "appAppearance" string or leaves it unset, and gives which card is
// checked and whether the screen is dark. No stored value and the unrecognised "Cream" both render
// black. Only nothing stored or a valid "black" checks the black card, so an unknown value checks
// neither card.
void SettingsViewTest::appearanceCardsMarkTheStoredTheme_data()
{
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("creamSelected");
    QTest::addColumn<bool>("blackSelected");
    QTest::addColumn<bool>("screenIsDark");
    QTest::newRow("nothing stored selects black") << std::optional<QString>() << false << true << true;
    QTest::newRow("cream selects cream") << std::optional<QString>("cream") << true << false << false;
    QTest::newRow("black selects black") << std::optional<QString>("black") << false << true << true;
    QTest::newRow("another letter case selects neither and shows black")
        << std::optional<QString>("Cream") << false << false << true;
}

void SettingsViewTest::appearanceCardsMarkTheStoredTheme()
{
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, creamSelected);
    QFETCH(bool, blackSelected);
    QFETCH(bool, screenIsDark);
    ModelFixture fixture;
    if (stored)
        fixture.defaults->setString(QStringLiteral("appAppearance"), *stored);
    SettingsScreen screen(fixture.start());
    auto* picker = screen.inTab<AppearancePicker>(QStringLiteral("appearancePicker"));
    QVERIFY(picker);
    AppearanceCard* cream = picker->card(AppAppearance::cream);
    AppearanceCard* black = picker->card(AppAppearance::black);
    QCOMPARE(cream->isChecked(), creamSelected);
    QCOMPARE(black->isChecked(), blackSelected);
    QCOMPARE(cream->accessibleName(), QStringLiteral("Cream appearance"));
    QCOMPARE(black->accessibleName(), QStringLiteral("Black appearance"));
    // The description states the selection in words, so it switches between "Selected" and "Not
    // selected" with the cream expectation of the row.
    QCOMPARE(cream->accessibleDescription(), creamSelected ? QStringLiteral("Selected") : QStringLiteral("Not selected"));
    QCOMPARE(Theme::appearanceOf(screen.view).isDark(), screenIsDark);

    // A click on either card stores a valid value again.
    QTest::mouseClick(cream, Qt::LeftButton);
    // Clicking cream writes the lower-case raw value "cream". It replaces whatever was stored
    // before, including the unrecognised "Cream".
    QCOMPARE(fixture.defaults->stringValue(QStringLiteral("appAppearance")), std::optional<QString>("cream"));
    QVERIFY(cream->isChecked() && !black->isChecked());
    QTest::mouseClick(cream, Qt::LeftButton); // the same choice again changes nothing
    QVERIFY(cream->isChecked() && !black->isChecked());
}

// Two screens share one model. The second window's paper is pinned to black before the click, so
// the test shows that a choice made in the first window reaches the second.
void SettingsViewTest::appearanceChoiceRecoloursEveryWindow()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen first(model);
    SettingsScreen second(model);
    const QColor blackPaper = Palette::color(PaletteColor::paper, AppAppearance::black);
    const QColor creamPaper = Palette::color(PaletteColor::paper, AppAppearance::cream);
    QCOMPARE(second.view->palette().color(QPalette::Window), blackPaper);

    auto* picker = first.inTab<AppearancePicker>(QStringLiteral("appearancePicker"));
    QTest::mouseClick(picker->card(AppAppearance::cream), Qt::LeftButton);
    // For both windows, the resolved appearance, the window palette and a nested label's text
    // colour must all move to cream. Checking a label catches a change that reached only the
    // top-level palette.
    for (const SettingsScreen* screen : {&first, &second}) {
        QCOMPARE(Theme::appearanceOf(screen->view), AppAppearance(AppAppearance::cream));
        QCOMPARE(screen->view->palette().color(QPalette::Window), creamPaper);
        // Labels inside recolour too.
        auto* subtitle = screen->view->findChild<QLabel*>(QStringLiteral("sheetHeadingSubtitle"));
        QCOMPARE(subtitle->palette().color(QPalette::WindowText),
                 Palette::color(PaletteColor::muted, AppAppearance::cream));
    }
    // The other window's picker follows the stored choice as well.
    auto* otherPicker = second.inTab<AppearancePicker>(QStringLiteral("appearancePicker"));
    QVERIFY(otherPicker->card(AppAppearance::cream)->isChecked());
}

void SettingsViewTest::previewsKeepTheirOwnColours()
{
    // Each miniature shows its theme's own paper, whichever theme the screen is in, while the
    // card around it follows the screen.
    for (AppAppearance screenTheme : AppAppearance::allCases()) {
        // Each outer pass builds a fresh fixture with the screen theme stored, so every pairing of
        // screen theme and preview theme is checked on its own.
        ModelFixture fixture;
        fixture.defaults->setString(QStringLiteral("appAppearance"), screenTheme.rawValue());
        SettingsScreen screen(fixture.start());
        auto* picker = screen.inTab<AppearancePicker>(QStringLiteral("appearancePicker"));
        for (AppAppearance previewTheme : AppAppearance::allCases()) {
            const QImage image = picker->card(previewTheme)->grab().toImage();
            // In the grabbed card image, the point (12 + 3, 12 + 45), that is (15, 57), is
            // expected to lie on the miniature and show the preview theme's paper. The point at x
            // = 6 and half the height is expected to lie on the card around it and show the screen
            // theme's surface colour.
            QCOMPARE(image.pixelColor(12 + 3, 12 + 45).rgb(), previewTheme.previewPaper().rgb());
            QCOMPARE(image.pixelColor(6, image.height() / 2).rgb(),
                     Palette::color(PaletteColor::surface, screenTheme).rgb());
        }
    }
}

// QTEST_MAIN supplies main, which creates the application object and runs every slot. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsViewTest)
#include "tst_SettingsView.moc"
