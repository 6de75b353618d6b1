// The library list views of the model: scope, refinements, query, tag and website menus.
#include "ModelFixture.h"

#include "library/LibraryChange.h"
#include "search/LinkSearch.h"
#include "search/NameOrder.h"
#include "search/TextRules.h"

namespace {

// The list as the rules state it, link by link, for comparison with the prepared answers.
QList<SavedLink> plainVisibleLinks(const AppModel& model)
{
    // The scope is set aside only when searching everywhere with a query that is not blank, so the
    // "blank query keeps the scope" row ("Archive", "   ") still shows just the two archived
    // links.
    const bool everywhere = model.searchEverywhere() && !TextRules::isBlank(model.query());
    QList<SavedLink> kept;
    for (const SavedLink& link : model.library().links()) {
        // When everywhere is true every link passes this step whatever the filter; otherwise the
        // filter decides, and in the sample library "All links" keeps 5 of the 7 links, leaving
        // out the two archived ones.
        if (!everywhere && !LibraryViews::isInScope(link, model.filter()))
            continue;
        // Both sides are folded before comparing, so a selected "DESIGN.example" matches a link
        // whose domain is "design.example".
        if (model.selectedDomain()
            && LinkSearch::folded(link.domain()) != LinkSearch::folded(*model.selectedDomain()))
            continue;
        // An empty score means no match and drops the link; the extra text joins collection and
        // browser with a space, so a query can also match those two fields here.
        if (!LinkSearch::score(model.query(), link.title, link.url, link.note, link.tags,
                               link.collection + u' ' + link.browser))
            continue;
        // Whitespace-only notes count as blank: in the sample library "notes only" keeps "Daily
        // news" and "A post about design" but not "Colour theory", whose note is "  \n ", and
        // "Coffee places" is archived.
        if (model.notesOnly() && TextRules::isBlank(link.note))
            continue;
        // The selected tag is folded once, then compared with each folded tag of the link; a link
        // with no equal tag is skipped.
        if (model.selectedTag()) {
            const QString tag = LinkSearch::folded(*model.selectedTag());
            if (std::none_of(link.tags.begin(), link.tags.end(),
                             [&](const QString& t) { return LinkSearch::folded(t) == tag; }))
                continue;
        }
        // Links are appended in library order, which is the order the model's list is compared
        // against.
        kept.append(link);
    }
    return kept;
}

// The "Best matches" order as the rule states it: relevance (no extra text, none counting as 0)
// computed inside each comparison, then the later creation date, library order otherwise.
QList<QUuid> plainBestMatches(const AppModel& model)
{
    // The plain list is ranked again here; std::stable_sort leaves links with equal relevance and
    // equal creation date in library order.
    QList<SavedLink> links = plainVisibleLinks(model);
    const QString query = model.query();
    const auto relevance = [&](const SavedLink& link) {
        // The extra text is empty, so collection and browser add nothing to relevance; a link with
        // no score counts as 0.
        return LinkSearch::score(query, link.title, link.url, link.note, link.tags, QString()).value_or(0);
    };
    std::stable_sort(links.begin(), links.end(), [&](const SavedLink& a, const SavedLink& b) {
        // Relevance is recomputed on every comparison rather than stored, which keeps this
        // reference as direct as the rule.
        if (relevance(a) != relevance(b))
            return relevance(a) > relevance(b);
        // Among equal relevances the newer link comes first.
        return a.createdAt > b.createdAt;
    });
    QList<QUuid> ids;
    for (const SavedLink& link : links)
        ids.append(link.id);
    return ids;
}

// Turns library positions into ids so a position list from the model can be compared with the id
// list of plainBestMatches; every position must be inside the library.
QList<QUuid> idsAt(const AppModel& model, const QList<qsizetype>& positions)
{
    QList<QUuid> ids;
    for (qsizetype position : positions)
        ids.append(model.library().links().at(position).id);
    return ids;
}

// The links the scope keeps before query, website, tag and notes refinements; tag summaries are
// expected to be taken over exactly this set.
QList<SavedLink> inScope(const AppModel& model)
{
    const bool everywhere = model.searchEverywhere() && !TextRules::isBlank(model.query());
    QList<SavedLink> kept;
    for (const SavedLink& link : model.library().links()) {
        if (everywhere || LibraryViews::isInScope(link, model.filter()))
            kept.append(link);
    }
    return kept;
}

// Seven links in a fixed order: "Coffee places" and "Menu" are archived, "Design systems", "Menu"
// and "More news" are favourites, collections differ only by case ("Read later" and "read later"),
// and tags mix spellings such as "Café"/"cafe" and "item10"/"Item2".
Library sampleLibrary()
{
    Library library;
    QList<SavedLink> links;
    auto make = [&](const QString& url, const QString& title, const QStringList& tags,
                    const QString& collection, bool favorite, bool archived, const QString& note) {
        // ModelFixture::link fills address, title and tags; the lambda sets the rest so each row
        // reads as one link.
        SavedLink link = ModelFixture::link(url, title, tags);
        link.collection = collection;
        link.isFavorite = favorite;
        link.isArchived = archived;
        link.note = note;
        links.append(link);
    };
    make("https://www.design.example/a", "Design systems", {"Design", "ux"}, "Inbox", true, false, "");
    make("https://design.example/b", "Colour theory", {"design"}, "Read later", false, false, "  \n ");
    make("https://cafe.example/", "Coffee places", {"Café", "cafe"}, "Inbox", false, true, "good beans");
    make("https://www.cafe.example/menu", "Menu", {"cafés"}, "Inbox", true, true, "");
    make("https://news.example/1", "Daily news", {"news", "item10", "Item2"}, "Read later", false, false, "read");
    make("https://news.example/2", "More news", {"News", "apple"}, "read later", true, false, "");
    make("https://blog.example/post", "A post about design", {}, "Inbox", false, false, "on design");
    // The order given here is the library order that positions in every view refer to.
    library.setLinks(links);
    return library;
}

// Every list, menu and suggestion the model gives, compared with views computed afresh over the
// same library and, for the list, with the plain rules.
void expectSameAsFresh(AppModel& model)
{
    // A new LibraryViews reset from the model's current library is the reference; it has followed
    // no change, so any drift in the model's views shows as a difference.
    LibraryViews fresh;
    fresh.reset(model.library());
    // Five filters, three queries, five tags, three domains and two notes settings give 450
    // combinations; "Zeta", "renamed" and "new.example" only appear after some steps, so early
    // rounds also test tags and domains that nothing holds.
    const QStringList filters{"All links", "Favorites", "Archive", "Read later", "Inbox"};
    const QStringList queries{"", "design", "#cafe"};
    const QList<std::optional<QString>> tags{std::nullopt, QStringLiteral("DESIGN"), QStringLiteral("news"),
                                             QStringLiteral("Zeta"), QStringLiteral("renamed")};
    const QList<std::optional<QString>> domains{std::nullopt, QStringLiteral("design.example"),
                                                QStringLiteral("new.example")};
    for (const QString& filter : filters) {
        for (const QString& query : queries) {
            for (const std::optional<QString>& tag : tags) {
                for (const std::optional<QString>& domain : domains) {
                    for (bool notesOnly : {false, true}) {
                        // Only "Favorites" keeps the scope, so both the scoped and the everywhere
                        // rule are covered by the grid.
                        const bool everywhere = filter != u"Favorites";
                        model.setFilter(filter);
                        model.setQuery(query);
                        model.setSearchEverywhere(everywhere);
                        model.setSelectedTag(tag);
                        model.setSelectedDomain(domain);
                        model.setNotesOnly(notesOnly);
                        // The same six settings given to the model are given to the fresh views as
                        // one state, so both answer the same question.
                        const LibraryListState state{filter, query, everywhere, tag, domain, notesOnly};
                        const QList<SavedLink> visible = model.visibleLinks();
                        QCOMPARE(visible, fresh.visibleLinks(state));
                        QCOMPARE(visible, plainVisibleLinks(model));
                        // Positions are checked apart from the links, since equal links at
                        // different positions would otherwise pass.
                        QCOMPARE(model.visibleLinkPositions(), fresh.visiblePositions(state));
                        QCOMPARE(idsAt(model, model.bestMatchPositions()), plainBestMatches(model));
                        QCOMPARE(model.tagSummaries(), fresh.tagSummaries(state));
                        // Tag summaries depend on the scope only, not on query, tag, domain or
                        // notes refinements.
                        QCOMPARE(model.tagSummaries(), TagSummary::summarize(inScope(model)));
                    }
                }
            }
        }
    }
    // Filters are cleared first so the menus below are read in the model's default state.
    model.clearFilters();
    QCOMPARE(model.domainOptions(), fresh.domainOptions());
    QStringList allTags;
    for (const TagSummary& row : TagSummary::summarize(model.library().links()))
        allTags.append(row.name);
    QCOMPARE(model.allTags(), allTags);
    // Suggestions are expected to be the tags containing the folded text after "#", at most 8; "#"
    // alone gives an empty needle and "#ren" only finds a tag after the rename step.
    for (const QString& query : {QStringLiteral("#"), QStringLiteral("#DES"), QStringLiteral("#cafe"),
                                 QStringLiteral("#ren")}) {
        model.setQuery(query);
        QCOMPARE(model.tagSearchSuggestions(), fresh.tagsContaining(LinkSearch::folded(query.mid(1)), 8));
    }
    // The query is left empty so the next step starts from an unfiltered list.
    model.setQuery(QString());
}

// Views that follow a library through its changes give what views computed afresh over the
// library give, and what the plain rules give: the menus, the refined lists, the first link of
// each duplicate key.
void expectSameAsFreshViews(LibraryViews& views, const Library& library)
{
    // Reference views built afresh from the library after the change; the followed views must
    // agree with them and with the loops below.
    LibraryViews fresh;
    fresh.reset(library);
    const QList<SavedLink>& links = library.links();
    QCOMPARE(views.domainOptions(), fresh.domainOptions());
    // Domains are gathered once each in first-seen order, skipping empty ones, then stable-sorted
    // so names NameOrder treats as equal keep that order.
    QStringList domains;
    for (const SavedLink& link : links) {
        if (!link.domain().isEmpty() && !domains.contains(link.domain()))
            domains.append(link.domain());
    }
    std::stable_sort(domains.begin(), domains.end(), NameOrder::lessThan);
    QCOMPARE(views.domainOptions(), domains);
    QCOMPARE(views.allTagSummaries(), fresh.allTagSummaries());
    QCOMPARE(views.allTagSummaries(), TagSummary::summarize(links));
    // Four scopes with an empty query and no refinements; the summaries per scope must match fresh
    // views.
    for (const QString filter : {"All links", "Favorites", "Archive", "Inbox"}) {
        const LibraryListState scope{filter, QString(), false, std::nullopt, std::nullopt, false};
        QCOMPARE(views.tagSummaries(scope), fresh.tagSummaries(scope));
    }
    const QList<std::optional<QString>> tags{std::nullopt, QStringLiteral("design"), QStringLiteral("CAFE"),
                                             QStringLiteral("ux"), QStringLiteral("t7"), QStringLiteral("none")};
    // One domain no link has, plus every third domain of the sorted list, keeps the grid small
    // over 600 links.
    QStringList someDomains{QStringLiteral("nowhere.example")};
    for (qsizetype i = 0; i < domains.size(); i += 3)
        someDomains.append(domains.at(i));
    for (const std::optional<QString>& tag : tags) {
        for (const QString& domain : someDomains) {
            for (bool notesOnly : {false, true}) {
                // "All links" with an empty query keeps the scope even though everywhere is true,
                // so the plain loop below only drops archived links.
                const LibraryListState state{QStringLiteral("All links"), QString(), true, tag, domain, notesOnly};
                QList<qsizetype> plain;
                for (qsizetype i = 0; i < links.size(); ++i) {
                    const SavedLink& link = links.at(i);
                    // Domains are compared folded, as the model's refinement does.
                    if (link.isArchived || LinkSearch::folded(link.domain()) != LinkSearch::folded(domain))
                        continue;
                    if (notesOnly && TextRules::isBlank(link.note))
                        continue;
                    // Tags are compared in their normalized form, so a link whose tag is written
                    // in another way still matches the selected tag.
                    const QStringList normal = SavedLink::normalizedTags(link.tags);
                    if (tag && std::none_of(normal.begin(), normal.end(), [&](const QString& t) {
                            return LinkSearch::folded(t) == LinkSearch::folded(*tag);
                        }))
                        continue;
                    // Positions are appended in increasing order, which the views must give too.
                    plain.append(i);
                }
                QCOMPARE(views.visiblePositions(state), plain);
                QCOMPARE(views.visiblePositions(state), fresh.visiblePositions(state));
            }
        }
    }
    // Besides each link's own key, an address no link holds and an empty key check that the lookup
    // answers nothing for them.
    QStringList keys{QStringLiteral("https://unknown.example/"), QString()};
    for (const SavedLink& link : links)
        keys.append(Library::identity(link.url));
    for (const QString& key : keys) {
        std::optional<qsizetype> first;
        // The loop stops at the first position with that key, so with duplicate addresses the
        // expected answer is the lowest one.
        for (qsizetype i = 0; i < links.size() && !first; ++i) {
            if (Library::identity(links.at(i).url) == key)
                first = i;
        }
        QCOMPARE(views.firstWithIdentity(key), first);
        QCOMPARE(fresh.firstWithIdentity(key), first);
    }
}

// A link of the generated library for the views: sites written in several ways, tags in several
// spellings (some not normal, some repeated under another case), notes, duplicate addresses.
SavedLink generatedLink(int i, int round)
{
    // Eight hosts written in different ways, six paths including a space, a query and a percent
    // escape; i % 97 adds a last segment except when i is a multiple of 5.
    const QStringList hosts{"https://www.design.example", "http://wwww.b.example", "https://sub.www.c.example",
                            "https://WWW.Caps.example", "https://e.example:8080", "https://design.example",
                            "https://f.example", "http://www.www.g.example"};
    const QStringList paths{"/a", "/", "", "/a b", "/x?y=1", "/%41"};
    const QList<QStringList> tagLists{{"Design", "ux"},
                                      {"design", "Design"},
                                      {"Café", "cafe"},
                                      {" #ux ", "UX", "t7"},
                                      {},
                                      {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"},
                                      {"CAFÉ", "n%1"},
                                      {"t7"}};
    SavedLink link = ModelFixture::link(hosts[i % hosts.size()] + paths[(i / 3) % paths.size()]
                                            + (i % 5 == 0 ? QString() : QStringLiteral("/%1").arg(i % 97)),
                                        QStringLiteral("Link %1").arg(i));
    // The tag list depends on i + round, so the same link gets other tags in each retag round;
    // "%1" becomes (i + round) % 11, so i = 6 in round 0 gives "CAFÉ" and "n6".
    QStringList tags = tagLists[(i + round) % tagLists.size()];
    for (QString& tag : tags)
        tag.replace(QStringLiteral("%1"), QString::number((i + round) % 11));
    link.tags = tags;
    // The note is "a note" when (i + round) % 4 is 0, else " \n" when i % 4 is 1, else empty, so
    // blank and empty notes both occur.
    link.note = (i + round) % 4 == 0 ? QStringLiteral("a note") : (i % 4 == 1 ? QStringLiteral(" \n") : QString());
    // Every ninth link is archived and every sixth a favourite, counting from link 0, which is
    // both.
    link.isArchived = i % 9 == 0;
    link.isFavorite = i % 6 == 0;
    // Odd i goes to "Inbox", even i to "Read later".
    link.collection = i % 2 ? QStringLiteral("Inbox") : QStringLiteral("Read later");
    return link;
}

// Returns the first link whose title matches exactly, or a default link whose null id the callers
// check.
SavedLink linkTitled(const AppModel& model, const QString& title)
{
    for (const SavedLink& link : model.library().links()) {
        if (link.title == title)
            return link;
    }
    return {};
}

} // namespace

// QTest runs each private slot as a test and pairs a slot ending in _data with the test of the
// same name, wherever it is declared.
class ModelViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void emptyLibrary();
    void visibleLinksFollowEveryRule_data();
    void visibleLinksFollowEveryRule();
    void tagSummariesPerScope();
    void tagSearchSuggestions_data();
    void tagSearchSuggestions();
    void domainOptionsAndAllTags();
    void scopeTitleClearAndSelectTag();
    void viewsFollowLibraryChanges();
    void viewsMatchAFreshComputationAfterChanges_data();
    void viewsMatchAFreshComputationAfterChanges();
    void viewsFollowAnAddressChangedInPlace();
    void largeLibraryGivesTheSameAnswer();
    void everyKeystrokeGivesTheSameAnswer();
    void typedQueriesAreRankedAsThePlainOrderRanksThem_data();
    void typedQueriesAreRankedAsThePlainOrderRanksThem();
    void rankingByRunsEqualsTheStableSort_data();
    void aDeletedAddressCanBeSavedAgain();
    void viewsFollowingManyChangesEqualFreshViews_data();
    void viewsFollowingManyChangesEqualFreshViews();
    void rankingByRunsEqualsTheStableSort();

private:
    // Shared by the tests that do not build their own fixture; its model keeps the settings a test
    // leaves, so those tests clear filters or queries when they finish.
    ModelFixture m_fixture;
};

// The sample library is saved before the model starts, so the shared model loads it.
void ModelViews::initTestCase()
{
    m_fixture.saveLibrary(sampleLibrary());
    m_fixture.start();
}

// A fixture with no library saved: every list, menu and suggestion must be empty for a blank
// query, "#" alone and plain text.
void ModelViews::emptyLibrary()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    for (const QString& query : {QString(), QStringLiteral("#"), QStringLiteral("x")}) {
        model.setQuery(query);
        QVERIFY(model.visibleLinks().isEmpty());
        QVERIFY(model.tagSummaries().isEmpty());
        QVERIFY(model.tagSearchSuggestions().isEmpty());
    }
    QVERIFY(model.domainOptions().isEmpty());
    QVERIFY(model.allTags().isEmpty());
    QVERIFY(!model.selected());
}

void ModelViews::visibleLinksFollowEveryRule_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("everywhere");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("notesOnly");
    QTest::addColumn<int>("expected");
    // Worked rows: "start" shows the 5 unarchived links; "scope kept with query" keeps Favorites
    // and finds only "More news", since "Menu" is archived; "collection is case-sensitive" finds
    // only "More news", while "Read later" finds "Colour theory" and "Daily news".
    QTest::newRow("start") << "All links" << "" << true << "" << "" << false << 5;
    QTest::newRow("archive") << "Archive" << "" << true << "" << "" << false << 2;
    QTest::newRow("archive, query everywhere") << "Archive" << "menu" << true << "" << "" << false << 1;
    QTest::newRow("blank query keeps the scope") << "Archive" << "   " << true << "" << "" << false << 2;
    QTest::newRow("scope kept with query") << "Favorites" << "news" << false << "" << "" << false << 1;
    QTest::newRow("collection is case-sensitive") << "read later" << "" << true << "" << "" << false << 1;
    QTest::newRow("collection") << "Read later" << "" << true << "" << "" << false << 2;
    QTest::newRow("website folds") << "All links" << "" << true << "" << "DESIGN.example" << false << 2;
    // "CAFÉ.example" folds to the cafe site, which both archived links share once the www form is
    // set aside, so the row expects 2.
    QTest::newRow("website with accent") << "Archive" << "" << true << "" << "CAFÉ.example" << false << 2;
    QTest::newRow("tag equality") << "Archive" << "" << true << "Cafe" << "" << false << 1;
    QTest::newRow("tag unknown") << "All links" << "" << true << "nothing" << "" << false << 0;
    QTest::newRow("notes only") << "All links" << "" << true << "" << "" << true << 2;
    // "#design" matches tags only: "Design systems" and "Colour theory"; "A post about design" has
    // the word in title and note but no such tag.
    QTest::newRow("hash query") << "All links" << "#design" << true << "" << "" << false << 2;
    QTest::newRow("hash alone") << "All links" << "#" << true << "" << "" << false << 0;
    QTest::newRow("query in note") << "All links" << "beans" << true << "" << "" << false << 1;
    QTest::newRow("everything") << "All links" << "design" << false << "ux" << "design.example" << false << 1;
}

void ModelViews::visibleLinksFollowEveryRule()
{
    QFETCH(QString, filter);
    QFETCH(QString, query);
    QFETCH(bool, everywhere);
    QFETCH(QString, tag);
    QFETCH(QString, domain);
    QFETCH(bool, notesOnly);
    QFETCH(int, expected);
    AppModel& model = *m_fixture.model;
    model.setFilter(filter);
    model.setQuery(query);
    model.setSearchEverywhere(everywhere);
    // An empty string in the table means no tag or website refinement.
    model.setSelectedTag(tag.isEmpty() ? std::nullopt : std::optional(tag));
    model.setSelectedDomain(domain.isEmpty() ? std::nullopt : std::optional(domain));
    model.setNotesOnly(notesOnly);

    const QList<SavedLink> visible = model.visibleLinks();
    QCOMPARE(visible, plainVisibleLinks(model));
    QCOMPARE(visible.size(), expected);
    // A second call must give the same list as the first.
    QCOMPARE(model.visibleLinks(), visible); // asked again
    QList<SavedLink> byPosition;
    // Each position must point at the link shown in the same place of the visible list.
    for (qsizetype position : model.visibleLinkPositions())
        byPosition.append(model.library().links().at(position));
    QCOMPARE(byPosition, visible);
    QCOMPARE(model.tagSummaries(), TagSummary::summarize(inScope(model)));
    // Only tag, website and notes count as refinements; filter and query do not.
    QCOMPARE(model.hasRefinements(), !tag.isEmpty() || !domain.isEmpty() || notesOnly);
}

void ModelViews::tagSummariesPerScope()
{
    AppModel& model = *m_fixture.model;
    model.clearFilters();
    // Favourites that are not archived are "Design systems" and "More news", so each of their four
    // tags counts once.
    model.setFilter(QStringLiteral("Favorites"));
    // Favourites not archived: link 1 (Design, ux) and link 6 (News, apple).
    QCOMPARE(model.tagSummaries(), (QList<TagSummary>{{"apple", 1}, {"Design", 1}, {"News", 1}, {"ux", 1}}));
    model.setFilter(QStringLiteral("Archive"));
    // In the archive "Coffee places" has both "Café" and "cafe", counted together as 2 under
    // "Café"; "cafés" from "Menu" stays a separate row.
    QCOMPARE(model.tagSummaries(), (QList<TagSummary>{{"Café", 2}, {"cafés", 1}}));
    model.setQuery(QStringLiteral("news"));
    // clearFilters left searchEverywhere on, so a query drops the Archive scope and the summaries
    // cover the whole library.
    QCOMPARE(model.tagSummaries(), TagSummary::summarize(model.library().links()));
    model.clearFilters();
}

void ModelViews::tagSearchSuggestions_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    // Without a leading "#" there are no suggestions; leading blanks before "#" are allowed, as "
    // #DES" shows.
    QTest::newRow("no hash") << "design" << QStringList();
    QTest::newRow("prefix blanks") << "  #DES" << QStringList{"Design"};
    // "#" alone lists all eight tag names in summary order, with "Café" and "cafe" as one row.
    QTest::newRow("hash alone") << "#" << QStringList{"apple", "Café", "cafés", "Design", "Item2", "item10", "news", "ux"};
    QTest::newRow("accent folded") << "#cafe" << QStringList{"Café", "cafés"};
    // "te" is found inside the names, and the table expects "Item2" before "item10".
    QTest::newRow("middle") << "#te" << QStringList{"Item2", "item10"};
}

void ModelViews::tagSearchSuggestions()
{
    QFETCH(QString, query);
    QFETCH(QStringList, names);
    AppModel& model = *m_fixture.model;
    model.setQuery(query);
    QStringList got;
    for (const TagSummary& row : model.tagSearchSuggestions())
        got.append(row.name);
    QCOMPARE(got, names);
    // The query is reset so later tests on the shared model start blank.
    model.setQuery(QString());
}

void ModelViews::domainOptionsAndAllTags()
{
    AppModel& model = *m_fixture.model;
    QCOMPARE(model.domainOptions(),
             (QStringList{"blog.example", "cafe.example", "design.example", "news.example"}));
    QStringList expected;
    for (const TagSummary& row : TagSummary::summarize(model.library().links()))
        expected.append(row.name);
    QCOMPARE(model.allTags(), expected);
    QCOMPARE(model.allTags().first(), QStringLiteral("apple"));
    // The summary order puts "Item2" before "item10".
    QVERIFY(model.allTags().indexOf(QStringLiteral("Item2")) < model.allTags().indexOf(QStringLiteral("item10")));
}

void ModelViews::scopeTitleClearAndSelectTag()
{
    AppModel& model = *m_fixture.model;
    model.clearFilters();
    // After clearFilters the search covers everything, and the title says so.
    QCOMPARE(model.searchScopeTitle(), QStringLiteral("Everywhere"));
    model.setSearchEverywhere(false);
    model.setFilter(QStringLiteral("All links"));
    // With the scope kept, "All links" is shown as "Library" and a collection by its own name.
    QCOMPARE(model.searchScopeTitle(), QStringLiteral("Library"));
    model.setFilter(QStringLiteral("Read later"));
    QCOMPARE(model.searchScopeTitle(), QStringLiteral("Read later"));

    model.setSection(AppSection::tags);
    model.setQuery(QStringLiteral("x"));
    model.setNotesOnly(true);
    model.setSelectedDomain(QStringLiteral("news.example"));
    // Selecting a tag is expected to go to the library section and clear filter, query, notes and
    // website, while leaving searchEverywhere as it was.
    model.selectTag(QStringLiteral("News"));
    QCOMPARE(model.section(), AppSection::library);
    QCOMPARE(model.filter(), QStringLiteral("All links"));
    QCOMPARE(model.query(), QString());
    QVERIFY(!model.notesOnly());
    QVERIFY(!model.selectedDomain());
    QCOMPARE(model.selectedTag(), std::optional(QStringLiteral("News")));
    QVERIFY(!model.searchEverywhere()); // unchanged
    // "Daily news" has "news" and "More news" has "News", so the folded tag keeps both.
    QCOMPARE(model.visibleLinks().size(), 2);

    model.clearFilters();
    QCOMPARE(model.filter(), QStringLiteral("All links"));
    // clearFilters turns searching everywhere back on and drops every refinement.
    QVERIFY(model.searchEverywhere());
    QVERIFY(!model.hasRefinements());
}

// Its own fixture, so adding and deleting does not change the shared library.
void ModelViews::viewsFollowLibraryChanges()
{
    ModelFixture fixture;
    fixture.saveLibrary(sampleLibrary());
    AppModel& model = fixture.start();
    model.setQuery(QStringLiteral("design"));
    const int before = int(model.visibleLinks().size());
    // The new title contains "design", so it must join the list of the current query.
    QVERIFY(model.add(QStringLiteral("https://new.example/"), QStringLiteral("Design notes"),
                      QStringLiteral("Inbox"), {}, {QStringLiteral("Zeta")}));
    QCOMPARE(model.visibleLinks().size(), before + 1);
    QVERIFY(model.allTags().contains(QStringLiteral("Zeta")));
    QVERIFY(model.domainOptions().contains(QStringLiteral("new.example")));
    // The new link is at the front, so selecting and then deleting the front link takes out the
    // only "Zeta" tag.
    model.setSelectedID(model.library().links().front().id);
    QVERIFY(model.selected());
    model.deleteLink(model.library().links().front());
    QVERIFY(!model.allTags().contains(QStringLiteral("Zeta")));
    QCOMPARE(model.visibleLinks().size(), before);
    // After the delete the list is back to its earlier size and still follows the plain rules.
    QCOMPARE(model.visibleLinks(), plainVisibleLinks(model));
}

void ModelViews::viewsMatchAFreshComputationAfterChanges_data()
{
    QTest::addColumn<QStringList>("steps");
    // Each row is a sequence of named steps; after every step all views are compared with a fresh
    // computation.
    QTest::newRow("add and edit") << QStringList{"add", "edit title", "edit tags", "edit note"};
    QTest::newRow("tags") << QStringList{"edit tags", "tag case", "rename tag", "clear tags", "undo"};
    QTest::newRow("archive") << QStringList{"archive", "undo", "archive", "unarchive"};
    QTest::newRow("delete") << QStringList{"delete", "undo", "delete", "add"};
    QTest::newRow("import") << QStringList{"import", "undo", "import", "edit tags", "delete", "undo"};
    // Two updates with no view read between them, so the views must follow both changes at once.
    QTest::newRow("changes unread in between") << QStringList{"two edits unread", "edit tags", "two edits unread"};
    QTest::newRow("everything") << QStringList{"add", "edit title", "edit tags", "tag case",
                                               "edit note", "archive", "undo", "rename tag",
                                               "two edits unread", "clear tags", "undo", "import",
                                               "archive", "delete", "undo", "unarchive", "delete"};
}

void ModelViews::viewsMatchAFreshComputationAfterChanges()
{
    QFETCH(QStringList, steps);
    ModelFixture fixture;
    fixture.saveLibrary(sampleLibrary());
    Library backup;
    // Two links written to a backup file; the second's address differs only by case of the host
    // from a sample address.
    QList<SavedLink> imported{ModelFixture::link("https://new.example/x", "Imported one", {"Zeta", "design"}),
                              ModelFixture::link("https://www.Design.example/c", "Imported two", {"news"})};
    imported[1].note = QStringLiteral("imported note");
    backup.setLinks(imported);
    const QString backupPath = fixture.dir.filePath(QStringLiteral("backup.json"));
    QVERIFY(LibraryFile(backupPath).save(backup).ok());
    // importChoice makes the model's import read this backup file.
    fixture.importChoice = backupPath;
    AppModel& model = fixture.start();
    expectSameAsFresh(model);

    int added = 0;
    // Looks up a link by title, changes a copy and saves it through the model; a missing title
    // fails through the null id.
    const auto edit = [&](const QString& title, const std::function<void(SavedLink&)>& change) {
        SavedLink link = linkTitled(model, title);
        QVERIFY(!link.id.isNull());
        change(link);
        QVERIFY(model.update(link));
    };
    for (const QString& step : steps) {
        // The message is built before the step so a failure can name the step that caused it.
        const QByteArray failure = "the views differ after: " + step.toUtf8();
        if (step == u"add") {
            ++added;
            QVERIFY(model.add(QStringLiteral("https://new.example/%1").arg(added), QStringLiteral("New design %1").arg(added),
                              QStringLiteral("Read later"), QStringLiteral("new note"), {QStringLiteral("Zeta"), QStringLiteral("ux")}));
        } else if (step == u"edit title") {
            edit(QStringLiteral("Colour theory"), [](SavedLink& link) { link.title = QStringLiteral("Colour design"); });
        } else if (step == u"edit tags") {
            edit(QStringLiteral("Menu"), [](SavedLink& link) { link.tags.append(QStringLiteral("Zeta")); });
        } else if (step == u"tag case") {
            // Changes only the case of the first tag of "Daily news", so summaries that merge
            // spellings must follow.
            edit(QStringLiteral("Daily news"), [](SavedLink& link) { link.tags[0] = QStringLiteral("NEWS"); });
        } else if (step == u"clear tags") {
            edit(QStringLiteral("Design systems"), [](SavedLink& link) { link.tags.clear(); });
        } else if (step == u"edit note") {
            edit(QStringLiteral("More news"), [](SavedLink& link) { link.note = QStringLiteral("design notes"); });
        } else if (step == u"rename tag") {
            QVERIFY(model.renameTag(QStringLiteral("design"), QStringLiteral("renamed")));
        } else if (step == u"archive" || step == u"unarchive") {
            const SavedLink link = linkTitled(model, QStringLiteral("Daily news"));
            QVERIFY(model.setArchived(step == u"archive", {link.id}));
        } else if (step == u"delete") {
            // Always deletes the link at position 1, whatever it is after earlier steps.
            model.deleteLink(model.library().links().at(1));
        } else if (step == u"undo") {
            QVERIFY(model.canUndo());
            model.undoLastAction();
        } else if (step == u"import") {
            const qsizetype before = model.library().links().size();
            // Import finishes later, so the loop waits up to 30 seconds for the library to grow.
            model.importLibrary();
            QVERIFY(QTest::qWaitFor([&] { return model.library().links().size() > before; }, 30000));
        } else if (step == u"two edits unread") {
            edit(QStringLiteral("Coffee places"), [](SavedLink& link) { link.note.clear(); });
            edit(QStringLiteral("A post about design"), [](SavedLink& link) { link.tags = QStringList{"Cafe"}; });
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        expectSameAsFresh(model);
        // A failed QCOMPARE only returns from the helper, so the test checks for failure here to
        // stop and name the step.
        if (QTest::currentTestFailed())
            QFAIL(failure.constData());
    }
}

// Works on a Library and LibraryViews directly, resetting the views after each change made in
// place.
void ModelViews::viewsFollowAnAddressChangedInPlace()
{
    // The model keeps a link's address; the views must still follow one that changes under the
    // same id, and tags and notes changed in place.
    Library library = sampleLibrary();
    LibraryViews views;
    views.reset(library);
    // Compares menus and, for three websites and two tags, the positions with views built afresh;
    // it hides the helper of the same name.
    const auto expectSameAsFresh = [&] {
        LibraryViews fresh;
        fresh.reset(library);
        QCOMPARE(views.domainOptions(), fresh.domainOptions());
        QCOMPARE(views.allTagSummaries(), fresh.allTagSummaries());
        for (const QString domain : {"design.example", "cafe.example", "moved.example"}) {
            for (bool notesOnly : {false, true}) {
                const LibraryListState state{QStringLiteral("All links"), QString(), true, std::nullopt, domain, notesOnly};
                QCOMPARE(views.visiblePositions(state), fresh.visiblePositions(state));
            }
        }
        for (const QString tag : {"design", "moved"}) {
            const LibraryListState state{QStringLiteral("All links"), QString(), true, tag, std::nullopt, false};
            QCOMPARE(views.visiblePositions(state), fresh.visiblePositions(state));
        }
    };
    expectSameAsFresh();
    // The second link moves to a new website under the same id; after reset "moved.example" must
    // appear among the websites.
    library.mutableLinks()[1].url = QStringLiteral("https://moved.example/b");
    views.reset(library);
    expectSameAsFresh();
    QVERIFY(views.domainOptions().contains(QStringLiteral("moved.example")));
    // The first tag of that link gains an "x", the first link gains a note and its first tag
    // becomes "moved".
    library.mutableLinks()[1].tags[0].append(QStringLiteral("x"));
    library.mutableLinks()[0].note.append(QStringLiteral("moved"));
    library.mutableLinks()[0].tags.first() = QStringLiteral("moved");
    views.reset(library);
    expectSameAsFresh();
}

void ModelViews::largeLibraryGivesTheSameAnswer()
{
    // Large enough to be scored in slices on several threads.
    const QStringList words{"garden", "river", "design", "café", "Travel", "kitchen", "notes"};
    QList<SavedLink> links;
    // Every eleventh link is archived and every fifth a favourite; creation dates shift by whole
    // hours, i % 13 of them, so dates differ among equal scores.
    for (int i = 0; i < 24000; ++i) {
        SavedLink link = ModelFixture::link(
            QStringLiteral("https://site%1.example/page/%2").arg(i % 97).arg(i),
            words[i % words.size()] + QStringLiteral(" ") + words[(i / 7) % words.size()]
                + QStringLiteral(" %1").arg(i),
            {words[(i / 3) % words.size()]});
        link.isArchived = i % 11 == 0;
        link.isFavorite = i % 5 == 0;
        link.createdAt += (i % 13) * 3600.0;
        links.append(link);
    }
    Library library;
    library.setLinks(links);
    ModelFixture fixture;
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    for (const QString& query : {QStringLiteral("cafe"), QStringLiteral("riv desi"), QStringLiteral("1234"),
                                 QStringLiteral("#travel"), QStringLiteral("zzz")}) {
        model.setQuery(query);
        // Only "1234" keeps the Favorites scope; the other queries search everywhere.
        model.setSearchEverywhere(query != u"1234");
        model.setFilter(QStringLiteral("Favorites"));
        QCOMPARE(model.visibleLinks(), plainVisibleLinks(model));
        // The ranking over many links must match the plain stable sort for each query.
        QCOMPARE(idsAt(model, model.bestMatchPositions()), plainBestMatches(model));
    }
}

// Typing on from a query looks only at the links the shorter query kept; typing a longer tag
// name, deleting letters or changing the scope between keystrokes must still give the answer
// of the rules.
void ModelViews::everyKeystrokeGivesTheSameAnswer()
{
    ModelFixture fixture;
    fixture.saveLibrary(sampleLibrary());
    AppModel& model = fixture.start();
    for (const QString& text : {QStringLiteral("design sys"), QStringLiteral("#cafes"),
                                QStringLiteral("#news daily"), QStringLiteral("cafe  notes"),
                                QStringLiteral("#design ux")}) {
        QStringList typed;
        // Each text is typed one letter at a time and then deleted back to empty, e.g. "#cafes"
        // gives "#", "#c", … "#cafes", then "#cafe" … "".
        for (qsizetype k = 1; k <= text.size(); ++k)
            typed.append(text.left(k));
        for (qsizetype k = text.size() - 1; k >= 0; --k)
            typed.append(text.left(k));
        for (const QString& query : typed) {
            model.setQuery(query);
            QCOMPARE(model.visibleLinks(), plainVisibleLinks(model));
            // The scope flips between "All links" and "Archive" after each keystroke, and
            // searching everywhere is off when the query length is a multiple of 3, so narrowing
            // from a shorter query must still respect changed scopes.
            model.setFilter(model.filter() == u"All links" ? QStringLiteral("Archive")
                                                             : QStringLiteral("All links"));
            model.setSearchEverywhere(query.size() % 3 != 0);
            QCOMPARE(model.visibleLinks(), plainVisibleLinks(model));
        }
    }
}

// Two layouts of creation dates over the same links.
void ModelViews::typedQueriesAreRankedAsThePlainOrderRanksThem_data()
{
    QTest::addColumn<bool>("newestFirst");
    QTest::newRow("a library kept newest first") << true;
    QTest::newRow("a library out of date order") << false;
}

// Every keystroke of a table of queries, over a library large enough to be scored in blocks on
// several threads, many links made at one instant: the "Best matches" are those of the plain
// order at every step.
void ModelViews::typedQueriesAreRankedAsThePlainOrderRanksThem()
{
    QFETCH(bool, newestFirst);
    const QStringList words{"garden", "river", "design", "café", "Travel", "kitchen", "notes", "e"};
    QList<SavedLink> links;
    // With newestFirst four consecutive links share each date, falling one minute every four
    // links; otherwise dates are scattered over 5000 minutes, so many links share an instant and
    // ties fall back to library order.
    for (int i = 0; i < 12000; ++i) {
        SavedLink link = ModelFixture::link(
            QStringLiteral("https://site%1.example/page/%2").arg(i % 97).arg(i),
            words[(i * 5) % words.size()] + QStringLiteral(" ") + words[(i / 7) % words.size()]
                + QStringLiteral(" %1").arg(i % 300),
            {words[(i / 3) % words.size()]}, 790000000.0 - (newestFirst ? (i / 4) * 60.0 : (i * 7919 % 5000) * 60.0));
        // Every sixth link has a note, so some matches come from notes only.
        if (i % 6 == 0)
            link.note = words[(i / 11) % words.size()] + QStringLiteral(" note");
        link.isArchived = i % 11 == 0;
        links.append(link);
    }
    Library library;
    library.setLinks(links);
    ModelFixture fixture;
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    for (const QString& text : {QStringLiteral("e"), QStringLiteral("garden ri"), QStringLiteral("#travel"),
                                QStringLiteral("notes 12"), QStringLiteral("cafe"), QStringLiteral("zz")}) {
        for (qsizetype k = 1; k <= text.size(); ++k) {
            model.setQuery(text.left(k));
            // The "Best matches" must equal the plain order after every keystroke, not just for
            // the whole text.
            QCOMPARE(idsAt(model, model.bestMatchPositions()), plainBestMatches(model));
        }
    }
}

void ModelViews::rankingByRunsEqualsTheStableSort_data()
{
    QTest::addColumn<int>("relevances");
    QTest::addColumn<int>("dates");
    QTest::addColumn<bool>("datesInOrder");
    QTest::addColumn<bool>("aDateIsNotANumber");
    // Each row sets how many relevance values and dates occur, whether dates fall with position,
    // and whether one date is NaN.
    QTest::newRow("one relevance, dates in order") << 1 << 50 << true << false;
    QTest::newRow("few relevances, dates in order") << 5 << 300 << true << false;
    QTest::newRow("few relevances, dates out of order") << 5 << 300 << false << false;
    QTest::newRow("many relevances, one date") << 400 << 1 << true << false;
    QTest::newRow("a date that is not a number") << 5 << 300 << false << true;
}

void ModelViews::rankingByRunsEqualsTheStableSort()
{
    QFETCH(int, relevances);
    QFETCH(int, dates);
    QFETCH(bool, datesInOrder);
    QFETCH(bool, aDateIsNotANumber);
    std::vector<LibraryViews::Ranked> ranked;
    for (int i = 0; i < 5000; ++i) {
        // In order, the date falls from dates − 1 to 0 with the position, e.g. 50 dates over 5000
        // entries give runs of 100; otherwise dates are spread over the same range.
        const int date = datesInOrder ? dates - 1 - i * dates / 5000 : (i * 7919) % dates;
        // Relevances are multiples of 4 below 4 × relevances; position i records where each entry
        // started.
        ranked.push_back({(i * 104729) % relevances * 4, 1000.0 + date, i});
    }
    if (aDateIsNotANumber)
        ranked[17].createdAt = std::nan("");
    std::vector<LibraryViews::Ranked> sorted = ranked;
    // The copy is ranked by the plain sort, the original by rank; both must list positions in the
    // same order.
    LibraryViews::rankBySorting(sorted);
    LibraryViews::rank(ranked);
    QCOMPARE(ranked.size(), sorted.size());
    for (size_t i = 0; i < ranked.size(); ++i)
        QCOMPARE(ranked[i].position, sorted[i].position);
}

// After a deletion the model still knows which addresses are stored: the deleted link's address
// can be saved again, and an address another link also holds stays saved.
void ModelViews::aDeletedAddressCanBeSavedAgain()
{
    Library library;
    library.setLinks({ModelFixture::link("https://a.example/one", "One"),
                      ModelFixture::link("https://b.example/two", "Two"),
                      ModelFixture::link("https://b.example/two", "Two again"),
                      ModelFixture::link("https://c.example/three", "Three")});
    ModelFixture fixture;
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    model.prepareDerivedState();
    const auto add = [&model](const QString& url) {
        QVERIFY(model.add(url, QStringLiteral("Again"), QStringLiteral("Inbox"), QString(), {}));
    };

    // Deleting "One" frees its address, so adding it again succeeds and the new link comes first.
    model.deleteLink(linkTitled(model, QStringLiteral("One")));
    add(QStringLiteral("https://a.example/one"));
    QCOMPARE(model.library().links().size(), 4);
    QCOMPARE(model.library().links().front().title, QStringLiteral("Again"));

    // Only the link titled exactly "Two" is deleted; "Two again" still holds the address, so
    // adding it again is refused with an "Already saved" toast and the count stays 3.
    model.deleteLink(linkTitled(model, QStringLiteral("Two")));
    add(QStringLiteral("https://b.example/two"));
    QCOMPARE(model.library().links().size(), 3);
    QVERIFY(model.toast());
    QCOMPARE(model.toast()->title, QStringLiteral("Already saved"));

    // An address never deleted is refused in the same way.
    add(QStringLiteral("https://c.example/three"));
    QCOMPARE(model.library().links().size(), 3);
    QCOMPARE(model.toast()->title, QStringLiteral("Already saved"));
    // Pending writes are flushed before the fixture goes away.
    model.flush();
}

void ModelViews::viewsFollowingManyChangesEqualFreshViews_data()
{
    QTest::addColumn<QStringList>("steps");
    // Rows of steps over 600 generated links; each step builds one LibraryChange.
    QTest::newRow("retag") << QStringList{"retag", "retag", "retag", "retag"};
    QTest::newRow("add") << QStringList{"add", "add duplicates", "retag", "add"};
    QTest::newRow("remove") << QStringList{"remove", "remove alone", "remove one", "remove", "retag",
                                           "remove one", "remove alone"};
    QTest::newRow("mixed") << QStringList{"add duplicates", "remove", "retag", "add", "remove alone",
                                          "retag", "whole", "remove", "add duplicates", "retag"};
}

// The views follow the changes made where the links lie (as the model makes them) over many
// links, so that the kept facts drop what the changes left unused.
void ModelViews::viewsFollowingManyChangesEqualFreshViews()
{
    QFETCH(QStringList, steps);
    Library library;
    QList<SavedLink> links;
    for (int i = 0; i < 600; ++i)
        links.append(generatedLink(i, 0));
    library.setLinks(links);
    LibraryViews views;
    views.reset(library);
    // The views are prepared and handed the library's index before the first comparison.
    views.prepareInBackground(false);
    views.handOverIndex(library);
    expectSameAsFreshViews(views, library);
    int round = 0;
    for (const QString& step : steps) {
        ++round;
        LibraryChange change;
        // Only steps that keep every stored address say so; removals and a whole replacement set
        // this to false.
        bool keepsStoredAddresses = true;
        const qsizetype size = library.links().size();
        if (step == u"retag") {
            // Most links get other tags and notes, under the same address.
            for (qsizetype i = 0; i < size; i += 1 + round % 2) {
                SavedLink link = library.links().at(i);
                const SavedLink other = generatedLink(int(i), round);
                link.tags = other.tags;
                link.note = other.note;
                change.replaced.append({i, link});
            }
        } else if (step == u"add" || step == u"add duplicates") {
            // Seven links go to the front: new generated ones, or copies of addresses already
            // stored, at positions (round × 37 + i × 53) % size, which makes duplicate keys.
            for (int i = 0; i < 7; ++i) {
                change.insertedAtFront.append(
                    step == u"add" ? generatedLink(1000 * round + i, round)
                                   : ModelFixture::link(library.links().at((round * 37 + i * 53) % size).url,
                                                        QStringLiteral("Again %1").arg(i)));
            }
        } else if (step == u"remove" || step == u"remove alone") {
            keepsStoredAddresses = false;
            // Either links anywhere, or links whose address no other link has (the duplicate
            // keys of the others are then kept, not worked out again).
            QList<qsizetype> positions;
            // "remove" takes at most 9 positions where (i × 7 + round) % 13 is 0; "remove alone"
            // takes at most 200 links whose key no other link holds, found by counting every link
            // with the same key.
            for (qsizetype i = 0; i < size && positions.size() < (step == u"remove" ? 9 : 200); ++i) {
                const QString key = Library::identity(library.links().at(i).url);
                qsizetype holders = 0;
                for (const SavedLink& link : library.links())
                    holders += Library::identity(link.url) == key;
                if (step == u"remove" ? (i * 7 + round) % 13 == 0 : holders == 1)
                    positions.append(i);
            }
            change.removed = positions;
        } else if (step == u"remove one") {
            keepsStoredAddresses = false;
            // Removes one link near the end, a different one each round.
            change.removed = {size - 1 - round};
        } else if (step == u"whole") {
            // The whole library is replaced by its reversal minus the fourth link, so every
            // position changes.
            QList<SavedLink> reordered = library.links();
            std::reverse(reordered.begin(), reordered.end());
            reordered.removeAt(3);
            Library whole;
            whole.setLinks(reordered);
            change.whole = whole;
            keepsStoredAddresses = false;
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
        // The index is handed over from the library as it stands before the change; the change is
        // then applied and the views follow it.
        views.handOverIndex(library);
        change.applyTo(library);
        views.follow(library, change, keepsStoredAddresses);
        // Odd rounds prepare again in the background, so both prepared and unprepared views are
        // compared.
        if (round % 2)
            views.prepareInBackground(false);
        expectSameAsFreshViews(views, library);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("the views differ after: ") + step));
    }
}

// QTEST_MAIN builds the test application and runs every slot of ModelViews.
QTEST_MAIN(ModelViews)
#include "tst_ModelViews.moc"
