// The library window's content on the real model: the action rail and the sections, screens
// starting afresh when entered, the sheets following the model's properties, the theme, and a
// window that stays resizable down to 640 × 520.
#include "LibraryTestSupport.h"

#include "editors/AddLinkView.h"
#include "editors/EmailShareView.h"
#include "editors/LinkDetailView.h"
#include "librarywindow/ActionRail.h"
#include "librarywindow/AppRootView.h"
#include "librarywindow/LibraryNotices.h"
#include "librarywindow/SheetPresenter.h"
#include "librarywindow/TagsView.h"

#include "settings/OnboardingView.h"
#include "settings/SettingsView.h"
#include "theme/Theme.h"

#include "UserDefaults.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>

using namespace LibraryTest;

// Each test gets a new model on the sample library and a new root view at 900 × 700; cleanup
// destroys the view before the fixture that owns its model.
class AppRootViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void theRailNavigates();
    void theRailButtonsLook_data();
    void theRailButtonsLook();
    void addALinkFromAnotherScreenReturnsToTheLibrary();
    void screensStartAfreshWhenEntered();
    void theWindowStaysResizableTo640By520();
    void theStoredThemeFollowsTheSetting();
    void aSheetFollowsItsProperty();
    void aSheetWaitsForItsHostToBeShown();
    void theTourOpensWhileItsPropertyIsSet();
    void theTourAskedForInSettingsWaitsForTheLibrary();
    void theEditorsOpenFromTheModel();
    void focusSearchOnlyOnTheLibraryScreen();

private:
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<AppRootView> m_root;
    AppModel* m_model = nullptr;
};

void AppRootViewTest::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->saveLibrary(sampleLibrary());
    m_model = &m_fixture->start();
    // Set before the root is built, so the tests start with no onboarding sheet; the tour tests
    // turn it on themselves.
    m_model->setShowingOnboarding(false);
    m_root = std::make_unique<AppRootView>(*m_model);
    m_root->resize(900, 700);
    m_root->show();
    QApplication::processEvents();
}

void AppRootViewTest::cleanup()
{
    m_root.reset();
    m_fixture.reset();
}

void AppRootViewTest::theRailNavigates()
{
    ActionRail& rail = *m_root->rail();
    // The fresh root starts on the library screen.
    QCOMPARE(m_root->currentScreen(), m_root->libraryView());
    QTest::mouseClick(rail.button(QStringLiteral("Tags")), Qt::LeftButton);
    QCOMPARE(m_model->section(), AppSection::tags);
    QCOMPARE(m_root->currentScreen(), m_root->tagsView());
    // Again: nothing changes.
    QTest::mouseClick(rail.button(QStringLiteral("Tags")), Qt::LeftButton);
    QCOMPARE(m_model->section(), AppSection::tags);
    QTest::mouseClick(rail.button(QStringLiteral("Library")), Qt::LeftButton);
    QCOMPARE(m_root->currentScreen(), m_root->libraryView());

    // Counters for the two shell callbacks, checked once the callbacks are installed.
    int searches = 0;
    int settings = 0;
    // Without the shell's callbacks the two buttons do nothing.
    QTest::mouseClick(rail.button(QStringLiteral("Search open tabs")), Qt::LeftButton);
    QTest::mouseClick(rail.button(QStringLiteral("Settings")), Qt::LeftButton);
    // With no callbacks, neither click moved the model off the library section.
    QCOMPARE(m_model->section(), AppSection::library);
    m_model->showTabSearch = [&searches] { ++searches; };
    // This callback also changes the section, so the rail's selection below follows the model's
    // section.
    m_model->showSettings = [&settings, this] {
        ++settings;
        m_model->setSection(AppSection::settings);
    };
    QTest::mouseClick(rail.button(QStringLiteral("Search open tabs")), Qt::LeftButton);
    QTest::mouseClick(rail.button(QStringLiteral("Settings")), Qt::LeftButton);
    QCOMPARE(searches, 1);
    QCOMPARE(settings, 1);
    // Selection moves with the section: Settings on, Library off.
    QVERIFY(rail.button(QStringLiteral("Settings"))->isSelected());
    QVERIFY(!rail.button(QStringLiteral("Library"))->isSelected());
}

// Each row gives a rail button's title, icon name and whether it is enabled.
void AppRootViewTest::theRailButtonsLook_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("Library") << "Library" << "tray" << true;
    QTest::newRow("Tags") << "Tags" << "number" << true;
    QTest::newRow("Review importance never reacts") << "Review importance" << "checklist" << false;
    QTest::newRow("Search open tabs") << "Search open tabs" << "rectangle.on.rectangle" << true;
    QTest::newRow("Add a link") << "Add a link" << "plus" << true;
    QTest::newRow("Settings") << "Settings" << "slider.horizontal.3" << true;
}

void AppRootViewTest::theRailButtonsLook()
{
    QFETCH(QString, title);
    QFETCH(QString, icon);
    QFETCH(bool, enabled);
    RailButton* button = m_root->rail()->button(title);
    QVERIFY(button);
    QCOMPARE(button->iconName(), icon);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->toolTip(), title);
    QCOMPARE(button->accessibleName(), title);
    // Only the Library button is selected, since init leaves the model on the library section.
    QCOMPARE(button->isSelected(), title == u"Library");
    QCOMPARE(button->size(), QSize(38, 38));
    // Each button is 38 × 38 and the rail 76 wide, whichever row is checked.
    QCOMPARE(m_root->rail()->width(), 76);
}

void AppRootViewTest::addALinkFromAnotherScreenReturnsToTheLibrary()
{
    m_model->setSection(AppSection::tags);
    QTest::mouseClick(m_root->rail()->button(QStringLiteral("Add a link")), Qt::LeftButton);
    QCOMPARE(m_model->section(), AppSection::library);
    // QTRY_VERIFY lets the add property become true after more event processing.
    QTRY_VERIFY(m_model->showingAdd());
    QCOMPARE(m_root->currentScreen(), m_root->libraryView());
}

void AppRootViewTest::screensStartAfreshWhenEntered()
{
    LibraryView& library = *m_root->libraryView();
    // Scrolling and a swiped row give the library screen state to lose when it is entered again.
    library.list()->scrollByPixels(200);
    m_model->setSwipedLinkID(linkTitled(*m_model, "Porto walking tour").id);
    TagsView& tags = *m_root->tagsView();
    m_model->setSection(AppSection::tags);
    // Rename mode on the first tag gives the tags screen state of its own.
    tags.beginRename(tags.shownTags().first());
    QVERIFY(tags.editingTag());
    m_model->setSection(AppSection::library);
    // Back on the library, the list is at row 0 with offset 0 rather than where it was scrolled.
    QCOMPARE(library.list()->anchorOffset(), 0.0);
    QCOMPARE(library.list()->anchorRow(), 0);
    m_model->setSection(AppSection::tags);
    // Entering tags again clears both rename and remove state.
    QVERIFY(!tags.editingTag());
    QVERIFY(!tags.deletingTag());
    // The settings screen starts on its first tab; its back control returns to the library.
    m_model->setSection(AppSection::settings);
    auto* settings = qobject_cast<SettingsView*>(m_root->currentScreen());
    QVERIFY(settings);
    settings->select(SettingsView::Tab::library);
    m_model->setSection(AppSection::library);
    m_model->setSection(AppSection::settings);
    // The current screen is looked up again instead of reusing the earlier pointer.
    settings = qobject_cast<SettingsView*>(m_root->currentScreen());
    QCOMPARE(settings->selectedTab(), SettingsView::Tab::general);
}

void AppRootViewTest::theWindowStaysResizableTo640By520()
{
    QMainWindow window;
    // Created with new because setCentralWidget hands the view to the window, which deletes it.
    auto* root = new AppRootView(*m_model);
    window.setCentralWidget(root);
    window.resize(750, 680);
    window.show();
    for (AppSection section : {AppSection::library, AppSection::tags, AppSection::settings}) {
        m_model->setSection(section);
        QApplication::processEvents();
        // The effective minimum is the larger of the size hint and any set minimum in each
        // direction.
        const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
        QVERIFY2(minimum.width() <= 640 && minimum.height() <= 520,
                 qPrintable(QStringLiteral("%1 × %2").arg(minimum.width()).arg(minimum.height())));
        window.resize(640, 520);
        QApplication::processEvents();
        // The window must actually take the smaller size, not just report a small enough minimum.
        QCOMPARE(window.size(), QSize(640, 520));
    }
    // Everything at once on the library screen: banner, usage notice, archive header, summary.
    m_model->setSection(AppSection::library);
    m_model->setFilter(QStringLiteral("Archive"));
    m_model->setSelectedTag(QStringLiteral("garden"));
    QApplication::processEvents();
    const QSize minimum = window.minimumSizeHint();
    QVERIFY(minimum.width() <= 640 && minimum.height() <= 520);
}

void AppRootViewTest::theStoredThemeFollowsTheSetting()
{
    // With no stored setting the appearance is black.
    QCOMPARE(Theme::appearanceOf(m_root.get()), AppAppearance(AppAppearance::black));
    m_fixture->defaults->setString(AppAppearance::settingKey, QStringLiteral("cream"));
    // Changing the stored setting reaches nested widgets such as the list, not only the root.
    QCOMPARE(Theme::appearanceOf(m_root->libraryView()->list()), AppAppearance(AppAppearance::cream));
    QCOMPARE(Theme::applicationAppearance(), AppAppearance(AppAppearance::cream));
    m_fixture->defaults->setString(AppAppearance::settingKey, QStringLiteral("purple"));
    // An unknown stored value falls back to black.
    QCOMPARE(Theme::applicationAppearance(), AppAppearance(AppAppearance::black));
}

void AppRootViewTest::aSheetFollowsItsProperty()
{
    // The presenter alone, with a plain dialog for a sheet.
    bool shown = false;
    int cleared = 0;
    QWidget host;
    // The presenter gets a host, a getter returning the sheet's value or nullopt, a callback to
    // clear the property and a factory for the sheet widget.
    SheetPresenter presenter(&host, [&shown] { return shown ? std::optional(QStringLiteral("shown")) : std::nullopt; },
                             [&] {
                                 shown = false;
                                 ++cleared;
                             },
                             [](QWidget* parent) { return new QDialog(parent); });
    host.show();
    // sync() reads the getter and opens or closes the sheet to match; nullopt means no sheet.
    presenter.sync();
    QVERIFY(!presenter.sheet());
    shown = true;
    presenter.sync();
    QVERIFY(presenter.sheet() && presenter.sheet()->isVisible());
    // Sheets open window modal over their host.
    QCOMPARE(presenter.sheet()->windowModality(), Qt::WindowModal);
    // Cleared by the model: the sheet closes without clearing again.
    shown = false;
    presenter.sync();
    QVERIFY(!presenter.sheet());
    QCOMPARE(cleared, 0);
    // Dismissed by the user: the property is cleared.
    shown = true;
    presenter.sync();
    // Rejecting the dialog runs the clear callback once and the presenter drops the sheet.
    presenter.sheet()->reject();
    QCOMPARE(cleared, 1);
    QVERIFY(!shown);
    QVERIFY(!presenter.sheet());
}

void AppRootViewTest::aSheetWaitsForItsHostToBeShown()
{
    // Asked for while the window is still being built, the sheet opens only once the window is
    // shown, on the next turn of the event loop, so the window system has the window first.
    QWidget window;
    // The host is a child of a window that is not yet shown.
    auto* host = new QWidget(&window);
    SheetPresenter presenter(host, [] { return std::optional(QStringLiteral("shown")); }, [] {},
                             [](QWidget* parent) { return new QDialog(parent); });
    presenter.sync();
    QVERIFY(!presenter.sheet());
    window.show();
    // Even right after show() there is no sheet; QTRY_VERIFY waits for the later event loop turn.
    QVERIFY(!presenter.sheet());
    QTRY_VERIFY(presenter.sheet() && presenter.sheet()->isVisible());
    // The sheet is parented to the host, not to the top-level window.
    QCOMPARE(presenter.sheet()->parentWidget(), host);
}

void AppRootViewTest::theTourOpensWhileItsPropertyIsSet()
{
    m_model->setShowingOnboarding(true);
    auto* tour = qobject_cast<OnboardingView*>(m_root->sheet(QStringLiteral("onboarding")));
    QVERIFY(tour && tour->isVisible());
    // The tour opens on its first step.
    QCOMPARE(tour->step(), 0);
    // Closed without finishing: the property lets go, the banner stays.
    tour->reject();
    QVERIFY(!m_model->showingOnboarding());
    QVERIFY(!m_model->onboardingCompleted());
    QVERIFY(m_root->libraryView()->onboardingBanner()->isVisible());
    // Opened again, it starts from the first page.
    m_model->setShowingOnboarding(true);
    tour = qobject_cast<OnboardingView*>(m_root->sheet(QStringLiteral("onboarding")));
    QCOMPARE(tour->step(), 0);
    // Completing onboarding both closes the sheet and hides the banner.
    m_model->completeOnboarding();
    QVERIFY(!m_root->sheet(QStringLiteral("onboarding")));
    QVERIFY(!m_root->libraryView()->onboardingBanner()->isVisible());
}

void AppRootViewTest::theTourAskedForInSettingsWaitsForTheLibrary()
{
    m_model->setSection(AppSection::settings);
    auto* settings = qobject_cast<SettingsView*>(m_root->currentScreen());
    QVERIFY(settings);
    // The button that shows the tour is looked for on the capture tab.
    settings->select(SettingsView::Tab::capture);
    auto* showTour = settings->findChild<QAbstractButton*>(QStringLiteral("showTourButton"));
    QVERIFY(showTour && showTour->isVisible());
    showTour->click();
    // The click sets the property, but the sheet does not open over settings.
    QVERIFY(m_model->showingOnboarding());
    // The settings screen stays, with no tour over it, also after a detour to the tags.
    QVERIFY(!m_root->sheet(QStringLiteral("onboarding")));
    QCOMPARE(m_root->currentScreen(), settings);
    m_model->setSection(AppSection::tags);
    QVERIFY(!m_root->sheet(QStringLiteral("onboarding")));
    QVERIFY(m_model->showingOnboarding());
    // Back on the library, the tour opens on its first page.
    m_model->setSection(AppSection::library);
    // Returning to the library opens the pending tour.
    auto* tour = qobject_cast<OnboardingView*>(m_root->sheet(QStringLiteral("onboarding")));
    QVERIFY(tour && tour->isVisible());
    QCOMPARE(tour->step(), 0);
    tour->reject();
    // Rejecting it clears the property, as it does when opened from the library.
    QVERIFY(!m_model->showingOnboarding());
}

void AppRootViewTest::theEditorsOpenFromTheModel()
{
    // The add, detail and share sheets are each opened by setting a model property and looked up
    // by name.
    m_model->setShowingAdd(true);
    auto* add = qobject_cast<AddLinkView*>(m_root->sheet(QStringLiteral("add")));
    QVERIFY(add && add->isVisible());
    QCOMPARE(add->windowModality(), Qt::WindowModal);
    add->reject();
    QVERIFY(!m_model->showingAdd());
    QVERIFY(!m_root->sheet(QStringLiteral("add")));

    const SavedLink link = linkTitled(*m_model, "Porto walking tour");
    // Selecting a link's id opens its detail sheet.
    m_model->setSelectedID(link.id);
    auto* detail = qobject_cast<LinkDetailView*>(m_root->sheet(QStringLiteral("detail")));
    QVERIFY(detail && detail->isVisible());
    QCOMPARE(detail->link().id, link.id);
    // Another link replaces the sheet; the link deleted closes it.
    const SavedLink other = linkTitled(*m_model, "Three days in Lisbon");
    m_model->setSelectedID(other.id);
    detail = qobject_cast<LinkDetailView*>(m_root->sheet(QStringLiteral("detail")));
    QCOMPARE(detail->link().id, other.id);
    m_model->deleteLink(other);
    // Deleting the shown link closes its detail sheet.
    QVERIFY(!m_root->sheet(QStringLiteral("detail")));

    m_model->setSharingLink(link);
    auto* share = qobject_cast<EmailShareView*>(m_root->sheet(QStringLiteral("share")));
    QVERIFY(share && share->isVisible());
    QCOMPARE(share->windowModality(), Qt::WindowModal);
    share->reject();
    // Rejecting the share sheet clears the model's sharing link.
    QVERIFY(!m_model->sharingLink());
    QVERIFY(!m_root->sheet(QStringLiteral("share")));
}

void AppRootViewTest::focusSearchOnlyOnTheLibraryScreen()
{
    // Focus checks need an active window; QTRY_VERIFY waits for the window system to activate it.
    m_root->activateWindow();
    QTRY_VERIFY(m_root->isActiveWindow());
    m_root->libraryView()->focusSearch();
    QTRY_VERIFY(m_root->libraryView()->toolbar()->searchField()->hasFocus());
    // A screen entered takes the focus itself: none of its controls, no search field.
    m_model->setSection(AppSection::tags);
    QTRY_COMPARE(QApplication::focusWidget(), m_root->tagsView());
    // On the tags screen focusSearch() leaves the search field without focus.
    m_root->focusSearch();
    QApplication::processEvents();
    QVERIFY(!m_root->libraryView()->toolbar()->searchField()->hasFocus());
    m_model->setSection(AppSection::library);
    QTRY_COMPARE(QApplication::focusWidget(), m_root->libraryView());
    m_root->focusSearch();
    // Back on the library, the same call focuses the search field.
    QTRY_VERIFY(m_root->libraryView()->toolbar()->searchField()->hasFocus());
}

QTEST_MAIN(AppRootViewTest)
#include "tst_AppRootView.moc"
