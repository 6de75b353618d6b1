// The library screen's blocks on the real model: the toolbar and search (scope menu, clear
// button, "#" drop-down, capture status), the filter row and its menu, the result summary, the
// banner, the usage notice, the archive header with its confirmation, the empty states, the
// error alert, the footer, and the screen's keys.
#include "LibraryTestSupport.h"

#include "librarywindow/EmptyState.h"
#include "librarywindow/FilterRow.h"
#include "librarywindow/LibraryControls.h"
#include "librarywindow/LibraryFooter.h"
#include "librarywindow/LibraryNotices.h"
#include "librarywindow/LibraryToolbar.h"

#include "UserDefaults.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace LibraryTest;

namespace {

// Flattens a menu into one string per action so a whole menu can be checked in a single QCOMPARE.
// A separator becomes "—", an action with an icon gets " ✓" (the scope menu's current entry
// carries the icon in these tests), and a checkable action that is checked gets " ☑". A checkable
// action that is unchecked gets no suffix, so "Has a note" and "Has a note ☑" tell the two states
// apart.
QStringList menuTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions()) {
        // Separators have no text of their own, so "—" stands in for them; otherwise the list
        // would hold an empty string that reads the same as a blank title.
        QString title = action->isSeparator() ? QStringLiteral("—") : action->text();
        if (!action->icon().isNull())
            title += QStringLiteral(" ✓");
        if (action->isCheckable() && action->isChecked())
            title += QStringLiteral(" ☑");
        titles << title;
    }
    return titles;
}

// Returns the first action whose text matches exactly, or nullptr. Callers call trigger() on the
// result straight away, so the title must match character for character, including the two spaces
// around "·" in tag entries.
QAction* actionTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Reports the selected chips in the fixed order of this list, not in screen order, so the expected
// lists in the data tables must follow that order. Each title must name an existing chip because
// the result of chip() is dereferenced. Hidden chips are skipped, so "Everywhere" counts only
// while it is shown, even if it is still marked selected.
QStringList selectedChips(FilterRow& row)
{
    QStringList selected;
    for (const QString& title : QStringList{"Everywhere", "Library", "Favorites", "Notes", "Archive"}) {
        FilterChip* chip = row.chip(title);
        if (!chip->isHidden() && chip->isSelected())
            selected << title;
    }
    return selected;
}

// Finds a message-box button by its visible text. qobject_cast yields nullptr for a button that is
// not a QPushButton, and the function returns nullptr when no text matches, which the existence
// checks below rely on.
QPushButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

} // namespace

// Each private slot is one Qt Test function. Qt Test calls init() before and cleanup() after every
// one of them, so every function starts from the sample library with a fresh model and view. Slots
// ending in _data supply rows to the slot of the same name, which runs once per row.
class LibraryScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void theSearchBoxFollowsTheQuery();
    void theScopeMenuNarrowsOrWidensASearch();
    void theTagDropDown();
    void theCaptureStatus();
    void everyNewSearchStartsEverywhere_data();
    void everyNewSearchStartsEverywhere();
    void filterChips_data();
    void filterChips();
    void scopeChipsDropTheRefinements();
    void theFiltersMenu();
    void theResultSummary();
    void emptyStates_data();
    void emptyStates();
    void theShortcutKeyCapFollowsTheSettings();
    void theOnboardingBanner();
    void theUsageNotice_data();
    void theUsageNotice();
    void theArchiveHeader_data();
    void theArchiveHeader();
    void emptyingTheArchiveAsksFirstAndDeletesOnlyWhatIsStillArchived();
    void theErrorAlertWaitsForSheetsAndOffersAutomationSettings();
    void theErrorAlertShowsTheCurrentErrorAndClearsOnlyWhatItShowed();
    void alertsReadInAtMostThreeLines_data();
    void alertsReadInAtMostThreeLines();
    void footerStates();
    void footerUndoAndDismiss();
    void focusSearchAndReset();

private:
    // Owns the model. m_model points into it and stays valid only while this is alive.
    std::unique_ptr<ModelFixture> m_fixture;
    // The view under test, built on *m_model. It must go before the fixture does.
    std::unique_ptr<Screen> m_screen;
    AppModel* m_model = nullptr;
};

// Saving the sample library before start() lets the model load that data when it starts. The
// screen is built last because it needs the running model.
void LibraryScreen::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->saveLibrary(sampleLibrary());
    m_model = &m_fixture->start();
    m_screen = std::make_unique<Screen>(*m_model);
}

// The screen was built on the model that the fixture returned from start(), so it is released
// first. Otherwise it would briefly outlive the model it refers to.
void LibraryScreen::cleanup()
{
    m_screen.reset();
    m_fixture.reset();
}

// The search field and the model's query mirror each other both ways. Typing writes to the model,
// and a query set on the model shows in the field. The hint label and the scope/clear buttons swap
// visibility on whether the field holds any text at all.
void LibraryScreen::theSearchBoxFollowsTheQuery()
{
    LibraryToolbar& toolbar = *m_screen->view->toolbar();
    QLineEdit* field = toolbar.searchField();
    auto* scope = toolbar.findChild<QWidget*>(QStringLiteral("scopeMenuButton"));
    auto* clear = toolbar.findChild<QWidget*>(QStringLiteral("clearSearchButton"));
    auto* hint = toolbar.findChild<QWidget*>(QStringLiteral("searchHintLabel"));
    QCOMPARE(field->placeholderText(), QStringLiteral("Search every link"));
    // With an empty query only the hint shows.
    QVERIFY(hint->isVisible() && !scope->isVisible() && !clear->isVisible());

    // A single blank is already text for the toolbar, so the hint goes and both buttons appear,
    // even though blanks alone do not start a search everywhere.
    QTest::keyClicks(field, QStringLiteral(" "));
    QCOMPARE(m_model->query(), QStringLiteral(" "));
    QVERIFY(!hint->isVisible() && scope->isVisible() && clear->isVisible());
    QTest::keyClicks(field, QStringLiteral("soup"));
    QCOMPARE(m_model->query(), QStringLiteral(" soup"));
    // The clear button empties the model's query, and that change empties the field and brings the
    // hint back.
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(m_model->query(), QString());
    QCOMPARE(field->text(), QString());
    QVERIFY(hint->isVisible());

    // A query set elsewhere shows in the field.
    m_model->setQuery(QStringLiteral("#food"));
    QCOMPARE(field->text(), QStringLiteral("#food"));
    // A query that is a lone "#tag" token is drawn in sage. As soon as other words are added, as
    // in "a #food", the text goes back to ink.
    QCOMPARE(field->palette().color(QPalette::Text), Palette::color(PaletteColor::sage, field));
    m_model->setQuery(QStringLiteral("a #food"));
    QCOMPARE(field->palette().color(QPalette::Text), Palette::color(PaletteColor::ink, field));
}

// The scope menu has two entries: "Everywhere" and the current filter under its display name.
// Choosing one sets searchEverywhere.
void LibraryScreen::theScopeMenuNarrowsOrWidensASearch()
{
    LibraryToolbar& toolbar = *m_screen->view->toolbar();
    MenuButton* scope = toolbar.scopeMenu();
    // Setting the filter first and then a new query turns searchEverywhere on, per the rule in
    // everyNewSearchStartsEverywhere. That is why the button reads "Everywhere" even though the
    // filter is Favorites.
    m_model->setFilter(QStringLiteral("Favorites"));
    m_model->setQuery(QStringLiteral("design"));
    QCOMPARE(scope->text(), QStringLiteral("Everywhere"));
    std::unique_ptr<QMenu> menu(scope->buildMenu(nullptr));
    QCOMPARE(menuTitles(*menu), (QStringList{"Everywhere ✓", "Favorites"}));
    actionTitled(*menu, QStringLiteral("Favorites"))->trigger();
    QVERIFY(!m_model->searchEverywhere());
    QCOMPARE(scope->text(), QStringLiteral("Favorites"));

    // The "All links" filter is shown as "Library". searchEverywhere is still off from the
    // Favorites pick, so Library carries the mark and the button reads Library.
    m_model->setFilter(QStringLiteral("All links"));
    menu.reset(scope->buildMenu(nullptr));
    QCOMPARE(menuTitles(*menu), (QStringList{"Everywhere", "Library ✓"}));
    QCOMPARE(scope->text(), QStringLiteral("Library"));
    // The checked entry again changes nothing.
    actionTitled(*menu, QStringLiteral("Library"))->trigger();
    QVERIFY(!m_model->searchEverywhere());
    actionTitled(*menu, QStringLiteral("Everywhere"))->trigger();
    QVERIFY(m_model->searchEverywhere());
}

// The "#" drop-down offers tags while the field is focused and the query is a tag prefix. Picking
// a row replaces the whole browsing state with that tag.
void LibraryScreen::theTagDropDown()
{
    LibraryToolbar& toolbar = *m_screen->view->toolbar();
    QLineEdit* field = toolbar.searchField();
    TagDropdown* dropdown = toolbar.dropdown();
    // Focus only lands once the window is active and the event loop has run, hence QTRY_VERIFY
    // rather than an immediate check.
    m_screen->view->activateWindow();
    toolbar.focusSearch();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("#"));
    QVERIFY(dropdown->isVisible());
    QStringList offered;
    for (TagSuggestionRow* row : dropdown->rows())
        offered << row->tag().name + QStringLiteral(" ") + QString::number(row->tag().count);
    // A bare "#" lists every tag with its count, in alphabetical order.
    QCOMPARE(offered, (QStringList{"design 1", "food 2", "garden 2", "travel 2"}));
    // The drop-down lies over the blocks below the search box.
    QVERIFY(dropdown->geometry().top() > toolbar.mapTo(m_screen->view.get(), QPoint(0, 0)).y());

    // The field now holds "#ga", which leaves one matching row.
    QTest::keyClicks(field, QStringLiteral("ga"));
    QCOMPARE(dropdown->rows().size(), 1);
    // "#gax" matches no tag, so the drop-down hides. The text is still a lone tag token, so it
    // stays sage.
    QTest::keyClicks(field, QStringLiteral("x"));
    QVERIFY(!dropdown->isVisible());
    QCOMPARE(field->palette().color(QPalette::Text), Palette::color(PaletteColor::sage, field));
    // Back to "#ga": the match returns and the drop-down reopens.
    QTest::keyClick(field, Qt::Key_Backspace);
    QVERIFY(dropdown->isVisible());

    // Losing focus closes it; focus brings it back.
    m_screen->list().setFocus();
    QTRY_VERIFY(!dropdown->isVisible());
    toolbar.focusSearch();
    QTRY_VERIFY(dropdown->isVisible());

    // Archive, notes-only and a domain are set before the pick so that the checks below show the
    // pick resets each of them.
    m_model->setFilter(QStringLiteral("Archive"));
    m_model->setNotesOnly(true);
    m_model->setSelectedDomain(QStringLiteral("garden.example"));
    // Clicking the only row (garden) selects that tag. It also clears the query, resets the filter
    // to "All links", clears notes-only and the domain, drops focus from the field and closes the
    // drop-down. With the query empty, the hint label shows again.
    QTest::mouseClick(dropdown->rows().first(), Qt::LeftButton);
    QCOMPARE(m_model->selectedTag(), std::optional(QStringLiteral("garden")));
    QCOMPARE(m_model->query(), QString());
    QCOMPARE(m_model->filter(), QStringLiteral("All links"));
    QVERIFY(!m_model->notesOnly());
    QVERIFY(!m_model->selectedDomain());
    QVERIFY(!field->hasFocus());
    QVERIFY(!dropdown->isVisible());
    QVERIFY(toolbar.findChild<QWidget*>(QStringLiteral("searchHintLabel"))->isVisible());
}

void LibraryScreen::theCaptureStatus()
{
    auto* status = m_screen->view->toolbar()->findChild<QLabel*>(QStringLiteral("captureStatusLabel"));
    QCOMPARE(status->text(), QStringLiteral("On your Mac"));
    // A capture with no browser running fails at once; the status shows "Saving…" only while it
    // runs, so it reads "On your Mac" again when the call returns.
    m_model->capture(CaptureAction::quick);
    // QTRY because the status may be updated from the event loop after capture() returns.
    QTRY_COMPARE(status->text(), QStringLiteral("On your Mac"));
}

// The rule under test: searchEverywhere is switched on only when the query goes from blank-only
// (empty or all spaces) to holding a non-blank character. Every other edit leaves the flag as it
// was. For example, "" to "d" and "  " to "  d" turn it on, while "" to "   ", "de" to "des" and
// "des" to "" do not.
void LibraryScreen::everyNewSearchStartsEverywhere_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("everywhere");

    QTest::newRow("the first character of a search searches everywhere") << "" << "d" << true;
    QTest::newRow("a first character after blanks too") << "  " << "  d" << true;
    QTest::newRow("blanks alone do not") << "" << "   " << false;
    QTest::newRow("editing a running search does not") << "de" << "des" << false;
    QTest::newRow("clearing a search does not") << "des" << "" << false;
}

// The flag is forced off between the two queries so that any effect of setting `before` is
// cleared. Only the `before` to `after` transition can then turn it back on.
void LibraryScreen::everyNewSearchStartsEverywhere()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, everywhere);
    m_model->setQuery(before);
    m_model->setSearchEverywhere(false);
    m_model->setQuery(after);
    QCOMPARE(m_model->searchEverywhere(), everywhere);
}

// Which scope chips are selected, and whether the Everywhere chip shows, as a function of the
// query, filter, flag and notes-only. With no query the chip of the filter is selected, and a
// collection filter such as "Inbox" has no chip. A typed query selects Everywhere or the filter's
// chip by the flag. A blank-only query hides Everywhere and selects nothing. Notes-only selects
// Notes alone.
void LibraryScreen::filterChips_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<bool>("everywhereShown");
    QTest::addColumn<QStringList>("selected");

    QTest::newRow("no query: the scope's chip") << "" << "All links" << true << false << false << QStringList{"Library"};
    QTest::newRow("a collection scope highlights no chip") << "" << "Inbox" << true << false << false << QStringList{};
    QTest::newRow("a typed search everywhere") << "news" << "Favorites" << true << false << true << QStringList{"Everywhere"};
    QTest::newRow("a typed search in the scope") << "news" << "Favorites" << false << false << true << QStringList{"Favorites"};
    QTest::newRow("blanks hide Everywhere and highlight nothing") << "  " << "All links" << true << false << false << QStringList{};
    QTest::newRow("notes on highlights Notes alone") << "" << "Archive" << true << true << false << QStringList{"Notes"};
}

// setSearchEverywhere comes after setQuery so that the row's value overrides the flag turned on by
// a new non-blank query.
void LibraryScreen::filterChips()
{
    QFETCH(QString, query);
    QFETCH(QString, filter);
    QFETCH(bool, everywhere);
    QFETCH(bool, notes);
    QFETCH(bool, everywhereShown);
    QFETCH(QStringList, selected);
    m_model->setQuery(query);
    m_model->setFilter(filter);
    m_model->setSearchEverywhere(everywhere);
    m_model->setNotesOnly(notes);
    FilterRow& row = *m_screen->view->filterRow();
    QCOMPARE(row.everywhereChip()->isVisible(), everywhereShown);
    QCOMPARE(selectedChips(row), selected);
}

// A scope chip sets the filter, turns searchEverywhere off and drops tag, domain and notes-only,
// but keeps the query. The Notes chip only adds notes-only.
void LibraryScreen::scopeChipsDropTheRefinements()
{
    FilterRow& row = *m_screen->view->filterRow();
    m_model->setQuery(QStringLiteral("news"));
    m_model->setSelectedTag(QStringLiteral("food"));
    m_model->setSelectedDomain(QStringLiteral("news.example"));
    m_model->setNotesOnly(true);
    QTest::mouseClick(row.chip(QStringLiteral("Favorites")), Qt::LeftButton);
    QCOMPARE(m_model->filter(), QStringLiteral("Favorites"));
    QVERIFY(!m_model->searchEverywhere());
    QVERIFY(!m_model->selectedTag() && !m_model->selectedDomain() && !m_model->notesOnly());
    QCOMPARE(m_model->query(), QStringLiteral("news"));
    QCOMPARE(selectedChips(row), QStringList{"Favorites"});
    // With a non-blank query the Everywhere chip is shown, and clicking it moves the selection
    // there.
    QTest::mouseClick(row.everywhereChip(), Qt::LeftButton);
    QCOMPARE(selectedChips(row), QStringList{"Everywhere"});

    // "Notes" keeps the scope and the other refinements.
    m_model->setSelectedTag(QStringLiteral("food"));
    QTest::mouseClick(row.chip(QStringLiteral("Notes")), Qt::LeftButton);
    QVERIFY(m_model->notesOnly());
    QCOMPARE(m_model->selectedTag(), std::optional(QStringLiteral("food")));
    QCOMPARE(m_model->filter(), QStringLiteral("Favorites"));

    // A blank query: a scope chip leaves search-everywhere alone.
    m_model->setQuery(QStringLiteral("  "));
    m_model->setSearchEverywhere(true);
    QTest::mouseClick(row.chip(QStringLiteral("Archive")), Qt::LeftButton);
    QVERIFY(m_model->searchEverywhere());
}

// The filters menu is rebuilt from the model each time buildMenu() is called, so every state check
// below builds a fresh menu. Triggering an action changes the model, not the menu already built.
void LibraryScreen::theFiltersMenu()
{
    FilterRow& row = *m_screen->view->filterRow();
    QCOMPARE(row.filtersMenu()->accessibleName(), QStringLiteral("Filter results"));
    std::unique_ptr<QMenu> menu(row.filtersMenu()->buildMenu(nullptr));
    // With no refinement set there are three entries. "Clear refinements" and its separator appear
    // only once a refinement exists.
    QCOMPARE(menuTitles(*menu), (QStringList{"Tags", "Websites", "Has a note"}));
    QMenu* tags = menu->findChild<QMenu*>(QStringLiteral("tagsSubmenu"));
    // Tag entries read "name  ·  count" and are sorted by name. Websites are listed
    // alphabetically, each under an "All …" entry and a separator.
    QCOMPARE(menuTitles(*tags), (QStringList{"All tags", "—", "design  ·  1", "food  ·  2", "garden  ·  1", "travel  ·  2"}));
    QMenu* websites = menu->findChild<QMenu*>(QStringLiteral("websitesSubmenu"));
    QCOMPARE(menuTitles(*websites), (QStringList{"All websites", "—", "design.example", "garden.example", "news.example",
                                                 "old.example", "recipes.example", "travel.example"}));
    actionTitled(*tags, QStringLiteral("food  ·  2"))->trigger();
    actionTitled(*websites, QStringLiteral("recipes.example"))->trigger();
    QCOMPARE(m_model->selectedTag(), std::optional(QStringLiteral("food")));
    QCOMPARE(m_model->selectedDomain(), std::optional(QStringLiteral("recipes.example")));
    // The list updates asynchronously. Only one sample link has both the food tag and
    // recipes.example.
    QTRY_COMPARE(m_screen->rows().linkCount(), 1);

    menu.reset(row.filtersMenu()->buildMenu(nullptr));
    QCOMPARE(menuTitles(*menu), (QStringList{"Tags", "Websites", "Has a note", "—", "Clear refinements"}));
    actionTitled(*menu, QStringLiteral("Has a note"))->trigger();
    QVERIFY(m_model->notesOnly());
    menu.reset(row.filtersMenu()->buildMenu(nullptr));
    QCOMPARE(menuTitles(*menu)[2], QStringLiteral("Has a note ☑"));
    // The query is set before clearing to show that "Clear refinements" leaves the search alone.
    m_model->setQuery(QStringLiteral("soup"));
    actionTitled(*menu, QStringLiteral("Clear refinements"))->trigger();
    QVERIFY(!m_model->selectedTag() && !m_model->selectedDomain() && !m_model->notesOnly());
    QCOMPARE(m_model->query(), QStringLiteral("soup"));

    // Tag counts follow the scope.
    m_model->setQuery(QString());
    m_model->setFilter(QStringLiteral("Archive"));
    menu.reset(row.filtersMenu()->buildMenu(nullptr));
    QCOMPARE(menuTitles(*menu->findChild<QMenu*>(QStringLiteral("tagsSubmenu"))),
             (QStringList{"All tags", "—", "garden  ·  1"}));
}

// The summary shows only while there is a query or a refinement. With a query it reads "<scope> ·
// “query”". With refinements alone it reads "Filtered library" and lists one chip per refinement.
void LibraryScreen::theResultSummary()
{
    ResultSummary& summary = *m_screen->view->resultSummary();
    QVERIFY(!summary.isVisible());
    m_model->setQuery(QStringLiteral("recipes"));
    QVERIFY(summary.isVisible());
    // The new query turned searchEverywhere on, hence "Everywhere".
    QCOMPARE(summary.text(), QStringLiteral("Everywhere · “recipes”"));
    // Going from "recipes" to blanks is an edit, not a new search, so the flag stays on. The
    // blanks are still shown quoted as they are.
    m_model->setQuery(QStringLiteral("   "));
    QCOMPARE(summary.text(), QStringLiteral("Everywhere · “   ”"));
    m_model->setQuery(QString());
    m_model->setSelectedTag(QStringLiteral("food"));
    m_model->setSelectedDomain(QStringLiteral("recipes.example"));
    m_model->setNotesOnly(true);
    QCOMPARE(summary.text(), QStringLiteral("Filtered library"));
    QCOMPARE(summary.chips(), (QStringList{"#food", "recipes.example", "Has note"}));
    // With nothing left to show, the summary stays over the empty state.
    QTRY_VERIFY(m_screen->view->emptyState()->isVisible());
    QVERIFY(summary.isVisible());
    // The clear button drops all refinements and also turns searchEverywhere back on. With the
    // query empty as well, the summary hides.
    QTest::mouseClick(summary.findChild<QWidget*>(QStringLiteral("clearFiltersButton")), Qt::LeftButton);
    QVERIFY(!m_model->selectedTag() && !m_model->selectedDomain() && !m_model->notesOnly());
    QVERIFY(m_model->searchEverywhere());
    QVERIFY(!summary.isVisible());
}

// Each row sets a scope and search and expects one empty-state title, message and key cap. The key
// cap is empty when the state does not advertise the capture shortcut. A blank-only query counts
// as a search here, and so does notes-only, so both get the no-match state instead of the scope's
// own empty state.
void LibraryScreen::emptyStates_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<bool>("notes");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("keyCap");

    QTest::newRow("favorites with none is nothing here yet")
        << "Favorites" << "" << true << false << "A little room for good things." << "Open a browser tab and press" << "⇧⌘K";
    QTest::newRow("a search with no match")
        << "All links" << "zzzz" << true << false << "No matching links." << "Try fewer words, another tag, or clear your filters." << "";
    QTest::newRow("blanks over an empty scope count as a search")
        << "Read later" << "  " << true << false << "No matching links." << "Try fewer words, another tag, or clear your filters." << "";
    QTest::newRow("an archive with notes only and no note is no match")
        << "Archive" << "" << true << true << "No matching links." << "Try fewer words, another tag, or clear your filters." << "";
}

// The filter is set before the query, and the flag after it, for the same override reason as in
// filterChips. The empty state replaces the list after the list has updated, hence QTRY.
void LibraryScreen::emptyStates()
{
    QFETCH(QString, filter);
    QFETCH(QString, query);
    QFETCH(bool, everywhere);
    QFETCH(bool, notes);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, keyCap);
    m_model->setFilter(filter);
    m_model->setQuery(query);
    m_model->setSearchEverywhere(everywhere);
    m_model->setNotesOnly(notes);
    QTRY_VERIFY(m_screen->view->emptyState()->isVisible());
    QVERIFY(!m_screen->list().isVisible());
    EmptyState& empty = *m_screen->view->emptyState();
    QCOMPARE(empty.title(), title);
    QCOMPARE(empty.message(), message);
    QCOMPARE(empty.keyCap(), keyCap);
}

void LibraryScreen::theShortcutKeyCapFollowsTheSettings()
{
    // An archive emptied of its one link: "Nothing archived."
    QVERIFY(m_model->setArchived(false, m_model->archivedIDs()));
    m_model->setArchiveUndo(std::nullopt);
    m_model->setFilter(QStringLiteral("Archive"));
    QTRY_VERIFY(m_screen->view->emptyState()->isVisible());
    QCOMPARE(m_screen->view->emptyState()->title(), QStringLiteral("Nothing archived."));
    QCOMPARE(m_screen->view->emptyState()->message(), QStringLiteral("Swipe left on a saved link to move it here."));

    // Favorites shows the key-cap empty state in this library (see emptyStates). Reconfiguring the
    // quick-capture shortcut must update both the key cap there and the footer hint text.
    m_model->setFilter(QStringLiteral("Favorites"));
    m_model->configureShortcut(CaptureShortcut{31, CaptureShortcut::commandKey | CaptureShortcut::optionKey, "O"},
                               CaptureAction::quick);
    QCOMPARE(m_screen->view->emptyState()->keyCap(), QStringLiteral("⌥⌘O"));
    QCOMPARE(m_screen->view->footer()->statusText(), QStringLiteral("⌥⌘O to save a tab"));
}

// The banner shows for as long as onboarding is not completed. Closing the tour with
// setShowingOnboarding(false) does not hide it. Only completeOnboarding() does.
void LibraryScreen::theOnboardingBanner()
{
    // A fresh start: onboarding not completed; the tour opens by itself and the banner waits.
    OnboardingBanner& banner = *m_screen->view->onboardingBanner();
    QVERIFY(!m_model->onboardingCompleted());
    QVERIFY(banner.isVisible());
    m_model->setShowingOnboarding(false);
    // Continue reopens the tour. The tour is closed first so that the click can be seen to open
    // it.
    QTest::mouseClick(banner.findChild<QWidget*>(QStringLiteral("onboardingContinueButton")), Qt::LeftButton);
    QVERIFY(m_model->showingOnboarding());
    m_model->setShowingOnboarding(false);
    QVERIFY(banner.isVisible());
    m_model->completeOnboarding();
    QVERIFY(!banner.isVisible());
}

// Every button of the notice hides it and records that the notice was seen. Only "Turn off"
// disables analytics, and only "Settings" calls showSettings.
void LibraryScreen::theUsageNotice_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("analytics");
    QTest::addColumn<bool>("settingsShown");

    QTest::newRow("Settings opens the settings") << "usageSettingsButton" << true << true;
    QTest::newRow("Turn off stops usage counts") << "usageTurnOffButton" << false << false;
    QTest::newRow("the dismiss button only dismisses") << "usageDismissButton" << true << false;
}

void LibraryScreen::theUsageNotice()
{
    QFETCH(QString, button);
    QFETCH(bool, analytics);
    QFETCH(bool, settingsShown);
    bool shown = false;
    // showSettings is a callback on the model. The lambda records whether the notice invoked it.
    m_model->showSettings = [&shown] { shown = true; };
    UsageNotice& notice = *m_screen->view->usageNotice();
    QVERIFY(notice.isVisible());
    QTest::mouseClick(notice.findChild<QWidget*>(button), Qt::LeftButton);
    QVERIFY(!notice.isVisible());
    QCOMPARE(m_model->analyticsEnabled(), analytics);
    QCOMPARE(shown, settingsShown);
    // The seen flag is stored in user defaults. A screen built later reads it and starts with the
    // notice hidden.
    QCOMPARE(m_fixture->defaults->boolValue(QStringLiteral("hasSeenUsageNotice")), std::optional(true));
    // Never again, on a screen built later.
    Screen again(*m_model);
    QVERIFY(!again.view->usageNotice()->isVisible());
}

// The header shows only in the Archive scope, only while archived links exist, and not while a
// query searches everywhere. A query kept to the archive (flag off) keeps it.
void LibraryScreen::theArchiveHeader_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<bool>("archivedLinks");
    QTest::addColumn<bool>("shown");

    QTest::newRow("the archive scope with archived links") << "Archive" << "" << true << true << true;
    QTest::newRow("not in another scope") << "All links" << "" << true << true << false;
    QTest::newRow("not with an empty archive") << "Archive" << "" << true << false << false;
    QTest::newRow("not while a search runs everywhere") << "Archive" << "old" << true << true << false;
    QTest::newRow("while a search keeps to the archive") << "Archive" << "old" << false << true << true;
}

// The archive is emptied before the filter is set, so the view never shows the row's scope with
// stale contents. The flag is set last to override the one turned on by a new query.
void LibraryScreen::theArchiveHeader()
{
    QFETCH(QString, filter);
    QFETCH(QString, query);
    QFETCH(bool, everywhere);
    QFETCH(bool, archivedLinks);
    QFETCH(bool, shown);
    if (!archivedLinks)
        QVERIFY(m_model->setArchived(false, m_model->archivedIDs()));
    m_model->setFilter(filter);
    m_model->setQuery(query);
    m_model->setSearchEverywhere(everywhere);
    QCOMPARE(m_screen->view->archiveHeader()->isVisible(), shown);
}

// Emptying the archive asks first. On confirmation it deletes the links that are archived at that
// moment, not those counted when the question was asked, and once the change is written it shows
// an "Archive emptied" notice.
void LibraryScreen::emptyingTheArchiveAsksFirstAndDeletesOnlyWhatIsStillArchived()
{
    m_model->setFilter(QStringLiteral("Archive"));
    const QUuid old = linkTitled(*m_model, "An old archived page").id;
    const QUuid grid = linkTitled(*m_model, "Grid systems in design").id;
    // The sample library already holds one archived link (old). Archiving grid makes two, giving
    // the plural "2 links" below.
    QVERIFY(m_model->setArchived(true, {grid}));
    auto* empty = m_screen->view->archiveHeader()->findChild<QWidget*>(QStringLiteral("emptyArchiveButton"));
    QCOMPARE(empty->toolTip(), QStringLiteral("Permanently delete all archived links"));

    // Cancel keeps everything.
    QTest::mouseClick(empty, Qt::LeftButton);
    QMessageBox* alert = m_screen->view->alert();
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), QStringLiteral("Permanently delete 2 links?"));
    QCOMPARE(alert->informativeText(), QStringLiteral("These archived links, notes, and tags will be removed from this Mac. "
                                                      "This cannot be undone. Links outside Archive are kept."));
    // Only Cancel and "Delete forever".
    QCOMPARE(alert->buttons().size(), 2);
    buttonTitled(alert, QStringLiteral("Cancel"))->click();
    QTRY_VERIFY(!m_screen->view->alert());
    QCOMPARE(m_model->archivedIDs().size(), 2);

    // A link restored while the question is up is kept.
    QTest::mouseClick(empty, Qt::LeftButton);
    alert = m_screen->view->alert();
    // grid is restored after the question is up, so the confirmation must skip it and delete only
    // old.
    QVERIFY(m_model->setArchived(false, {grid}));
    buttonTitled(alert, QStringLiteral("Delete forever"))->click();
    QTRY_VERIFY(!m_screen->view->alert());
    // linkTitled yields a link with a null id when no link has that title, so a null id means old
    // was deleted and a non-null one means grid was kept.
    QVERIFY(linkTitled(*m_model, "An old archived page").id.isNull());
    QVERIFY(!linkTitled(*m_model, "Grid systems in design").id.isNull());
    QVERIFY(!m_model->archivedIDs().contains(old));
    m_model->flush(); // the notice comes once the file is written
    QCOMPARE(m_model->toast()->title, QStringLiteral("Archive emptied"));

    // One archived link: the singular.
    QVERIFY(m_model->setArchived(true, {grid}));
    QTest::mouseClick(empty, Qt::LeftButton);
    QCOMPARE(m_screen->view->alert()->text(), QStringLiteral("Permanently delete 1 link?"));
    // reject() closes the box without deleting, leaving grid archived.
    m_screen->view->alert()->reject();
}

// The error alert is held back while a link is selected, which these tests treat as a sheet being
// open, and appears once the selection is cleared. An error whose text contains "Automation", with
// that capital letter, gets a second "Automation Settings" button.
void LibraryScreen::theErrorAlertWaitsForSheetsAndOffersAutomationSettings()
{
    const QUuid some = linkTitled(*m_model, "Porto walking tour").id;
    m_model->setSelectedID(some);
    m_model->setError(QStringLiteral("Couldn’t write to your library. Disk full."));
    // One pass of the event loop gives the view its chance to show the alert. It must still be
    // absent while a link is selected.
    QApplication::processEvents();
    QVERIFY(!m_screen->view->alert());
    m_model->setSelectedID(std::nullopt);
    QTRY_VERIFY(m_screen->view->alert());
    QMessageBox* alert = m_screen->view->alert();
    QCOMPARE(alert->text(), QStringLiteral("Couldn’t finish that"));
    QCOMPARE(alert->informativeText(), QStringLiteral("Couldn’t write to your library. Disk full."));
    QCOMPARE(alert->buttons().size(), 1);
    // Dismissing the alert clears the model's error.
    buttonTitled(alert, QStringLiteral("OK"))->click();
    QTRY_VERIFY(!m_model->error());

    m_model->setError(QStringLiteral("Allow Automation for Safari."));
    QTRY_VERIFY(m_screen->view->alert());
    QVERIFY(buttonTitled(m_screen->view->alert(), QStringLiteral("Automation Settings")));
    m_screen->view->alert()->reject();
    QTRY_VERIFY(!m_model->error());

    // The word in lower case offers no second button.
    m_model->setError(QStringLiteral("automation is off."));
    QTRY_VERIFY(m_screen->view->alert());
    QCOMPARE(m_screen->view->alert()->buttons().size(), 1);
    m_screen->view->alert()->reject();
    QTRY_VERIFY(!m_model->error());
}

// One alert at a time is reused for each new error. Its text and buttons follow the latest error,
// and dismissing it clears only the error it was showing at that moment.
void LibraryScreen::theErrorAlertShowsTheCurrentErrorAndClearsOnlyWhatItShowed()
{
    m_model->setError(QStringLiteral("Couldn’t write to your library. Disk full."));
    QTRY_VERIFY(m_screen->view->alert());
    QMessageBox* alert = m_screen->view->alert();
    // A second error while the alert is up: the same alert shows it, with its buttons.
    m_model->setError(QStringLiteral("Allow Automation for Safari."));
    QTRY_COMPARE(alert->informativeText(), QStringLiteral("Allow Automation for Safari."));
    QCOMPARE(m_screen->view->alert(), alert);
    QVERIFY(buttonTitled(alert, QStringLiteral("Automation Settings")));
    // An error without "Automation" drops the second button again.
    m_model->setError(QStringLiteral("Couldn’t read your library."));
    QTRY_COMPARE(alert->informativeText(), QStringLiteral("Couldn’t read your library."));
    QCOMPARE(alert->buttons().size(), 1);
    buttonTitled(alert, QStringLiteral("OK"))->click();
    QTRY_VERIFY(!m_model->error());
    QTRY_VERIFY(!m_screen->view->alert());

    // An error that arrives just as the user dismisses the older one stays, and is shown next.
    m_model->setError(QStringLiteral("First failure."));
    QTRY_VERIFY(m_screen->view->alert());
    alert = m_screen->view->alert();
    m_model->setError(QStringLiteral("Second failure."));
    // Checked without waiting: the alert has not taken up the second error yet, so the OK click
    // below is a dismissal of the first one.
    QCOMPARE(alert->informativeText(), QStringLiteral("First failure."));
    buttonTitled(alert, QStringLiteral("OK"))->click();
    // The dismissal cleared only "First failure.". The newer error stays, and a new alert is
    // opened for it.
    QCOMPARE(m_model->error(), std::optional(QStringLiteral("Second failure.")));
    QTRY_VERIFY(m_screen->view->alert() && m_screen->view->alert() != alert);
    QCOMPARE(m_screen->view->alert()->informativeText(), QStringLiteral("Second failure."));
    m_screen->view->alert()->reject();
    QTRY_VERIFY(!m_model->error());
}

// Each row raises one alert. An empty error stands for the archive-emptying confirmation, the rest
// are error texts. Every alert's message must wrap to between one and three lines at the alert's
// width.
void LibraryScreen::alertsReadInAtMostThreeLines_data()
{
    QTest::addColumn<QString>("error"); // empty: the archive-emptying confirmation
    QTest::newRow("the archive-emptying confirmation") << QString();
    QTest::newRow("a failed write")
        << QStringLiteral("Couldn’t write to your library. The file “library.json” couldn’t be saved: No space "
                          "left on device.");
    QTest::newRow("a library that failed to load")
        << QStringLiteral("Your library couldn’t be opened. Restore a valid backup and restart Tuckery. "
                          "Your original file is unchanged.");
    QTest::newRow("a browser without Automation access")
        << QStringLiteral("Allow Tuckery to read tabs from Google Chrome in System Settings → Privacy & "
                          "Security → Automation, then try again.");
    QTest::newRow("a library folder that couldn’t be shown")
        << QStringLiteral("Your library’s folder couldn’t be shown. The library file is "
                          "“/home/someone/.local/share/Tuckery/library.json”.");
}

void LibraryScreen::alertsReadInAtMostThreeLines()
{
    QFETCH(QString, error);
    const InterfaceFont font;
    if (error.isEmpty()) {
        m_model->setFilter(QStringLiteral("Archive"));
        QTest::mouseClick(m_screen->view->archiveHeader()->findChild<QWidget*>(QStringLiteral("emptyArchiveButton")),
                          Qt::LeftButton);
    } else {
        m_model->setError(error);
    }
    // Both paths open the alert from the event loop, so it is awaited.
    QTRY_VERIFY(m_screen->view->alert() && m_screen->view->alert()->isVisible());
    QMessageBox* alert = m_screen->view->alert();
    // messageLines counts the wrapped lines of the alert's message. The failure text reports the
    // count and the alert's width to show which layout overflowed.
    const int lines = messageLines(alert);
    QVERIFY2(lines >= 1 && lines <= 3, qPrintable(QStringLiteral("%1 lines in an alert %2 pixels wide")
                                                       .arg(lines)
                                                       .arg(alert->width())));
    alert->reject();
}

// The footer has three states, with precedence undo over notice over hint. The hint shows the
// capture shortcut, and its wording changes with close-after-quick-save. Clicking the hint opens
// settings.
void LibraryScreen::footerStates()
{
    LibraryFooter& footer = *m_screen->view->footer();
    QCOMPARE(footer.state(), LibraryFooter::State::hint);
    QCOMPARE(footer.statusText(), QStringLiteral("⇧⌘K to save a tab"));
    m_model->setCloseAfterQuickSave(true);
    QCOMPARE(footer.statusText(), QStringLiteral("⇧⌘K to save & close a tab"));
    bool settings = false;
    m_model->showSettings = [&settings] { settings = true; };
    QTest::mouseClick(footer.findChild<QWidget*>(QStringLiteral("captureShortcutHint")), Qt::LeftButton);
    QVERIFY(settings);

    // Raising a notice switches the footer from hint to notice and shows the notice's title.
    m_model->notify(CaptureNotice(QStringLiteral("Couldn’t save"), QStringLiteral("No browser."), true, false, std::nullopt));
    QCOMPARE(footer.state(), LibraryFooter::State::notice);
    QCOMPARE(footer.statusText(), QStringLiteral("Couldn’t save"));
    // Two archived links: the undo bar wins over any notice.
    QVERIFY(m_model->setArchived(true, {linkTitled(*m_model, "Porto walking tour").id,
                                        linkTitled(*m_model, "Three days in Lisbon").id}));
    // copy() runs while the undo is pending, yet the footer stays in its undo state and reads the
    // archived count followed by the Undo button text.
    m_model->copy(linkTitled(*m_model, "Morning news digest"));
    QCOMPARE(footer.state(), LibraryFooter::State::undo);
    QCOMPARE(footer.statusText(), QStringLiteral("2 links archived Undo"));
    QVERIFY(footer.isVisible());
    QCOMPARE(footer.findChild<QWidget*>(QStringLiteral("dismissUndoButton"))->accessibleName(),
             QStringLiteral("Dismiss undo"));
    // With the undo gone, the footer falls back to the notice raised by copy(), whose title this
    // string checks.
    m_model->setArchiveUndo(std::nullopt);
    QCOMPARE(footer.state(), LibraryFooter::State::notice);
    QCOMPARE(footer.statusText(), QStringLiteral("Tuckery"));
    // The notice goes by itself (shortened in the suites).
    QTRY_COMPARE(footer.state(), LibraryFooter::State::hint);
}

// Undo restores the archived link and leaves the undo state. Dismiss leaves the undo state but
// keeps the link archived.
void LibraryScreen::footerUndoAndDismiss()
{
    LibraryFooter& footer = *m_screen->view->footer();
    const QUuid id = linkTitled(*m_model, "Porto walking tour").id;
    QVERIFY(m_model->setArchived(true, {id}));
    QCOMPARE(footer.statusText(), QStringLiteral("1 link archived Undo"));
    QTest::mouseClick(footer.findChild<QWidget*>(QStringLiteral("undoArchiveButton")), Qt::LeftButton);
    QVERIFY(!linkTitled(*m_model, "Porto walking tour").isArchived);
    QVERIFY(footer.state() != LibraryFooter::State::undo);

    QVERIFY(m_model->setArchived(true, {id}));
    QTest::mouseClick(footer.findChild<QWidget*>(QStringLiteral("dismissUndoButton")), Qt::LeftButton);
    QVERIFY(footer.state() != LibraryFooter::State::undo);
    QVERIFY(linkTitled(*m_model, "Porto walking tour").isArchived);
}

// Escape in the search field with a swiped row open closes only the row. resetView() drops focus
// from the search and scrolls the list back to its top.
void LibraryScreen::focusSearchAndReset()
{
    LibraryView& view = *m_screen->view;
    view.activateWindow();
    view.focusSearch();
    QTRY_VERIFY(view.toolbar()->searchField()->hasFocus());
    QTest::keyClicks(view.toolbar()->searchField(), QStringLiteral("tomato"));
    // Escape closes an open row only; the search stays.
    m_model->setSwipedLinkID(linkTitled(*m_model, "Tomato soup recipe").id);
    QTest::keyClick(view.toolbar()->searchField(), Qt::Key_Escape);
    QVERIFY(!m_model->swipedLinkID());
    QCOMPARE(m_model->query(), QStringLiteral("tomato"));

    // Scrolling first gives resetView() an offset to undo, so the zero row and zero offset checked
    // below come from the reset.
    view.list()->scrollByPixels(100);
    view.resetView();
    QVERIFY(!view.toolbar()->searchField()->hasFocus());
    QCOMPARE(view.list()->anchorRow(), 0);
    QCOMPARE(view.list()->anchorOffset(), 0.0);
}

// Creates the application object that widget tests need, then runs every test slot of
// LibraryScreen.
QTEST_MAIN(LibraryScreen)
#include "tst_LibraryScreen.moc"
