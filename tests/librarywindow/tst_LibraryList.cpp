// The library list on the real model: day groups and "Best matches", rebuilding only when what
// the groups depend on changes, the midnight roll-over, painted rows and what their parts do,
// keyboard use, keeping its place, and drawing only what is on screen.
#include "LibraryTestSupport.h"

#include "days/LinkDay.h"

#include "icons/SiteIconLoader.h"
#include "librarywindow/LinkRow.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDesktopServices>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolTip>

using namespace LibraryTest;

namespace {

// Records the addresses the desktop would open, instead of starting a browser.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    // Registering for both schemes routes every http and https address that
    // QDesktopServices::openUrl receives to this object's open slot.
    OpenedUrls()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    }
    ~OpenedUrls() override
    {
        // Unregistering in the destructor keeps later tests from calling into a destroyed object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    // The addresses in the order they were opened.
    QList<QUrl> urls;
public Q_SLOTS:
    // The handler is invoked by its name, "open", so it has to be a slot.
    void open(const QUrl& url) { urls.append(url); }
};

// Gives each group as "label (count)", for example "Today (3)", so the headings and their counts
// are compared in one list.
QStringList headings(const LibraryListModel& rows)
{
    QStringList labels;
    for (const auto& group : rows.groups())
        labels << group.label + QStringLiteral(" (") + QString::number(group.count) + QStringLiteral(")");
    return labels;
}

// Heading rows are skipped, leaving only the link titles in display order.
QStringList titlesInOrder(const LibraryListModel& rows)
{
    QStringList titles;
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (!rows.isHeading(row))
            titles << rows.link(row).title;
    }
    return titles;
}

// Clicks a part of a link's row.
void clickPart(Screen& screen, const AppModel& model, const QString& title, LinkRow::Part part, int tag = -1)
{
    // The row is scrolled into view first so that its frame on screen is not empty.
    const int row = screen.rowOf(model, title);
    screen.list().scrollTo(screen.rows().index(row));
    const QRectF frame = screen.list().linkFrame(row);
    QVERIFY(!frame.isEmpty());
    // The layout's rectangles are relative to the row's frame; adding frame.topLeft() below turns
    // them into viewport coordinates.
    const LinkRow::Layout* layout = screen.list().rowLayout(row);
    QRectF rect;
    switch (part) {
    case LinkRow::Part::title: rect = layout->titleBlock; break;
    case LinkRow::Part::note: rect = layout->noteBlock; break;
    // For a tag, tag must be a valid chip index; the default of -1 is meant only for the other
    // parts.
    case LinkRow::Part::tag: rect = layout->chips.at(tag); break;
    case LinkRow::Part::edit: rect = layout->edit; break;
    case LinkRow::Part::favorite: rect = layout->favorite; break;
    case LinkRow::Part::options: rect = layout->options; break;
    // Part::none clicks the site icon tile, a spot that should do nothing.
    case LinkRow::Part::none: rect = layout->icon; break;
    }
    QTest::mouseClick(screen.list().viewport(), Qt::LeftButton, {}, (rect.center() + frame.topLeft()).toPoint());
}

// Separators come out as "—" and other entries as their raw text, so expected menus can be written
// as plain string lists.
QStringList menuTitles(const QMenu* menu)
{
    QStringList titles;
    for (const QAction* action : menu->actions())
        titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return titles;
}

} // namespace

class LibraryList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void dayGroupsNewestFirst();
    void aTypedQueryRanksBestMatchesByRelevanceThenDate();
    void aQueryOfBlanksKeepsTheDayGroups();
    void rowsAreRebuiltOnlyWhenTheirInputsChangeAndOnceForABurst();
    void headingsRollOverAtMidnight();
    void everyScopeIsGroupedAsItsOwnLinksWouldBe_data();
    void everyScopeIsGroupedAsItsOwnLinksWouldBe();
    void aChangedLibraryIsGroupedAsGroupingItAfreshWould_data();
    void aChangedLibraryIsGroupedAsGroupingItAfreshWould();
    void rowPartsCallTheModel_data();
    void rowPartsCallTheModel();
    void menusOfARow_data();
    void menusOfARow();
    void menuEntriesAct();
    void hoverAndTooltips();
    void keyboardMovesBetweenLinksAndParts();
    void theListKeepsItsPlaceWhenTheLibraryChanges();
    void assistiveTechnologySeesTheRowsAndTheirActions();
    void everyRowOffersItsThreeNamedActions_data();
    void everyRowOffersItsThreeNamedActions();
    void aLargeListDrawsOnlyTheRowsOnScreen();
    void siteIconsAreAskedForOnlyForRowsOnScreen();

private:
    // The screen refers to the fixture's model, so cleanup and the tests that rebuild both always
    // reset m_screen before m_fixture.
    std::unique_ptr<ModelFixture> m_fixture;
    std::unique_ptr<Screen> m_screen;
};


void LibraryList::init()
{
    // Every test starts on a fresh fixture holding the sample library and a screen showing it.
    m_fixture = std::make_unique<ModelFixture>();
    m_fixture->saveLibrary(sampleLibrary());
    m_screen = std::make_unique<Screen>(m_fixture->start());
}

void LibraryList::cleanup()
{
    m_screen.reset();
    m_fixture.reset();
}

void LibraryList::everyScopeIsGroupedAsItsOwnLinksWouldBe_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("notesOnly");
    // Each row sets a filter, an optional tag and the notes-only switch; an empty tag leaves no
    // tag selected.
    QTest::newRow("the whole library is grouped") << QStringLiteral("All links") << QString() << false;
    QTest::newRow("most of the library, without the archive") << QStringLiteral("All links") << QStringLiteral("common") << false;
    QTest::newRow("a few favourites") << QStringLiteral("Favorites") << QString() << false;
    QTest::newRow("the archive") << QStringLiteral("Archive") << QString() << false;
    QTest::newRow("links with a note") << QStringLiteral("All links") << QString() << true;
}

void LibraryList::everyScopeIsGroupedAsItsOwnLinksWouldBe()
{
    QFETCH(QString, scope);
    QFETCH(QString, tag);
    QFETCH(bool, notesOnly);
    // Links over many days, out of order, several made at the same instant, some favourite,
    // some archived, some with a note.
    QList<SavedLink> links;
    for (int i = 0; i < 400; ++i) {
        // Ages are spread out of order: i = 1 gives 7919 % 300 = 119, so 119 × 5 hours + 1; i = 2
        // gives 238 × 5 hours + 2. Multiples of 5 add nothing, so i = 0 and i = 300 both land on
        // age 0 and share an instant.
        const double age = (i * 7919 % 300) * 5 * LibraryTest::hour + (i % 5 == 0 ? 0 : i);
        SavedLink made = LibraryTest::link(QStringLiteral("https://site%1.example/%2").arg(i % 13).arg(i),
                                           QStringLiteral("Link %1").arg(i), age,
                                           i % 10 == 0 ? QStringList{} : QStringList{QStringLiteral("common")});
        // Favourites are every 17th link, archived links every 9th, and links with a note every
        // 3rd; the three sets overlap.
        made.isFavorite = i % 17 == 0;
        made.isArchived = i % 9 == 0;
        if (i % 3 == 0)
            made.note = QStringLiteral("a note");
        links.append(made);
    }
    Library library;
    library.setLinks(links);
    ModelFixture fixture;
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    LibraryListModel rows(model);
    // Forces any pending rebuild, then groups the model's visible positions afresh with
    // LinkDay::group, using the list's own now, the system time zone and the default locale. It
    // flattens the result as -1 for each heading followed by the day's positions, and compares
    // that with the list row by row, along with the labels and the link count.
    const auto same = [&] {
        rows.refreshNow();
        const QList<qsizetype> positions = model.visibleLinkPositions();
        const QList<LinkDay> days = LinkDay::group(model.library().links(), positions, rows.now(),
                                                   QTimeZone::systemTimeZone(), QLocale());
        QList<qint64> expected;
        QStringList labels;
        for (const LinkDay& day : days) {
            labels << day.label() + QStringLiteral(" (") + QString::number(day.count()) + QStringLiteral(")");
            expected.append(-1);
            for (qsizetype i = 0; i < day.count(); ++i)
                expected.append(day.position(i));
        }
        QList<qint64> shown;
        for (int row = 0; row < rows.rowCount(); ++row)
            shown.append(rows.isHeading(row) ? -1 : rows.linkPosition(row));
        QCOMPARE(headings(rows), labels);
        QCOMPARE(shown, expected);
        QCOMPARE(rows.linkCount(), positions.size());
    };

    // The list is checked once before any filter and again after the scope is applied.
    same();
    model.setFilter(scope);
    if (!tag.isEmpty())
        model.setSelectedTag(tag);
    model.setNotesOnly(notesOnly);
    same();
    // A changed library is grouped afresh.
    model.favorite(model.library().links().at(1));
    QTRY_VERIFY(model.library().links().at(1).isFavorite);
    same();
}

void LibraryList::aChangedLibraryIsGroupedAsGroupingItAfreshWould_data()
{
    // Steps, each made on the library the step before left; `followed`: the list follows them
    // without grouping the whole library again.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("followed");
    QTest::newRow("a link saved now") << QStringList{"save now"} << true;
    QTest::newRow("links saved at one instant") << QStringList{"save now", "save now", "save now"} << true;
    QTest::newRow("a link of an older day") << QStringList{"save 10 days ago"} << true;
    QTest::newRow("a link made when another was") << QStringList{"save when link 5 was"} << true;
    QTest::newRow("a link of a day without links") << QStringList{"save 400 days ago"} << true;
    QTest::newRow("an edit") << QStringList{"edit"} << true;
    QTest::newRow("a favourite") << QStringList{"favourite"} << true;
    QTest::newRow("an archived link") << QStringList{"archive"} << true;
    QTest::newRow("a deletion") << QStringList{"delete"} << true;
    QTest::newRow("the only link of its day deleted") << QStringList{"delete the lone link"} << true;
    QTest::newRow("the archive emptied") << QStringList{"empty the archive"} << true;
    QTest::newRow("one change after another")
        << QStringList{"save now", "edit", "save 400 days ago", "delete", "save when link 5 was",
                       "archive", "favourite", "delete the lone link", "empty the archive", "save now"}
        << true;
    // Both of these are expected to make the list build its day index again, unlike the rows
    // above.
    QTest::newRow("a tag renamed") << QStringList{"rename a tag"} << false;
    QTest::newRow("a change undone") << QStringList{"save now", "undo"} << false;
}

void LibraryList::aChangedLibraryIsGroupedAsGroupingItAfreshWould()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, followed);
    // Links over many days, out of order, several made at the same instant, some archived, and
    // one alone on its day.
    QList<SavedLink> links;
    // The largest age here is 299 × 5 = 1495 hours plus at most 299, about 62 days, so the
    // 200-day-old lone link below has a day to itself.
    for (int i = 0; i < 300; ++i) {
        const double age = (i * 7919 % 300) * 5 * LibraryTest::hour + (i % 5 == 0 ? 0 : i);
        SavedLink made = LibraryTest::link(QStringLiteral("https://site%1.example/%2").arg(i % 13).arg(i),
                                           QStringLiteral("Link %1").arg(i), age, {QStringLiteral("common")});
        made.isArchived = i % 9 == 0;
        links.append(made);
    }
    links.append(LibraryTest::link(QStringLiteral("https://alone.example/"), QStringLiteral("Lone link"),
                                   200 * LibraryTest::day));
    Library library;
    library.setLinks(links);
    ModelFixture fixture;
    fixture.saveLibrary(library);
    AppEnvironment environment = fixture.environment();
    // The model is built directly on this environment so that save can move its clock. clock is
    // declared before the model, so it outlives the model.
    double clock = LibraryTest::now;
    environment.now = [&clock] { return clock; };
    AppModel model(environment);
    LibraryListModel rows(model);
    // The first refresh builds the day index once; builds records that count for the final
    // comparison.
    rows.refreshNow();
    const int builds = rows.dayIndexBuildCount();
    QCOMPARE(builds, 1);

    // Headings come out as "label (count)" and links as their position in the library, so two
    // lists can be compared whole.
    const auto rowsOf = [](const LibraryListModel& list) {
        QStringList shown;
        for (int row = 0; row < list.rowCount(); ++row) {
            shown << (list.isHeading(row) ? list.group(list.groupIndex(row)).label + QStringLiteral(" (")
                                                + QString::number(list.group(list.groupIndex(row)).count) + u')'
                                          : QString::number(list.linkPosition(row)));
        }
        return shown;
    };
    int saved = 0;
    // Sets the clock to createdAt so the new link is stamped with that instant, then restores it
    // to now. The counter gives each saved link its own URL and title.
    const auto save = [&](double createdAt) {
        clock = createdAt;
        ++saved;
        QVERIFY(model.add(QStringLiteral("https://new.example/%1").arg(saved), QStringLiteral("Saved %1").arg(saved),
                          QStringLiteral("Inbox"), QString(), {}));
        clock = LibraryTest::now;
    };
    // Looks up a link by its position in the library as it stands after the earlier steps.
    const auto at = [&model](qsizetype position) { return model.library().links().at(position); };
    for (const QString& step : std::as_const(steps)) {
        if (step == u"save now") {
            save(LibraryTest::now);
        } else if (step == u"save 10 days ago") {
            save(LibraryTest::now - 10 * LibraryTest::day - 7);
        } else if (step == u"save when link 5 was") {
            // The new link gets exactly Link 5's instant, testing how the list orders a tie.
            save(linkTitled(model, QStringLiteral("Link 5")).createdAt);
        } else if (step == u"save 400 days ago") {
            // No link in the library is 400 days old, so this save opens a new day group.
            save(LibraryTest::now - 400 * LibraryTest::day);
        } else if (step == u"edit") {
            SavedLink edited = at(model.library().links().size() / 2);
            edited.title += QStringLiteral(" (edited)");
            QVERIFY(model.update(edited));
        } else if (step == u"favourite") {
            model.favorite(at(7));
        } else if (step == u"archive") {
            QVERIFY(model.setArchived(true, {at(11).id}));
        } else if (step == u"delete") {
            model.deleteLink(at(20));
        } else if (step == u"delete the lone link") {
            model.deleteLink(linkTitled(model, QStringLiteral("Lone link")));
        } else if (step == u"empty the archive") {
            // Empties the archive of every link archived at that moment, including any the earlier
            // steps archived.
            model.emptyArchive(model.archivedIDs());
        } else if (step == u"rename a tag") {
            QVERIFY(model.renameTag(QStringLiteral("common"), QStringLiteral("shared")));
        } else if (step == u"undo") {
            model.undoLastAction();
        }
        // A new list model on the same app model groups everything from scratch; the followed list
        // must match it after every step.
        LibraryListModel afresh(model);
        QCOMPARE(rowsOf(rows), rowsOf(afresh));
        QCOMPARE(rows.linkCount(), afresh.linkCount());
    }
    // When followed, the index built at the start is never built again; a tag rename and an undo
    // are expected to raise the count.
    QCOMPARE(rows.dayIndexBuildCount() == builds, followed);
    model.flush();
}

void LibraryList::dayGroupsNewestFirst()
{
    LibraryListModel& rows = m_screen->rows();
    // The sample library yields three groups, newest first, with counts 3, 2 and 2.
    QCOMPARE(headings(rows), (QStringList{"Today (3)", "Yesterday (2)", QStringLiteral("Wednesday, May 6 (2)")}));
    QCOMPARE(titlesInOrder(rows),
             (QStringList{"Growing tomatoes on a balcony", "Morning news digest", "Tomato soup recipe",
                          "Grid systems in design", "Type scale calculator", "Three days in Lisbon", "Porto walking tour"}));
    // A card per day: a hairline after every row but the last of its day.
    const int first = m_screen->rowOf(*m_fixture->model, "Growing tomatoes on a balcony");
    // The first link of Today starts its card and is not last; "Tomato soup recipe" closes Today's
    // card.
    QVERIFY(rows.isFirstInGroup(first));
    QVERIFY(!rows.isLastInGroup(first));
    QVERIFY(rows.isLastInGroup(m_screen->rowOf(*m_fixture->model, "Tomato soup recipe")));
    // The empty-state view stays hidden while there are links to show.
    QVERIFY(!m_screen->view->emptyState()->isVisible());
}

void LibraryList::aTypedQueryRanksBestMatchesByRelevanceThenDate()
{
    AppModel& model = *m_fixture->model;
    model.setQuery(QStringLiteral("tomato"));
    // The rebuild runs from the event loop, so events are processed before the rows are read.
    QApplication::processEvents();
    LibraryListModel& rows = m_screen->rows();
    QVERIFY(rows.isRanked());
    QCOMPARE(headings(rows), QStringList{"Best matches (2)"});
    // "Tomato soup recipe" starts with the query (45 + 12); the balcony title only contains it.
    QCOMPARE(titlesInOrder(rows), (QStringList{"Tomato soup recipe", "Growing tomatoes on a balcony"}));

    // The same list re-ranks for the new query.
    model.setQuery(QStringLiteral("travel"));
    QApplication::processEvents();
    // Equal relevance: the newer link first.
    QCOMPARE(titlesInOrder(rows), (QStringList{"Three days in Lisbon", "Porto walking tour"}));
}

void LibraryList::aQueryOfBlanksKeepsTheDayGroups()
{
    AppModel& model = *m_fixture->model;
    // A query of spaces only is treated as no query: the list stays unranked, with its three day
    // groups.
    model.setQuery(QStringLiteral("   "));
    QApplication::processEvents();
    QVERIFY(!m_screen->rows().isRanked());
    QCOMPARE(m_screen->rows().groups().size(), 3);
}

void LibraryList::rowsAreRebuiltOnlyWhenTheirInputsChangeAndOnceForABurst()
{
    AppModel& model = *m_fixture->model;
    LibraryListModel& rows = m_screen->rows();
    // Any pending refresh runs first, so before counts only the refreshes that have already
    // happened.
    QApplication::processEvents();
    const int before = rows.refreshCount();
    // Changes the groups do not depend on.
    model.notify(CaptureNotice(QStringLiteral("Tuckery"), QStringLiteral("Link copied"), false, false, std::nullopt));
    model.setSwipedLinkID(linkTitled(model, "Morning news digest").id);
    model.setSelectedID(linkTitled(model, "Morning news digest").id);
    model.setSelectedID(std::nullopt);
    model.setSection(AppSection::tags);
    model.setSection(AppSection::library);
    QApplication::processEvents();
    QCOMPARE(rows.refreshCount(), before);

    // A burst: a query and three refinements, then clearing them all (five changes).
    model.setQuery(QStringLiteral("design"));
    model.setSelectedTag(QStringLiteral("design"));
    model.setNotesOnly(true);
    model.setSelectedDomain(QStringLiteral("design.example"));
    // The four changes made before this call are merged into one refresh.
    QApplication::processEvents();
    QCOMPARE(rows.refreshCount(), before + 1);
    model.clearFilters();
    // Clearing the filters only marks a refresh as pending; it runs on the next processEvents.
    QVERIFY(rows.isRefreshPending());
    QApplication::processEvents();
    QCOMPARE(rows.refreshCount(), before + 2);
    // With every filter cleared, all seven sample links are back.
    QCOMPARE(rows.linkCount(), 7);

    // The library itself.
    QVERIFY(model.setArchived(true, {linkTitled(model, "Morning news digest").id}));
    QApplication::processEvents();
    QCOMPARE(rows.refreshCount(), before + 3);
    QCOMPARE(rows.linkCount(), 6);
}

void LibraryList::headingsRollOverAtMidnight()
{
    // The screen is dropped first because it refers to the model being replaced.
    m_screen.reset();
    m_fixture = std::make_unique<ModelFixture>();
    // Links of today and of yesterday, a few seconds before midnight (UTC).
    const double midnight = std::floor(now / day) * day + day;
    // The clock starts 0.3 before midnight, and the headings are read while it is still the same
    // day.
    double clock = midnight - 0.3;
    Library library;
    library.setLinks({link("https://a.example/", "Late today", now - (midnight - hour)),
                      link("https://b.example/", "Yesterday's", now - (midnight - day - hour))});
    m_fixture->saveLibrary(library);
    AppEnvironment environment = m_fixture->environment();
    environment.now = [&clock] { return clock; };
    // The model is built on the clock-controlled environment and stored in the fixture, so cleanup
    // destroys it in the usual order.
    m_fixture->model = std::make_unique<AppModel>(environment);
    m_screen = std::make_unique<Screen>(*m_fixture->model);
    LibraryListModel& rows = m_screen->rows();
    QCOMPARE(headings(rows), (QStringList{"Today (1)", "Yesterday (1)"}));
    // Only the clock changes; no event is sent to the list.
    clock = midnight + 0.5;
    // One timer, set for midnight: no polling, no event needed.
    QTRY_COMPARE_WITH_TIMEOUT(headings(rows).first(), QStringLiteral("Yesterday (1)"), 30000);
    // After the roll-over there are still two groups, and the older link's heading is no longer
    // "Yesterday".
    QCOMPARE(headings(rows).size(), 2);
    QVERIFY(!headings(rows).last().startsWith(QStringLiteral("Yesterday")));
}

void LibraryList::rowPartsCallTheModel_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("tag");

    QTest::newRow("the title opens the link") << "Morning news digest" << int(LinkRow::Part::title) << -1;
    QTest::newRow("the note opens the detail sheet") << "Morning news digest" << int(LinkRow::Part::note) << -1;
    QTest::newRow("the edit button opens the detail sheet") << "Porto walking tour" << int(LinkRow::Part::edit) << -1;
    // Chip 1 is the balcony link's second tag chip; the test expects it to select "food".
    QTest::newRow("a tag chip selects the tag and keeps the query") << "Growing tomatoes on a balcony" << int(LinkRow::Part::tag) << 1;
    QTest::newRow("the star makes the link a favourite") << "Porto walking tour" << int(LinkRow::Part::favorite) << -1;
    QTest::newRow("the site tile does nothing") << "Porto walking tour" << int(LinkRow::Part::none) << -1;
}

void LibraryList::rowPartsCallTheModel()
{
    QFETCH(QString, title);
    QFETCH(int, part);
    QFETCH(int, tag);
    AppModel& model = *m_fixture->model;
    // Registered only for this test, so a title click records its address instead of opening a
    // browser.
    OpenedUrls opened;
    const SavedLink link = linkTitled(model, title);
    // For a tag click a query is set first, so the test can check that the chip keeps the query;
    // "tomatoes" still matches the balcony link.
    if (LinkRow::Part(part) == LinkRow::Part::tag) {
        model.setQuery(QStringLiteral("tomatoes"));
        QApplication::processEvents();
    }
    clickPart(*m_screen, model, title, LinkRow::Part(part), tag);
    switch (LinkRow::Part(part)) {
    case LinkRow::Part::title:
        QCOMPARE(opened.urls, QList<QUrl>{QUrl(link.url)});
        break;
    case LinkRow::Part::note:
    case LinkRow::Part::edit:
        // Selecting the link's id is how the detail sheet is opened.
        QCOMPARE(model.selectedID(), std::optional(link.id));
        break;
    case LinkRow::Part::tag:
        QCOMPARE(model.selectedTag(), std::optional(QStringLiteral("food")));
        QCOMPARE(model.query(), QStringLiteral("tomatoes"));
        break;
    case LinkRow::Part::favorite:
        // The favourite is applied later, so it is polled.
        QTRY_VERIFY(linkTitled(model, title).isFavorite);
        break;
    case LinkRow::Part::none:
    // The icon tile must open nothing, select nothing and not make the link a favourite.
    case LinkRow::Part::options:
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(!model.selectedID());
        QVERIFY(!linkTitled(model, title).isFavorite);
        break;
    }
}

void LibraryList::menusOfARow_data()
{
    QTest::addColumn<bool>("archived");
    QTest::addColumn<bool>("labelled");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("context");

    // "&&" is how a QAction's text holds a literal ampersand, and menuTitles compares raw text, so
    // the doubled form is expected.
    const QStringList head{"Open in browser", "Copy link", "Share by email…", "Edit title, note && tags…", "—",
                           "Mark Important", "Mark Not needed"};
    const QStringList contextHead{"Open in browser", "Copy link", "Share by email…", "Edit note && tags…"};
    QTest::newRow("an active link without a label")
        << false << false << head + QStringList{"—", "Delete", "Archive"} << contextHead + QStringList{"Delete", "Archive"};
    QTest::newRow("a labelled link can reset its label")
        << false << true << head + QStringList{"Reset importance", "—", "Delete", "Archive"}
        << contextHead + QStringList{"Delete", "Archive"};
    // Archived links list only "Restore to library" after the separator, with no Delete.
    QTest::newRow("an archived link is restored and never deleted")
        << true << false << head + QStringList{"—", "Restore to library"} << contextHead + QStringList{"Restore to library"};
}

void LibraryList::menusOfARow()
{
    QFETCH(bool, archived);
    QFETCH(bool, labelled);
    QFETCH(QStringList, options);
    QFETCH(QStringList, context);
    // The link is changed only in this local copy and is never saved; both menus are built from
    // the value passed in.
    SavedLink link = linkTitled(*m_fixture->model, "Porto walking tour");
    link.isArchived = archived;
    if (labelled)
        link.importance = LinkImportance::important;
    // The returned menus have no parent and are owned here, so they are deleted at the end of the
    // test.
    std::unique_ptr<QMenu> optionsMenu(m_screen->list().optionsMenu(link, nullptr));
    std::unique_ptr<QMenu> contextMenu(m_screen->list().contextMenu(link, nullptr));
    QCOMPARE(menuTitles(optionsMenu.get()), options);
    QCOMPARE(menuTitles(contextMenu.get()), context);
}

void LibraryList::menuEntriesAct()
{
    AppModel& model = *m_fixture->model;
    const QString title = QStringLiteral("Porto walking tour");
    QMenu* shown = nullptr;
    // Every menu the list is about to show is captured, so the test can find and trigger its
    // entries.
    connect(&m_screen->list(), &LibraryListView::menuAboutToShow, this, [&](QMenu* menu) { shown = menu; });
    // Finds the first action whose text matches, triggers it and closes the menu; returns false
    // when no entry matches.
    const auto choose = [&](const QString& entry) {
        for (QAction* action : shown->actions()) {
            if (action->text() == entry) {
                action->trigger();
                shown->close();
                return true;
            }
        }
        return false;
    };

    clickPart(*m_screen, model, title, LinkRow::Part::options);
    QVERIFY(shown && shown->objectName() == u"linkOptionsMenu");
    QVERIFY(choose(QStringLiteral("Mark Important")));
    // The importance is applied later, so it is polled.
    QTRY_COMPARE(linkTitled(model, title).importance, std::optional(LinkImportance::important));

    shown = nullptr;
    // A right click at the row's point, with the global position mapped from the viewport, opens
    // the context menu.
    QContextMenuEvent right(QContextMenuEvent::Mouse, m_screen->pointIn(model, title),
                            m_screen->list().viewport()->mapToGlobal(m_screen->pointIn(model, title)));
    QApplication::sendEvent(m_screen->list().viewport(), &right);
    QVERIFY(shown && shown->objectName() == u"linkContextMenu");
    QVERIFY(choose(QStringLiteral("Copy link")));
    // Copying puts the link's URL on the fixture's pasteboard; an empty pasteboard compares as an
    // empty string.
    QCOMPARE(m_fixture->pasteboard->string().value_or(QString()), linkTitled(model, title).url);

    shown = nullptr;
    // The same event is sent again, and the row is still at that point.
    QApplication::sendEvent(m_screen->list().viewport(), &right);
    QVERIFY(choose(QStringLiteral("Archive")));
    QVERIFY(linkTitled(model, title).isArchived);
    QCOMPARE(model.archiveUndo()->message(), QStringLiteral("1 link archived"));

    // Under the Archive filter the row sits elsewhere, so a new event is built at its new point
    // after the list refreshes.
    model.setFilter(QStringLiteral("Archive"));
    QApplication::processEvents();
    shown = nullptr;
    QContextMenuEvent again(QContextMenuEvent::Mouse, m_screen->pointIn(model, title),
                            m_screen->list().viewport()->mapToGlobal(m_screen->pointIn(model, title)));
    QApplication::sendEvent(m_screen->list().viewport(), &again);
    QVERIFY(choose(QStringLiteral("Restore to library")));
    QVERIFY(!linkTitled(model, title).isArchived);
}

void LibraryList::hoverAndTooltips()
{
    AppModel& model = *m_fixture->model;
    const QString title = QStringLiteral("Growing tomatoes on a balcony");
    const int row = m_screen->rowOf(model, title);
    QTest::mouseMove(m_screen->list().viewport(), m_screen->pointIn(model, title));
    // The hover is tracked after the move, so the hovered row is polled.
    QTRY_COMPARE(m_screen->list().hoveredRow(), row);

    const SavedLink link = linkTitled(model, title);
    // Each part gives its own help text; the favourite's text depends on whether the link is
    // already a favourite.
    QCOMPARE(LinkRow::help(link, {LinkRow::Part::tag, 0}), QStringLiteral("Find links tagged garden"));
    QCOMPARE(LinkRow::help(link, {LinkRow::Part::favorite}), QStringLiteral("Favorite link"));
    SavedLink favourite = link;
    favourite.isFavorite = true;
    QCOMPARE(LinkRow::help(favourite, {LinkRow::Part::favorite}), QStringLiteral("Remove favorite"));
    QCOMPARE(LinkRow::help(link, {LinkRow::Part::title}), QStringLiteral("Open in browser"));
    QCOMPARE(LinkRow::help(link, {LinkRow::Part::edit}), QStringLiteral("Edit note and tags"));
    QCOMPARE(LinkRow::help(link, {LinkRow::Part::options}), QStringLiteral("Link options"));

    const QRectF frame = m_screen->list().linkFrame(row);
    // The first chip's centre in viewport coordinates, found by the same offset that clickPart
    // uses.
    const QPoint chip = (m_screen->list().rowLayout(row)->chips.at(0).center() + frame.topLeft()).toPoint();
    QHelpEvent tip(QEvent::ToolTip, chip, m_screen->list().viewport()->mapToGlobal(chip));
    QApplication::sendEvent(m_screen->list().viewport(), &tip);
    QTRY_VERIFY(QToolTip::isVisible());
    // The tooltip is shown wrapped in <qt>, that is, as rich text.
    QCOMPARE(QToolTip::text(), QStringLiteral("<qt>Find links tagged garden</qt>"));
    // Hiding the tooltip keeps it from remaining visible after this test.
    QToolTip::hideText();
}

void LibraryList::keyboardMovesBetweenLinksAndParts()
{
    AppModel& model = *m_fixture->model;
    OpenedUrls opened;
    LibraryListView& list = m_screen->list();
    // Tab-style focus puts the current row on the first link, not on the Today heading above it.
    list.setFocus(Qt::TabFocusReason);
    QCOMPARE(list.currentIndex().row(), m_screen->rowOf(model, "Growing tomatoes on a balcony"));
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentIndex().row(), m_screen->rowOf(model, "Morning news digest"));
    QTest::keyClick(&list, Qt::Key_Down);
    // From "Morning news digest" the first Down reaches "Tomato soup recipe" and the second skips
    // the next heading.
    QTest::keyClick(&list, Qt::Key_Down);
    // The heading between two days is skipped.
    QCOMPARE(list.currentIndex().row(), m_screen->rowOf(model, "Grid systems in design"));
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.currentIndex().row(), m_screen->rowOf(model, "Porto walking tour"));
    // Home then Down lands on the second link, and Return opens it.
    QTest::keyClick(&list, Qt::Key_Home);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(opened.urls, QList<QUrl>{QUrl(linkTitled(model, "Morning news digest").url)});
    // Right walks the row's parts: the note, then the edit button.
    QTest::keyClick(&list, Qt::Key_Right);
    QCOMPARE(list.focusedPart().part, LinkRow::Part::note);
    // From the note, two Rights pass the edit button and reach the star.
    QTest::keyClick(&list, Qt::Key_Right);
    QTest::keyClick(&list, Qt::Key_Right);
    QCOMPARE(list.focusedPart().part, LinkRow::Part::favorite);
    QTest::keyClick(&list, Qt::Key_Space);
    QTRY_VERIFY(linkTitled(model, "Morning news digest").isFavorite);
    // Left steps back to the edit button, and Return on it opens the detail sheet.
    QTest::keyClick(&list, Qt::Key_Left);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(model.selectedID(), std::optional(linkTitled(model, "Morning news digest").id));
    // The menu key shows the row's context menu.
    QMenu* shown = nullptr;
    connect(&list, &LibraryListView::menuAboutToShow, this, [&](QMenu* menu) { shown = menu; });
    // A keyboard context-menu event carries no position; the list uses the current row.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&list, &key);
    QVERIFY(shown && shown->objectName() == u"linkContextMenu");
    shown->close();
}

void LibraryList::theListKeepsItsPlaceWhenTheLibraryChanges()
{
    m_screen.reset();
    m_fixture = std::make_unique<ModelFixture>();
    QList<SavedLink> links;
    // 300 links, one per hour of age, with "Link 0" the newest at the top.
    for (int i = 0; i < 300; ++i)
        links.append(link(QStringLiteral("https://site%1.example/").arg(i), QStringLiteral("Link %1").arg(i), i * hour));
    Library library;
    library.setLinks(links);
    m_fixture->saveLibrary(library);
    AppModel& model = m_fixture->start();
    m_screen = std::make_unique<Screen>(model, QSize(760, 600));
    LibraryListView& list = m_screen->list();
    // Scrolls well down so that the anchor row is far from the top.
    list.scrollByPixels(5000);
    const int anchor = list.anchorRow();
    QVERIFY(anchor > 10);
    // If the anchor is a heading, the link just below it stands for the place.
    const QString top = m_screen->rows().isHeading(anchor) ? m_screen->rows().link(anchor + 1).title
                                                            : m_screen->rows().link(anchor).title;
    // Archiving the top link removes rows above the anchor; the same link must still be at the top
    // afterwards.
    QVERIFY(model.setArchived(true, {linkTitled(model, "Link 0").id}));
    QApplication::processEvents();
    const int after = list.anchorRow();
    const QString still = m_screen->rows().isHeading(after) ? m_screen->rows().link(after + 1).title
                                                             : m_screen->rows().link(after).title;
    QCOMPARE(still, top);

    // A new query starts at the top.
    model.setQuery(QStringLiteral("link"));
    QApplication::processEvents();
    // A new query resets the place to row 0 with no offset.
    QCOMPARE(list.anchorRow(), 0);
    QCOMPARE(list.anchorOffset(), 0.0);
}

void LibraryList::assistiveTechnologySeesTheRowsAndTheirActions()
{
    AppModel& model = *m_fixture->model;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&m_screen->list());
    QVERIFY(list);
    QCOMPARE(list->role(), QAccessible::List);
    // The sample library has at least three rows.
    QVERIFY(list->childCount() >= 3);
    QAccessibleInterface* first = list->child(0);
    QCOMPARE(first->role(), QAccessible::ListItem);
    QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Growing tomatoes on a balcony, garden.example"));
    QCOMPARE(list->indexOfChild(first), 0);
    QCOMPARE(first->parent(), list);
    QVERIFY(first->rect().isValid());
    QAccessibleActionInterface* actions = first->actionInterface();
    // The press action comes first, then the three named actions in this order.
    QCOMPARE(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "Delete", "Archive",
                                                  "Share by email"}));
    actions->doAction(QStringLiteral("Archive"));
    QVERIFY(linkTitled(model, "Growing tomatoes on a balcony").isArchived);
    // The row leaves the list only once the deferred refresh runs.
    QApplication::processEvents();
    // The row left the list: its interface says so, and the list's first child is the next link.
    QVERIFY(!first->isValid());
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("Morning news digest, news.example"));
}

void LibraryList::everyRowOffersItsThreeNamedActions_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("archiveAction");

    QTest::newRow("an active link: delete, archive, share") << "All links" << "Growing tomatoes on a balcony" << "Archive";
    QTest::newRow("an archived link: delete, restore, share") << "Archive" << "An old archived page" << "Restore";
}

void LibraryList::everyRowOffersItsThreeNamedActions()
{
    QFETCH(QString, scope);
    QFETCH(QString, title);
    QFETCH(QString, archiveAction);
    AppModel& model = *m_fixture->model;
    model.setFilter(scope);
    // refreshNow applies the filter immediately, without waiting for the event loop.
    m_screen->rows().refreshNow();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&m_screen->list());
    // Under each scope the first row is the link under test.
    QAccessibleInterface* row = list->child(0);
    QVERIFY(row);
    QVERIFY(row->text(QAccessible::Name).startsWith(title));
    QAccessibleActionInterface* actions = row->actionInterface();
    QCOMPARE(actions->actionNames(), (QStringList{QAccessibleActionInterface::pressAction(), "Delete", archiveAction,
                                                  "Share by email"}));
    // "Delete" removes the link, archived or not, with the model's undo.
    const qsizetype before = model.library().links().size();
    actions->doAction(QStringLiteral("Delete"));
    QCOMPARE(model.library().links().size(), before - 1);
    // The check depends on linkTitled returning a link with an empty title when no link has that
    // title.
    QVERIFY(linkTitled(model, title).title.isEmpty());
}

void LibraryList::aLargeListDrawsOnlyTheRowsOnScreen()
{
    m_screen.reset();
    m_fixture = std::make_unique<ModelFixture>();
    QList<SavedLink> links;
    // 20000 links, 600 apart in age, over 400 sites and 30 tags.
    for (int i = 0; i < 20000; ++i) {
        links.append(link(QStringLiteral("https://site%1.example/page").arg(i % 400),
                          QStringLiteral("A fairly ordinary title number %1").arg(i), i * 600.0,
                          {QStringLiteral("tag%1").arg(i % 30)}));
    }
    Library library;
    library.setLinks(links);
    m_fixture->saveLibrary(library);
    AppModel& model = m_fixture->start();
    m_screen = std::make_unique<Screen>(model, QSize(760, 700));
    LibraryListView& list = m_screen->list();
    // Fewer than 20 rows are laid out, although 20000 links are in the model.
    QVERIFY(list.visibleRows().size() < 20);
    QCOMPARE(m_screen->rows().linkCount(), 20000);
    // The scroll bar tells the place as a share of the rows.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum() / 2);
    // Halfway down the scroll bar the anchor must be within 40 rows of the middle row index.
    QVERIFY(std::abs(list.anchorRow() - m_screen->rows().rowCount() / 2) < 40);
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    const QList<int> visible = list.visibleRows();
    // At the bottom the last row is shown, with its bottom edge between 2 pixels above and 1 pixel
    // below the viewport's height.
    QCOMPARE(visible.last(), m_screen->rows().rowCount() - 1);
    const QRect last = list.rowRect(visible.last());
    QVERIFY(last.bottom() <= list.viewport()->height() + 1);
    QVERIFY(last.bottom() >= list.viewport()->height() - 2);
    // Scrolling past the end keeps the last row shown.
    list.scrollByPixels(500);
    QCOMPARE(list.visibleRows().last(), m_screen->rows().rowCount() - 1);
    list.scrollToTop();
    QCOMPARE(list.visibleRows().first(), 0);
}

void LibraryList::siteIconsAreAskedForOnlyForRowsOnScreen()
{
    m_screen.reset();
    m_fixture = std::make_unique<ModelFixture>();
    QList<SavedLink> links;
    // ".invalid" is a reserved top-level name, so none of these hosts resolves.
    for (int i = 0; i < 500; ++i)
        links.append(link(QStringLiteral("https://host%1.invalid/").arg(i), QStringLiteral("Host %1").arg(i), i * 60.0));
    Library library;
    library.setLinks(links);
    m_fixture->saveLibrary(library);
    AppModel& model = m_fixture->start();
    // The cache directory starts empty, so every row on screen needs a load.
    QTemporaryDir cache;
    SiteIconLoader::Options options = SiteIconLoader::defaultOptions();
    options.directory = cache.path();
    SiteIconLoader loader(options);
    m_screen = std::make_unique<Screen>(model, QSize(760, 600));
    m_screen->list().setIconLoader(&loader);
    // Loads of these hosts may end at once: count those that ended beside those under way.
    QSignalSpy finished(&loader, &SiteIconLoader::loadFinished);
    // A synchronous repaint draws the rows on screen, and drawing them is what asks for their
    // icons.
    m_screen->list().viewport()->repaint();
    const int onScreen = int(m_screen->list().visibleRows().size());
    QTRY_VERIFY(loader.pendingLoads() + finished.count() > 0);
    // At least one icon has been asked for, and no more than the number of rows on screen.
    QVERIFY(loader.pendingLoads() + finished.count() <= onScreen);
}

QTEST_MAIN(LibraryList)
#include "tst_LibraryList.moc"
