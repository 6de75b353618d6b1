// The library list views of the model: scope, refinements, query, tag and website menus.
#include "ModelFixture.h"

#include "LinkSearch.h"
#include "NameOrder.h"
#include "TextRules.h"

namespace {

// The list as the rules state it, link by link, for comparison with the prepared answers.
QList<SavedLink> plainVisibleLinks(const AppModel& model)
{
    const bool everywhere = model.searchEverywhere() && !TextRules::isBlank(model.query());
    QList<SavedLink> kept;
    for (const SavedLink& link : model.library().links()) {
        if (!everywhere && !LibraryViews::isInScope(link, model.filter()))
            continue;
        if (model.selectedDomain()
            && LinkSearch::folded(link.domain()) != LinkSearch::folded(*model.selectedDomain()))
            continue;
        if (!LinkSearch::score(model.query(), link.title, link.url, link.note, link.tags,
                               link.collection + u' ' + link.browser))
            continue;
        if (model.notesOnly() && TextRules::isBlank(link.note))
            continue;
        if (model.selectedTag()) {
            const QString tag = LinkSearch::folded(*model.selectedTag());
            if (std::none_of(link.tags.begin(), link.tags.end(),
                             [&](const QString& t) { return LinkSearch::folded(t) == tag; }))
                continue;
        }
        kept.append(link);
    }
    return kept;
}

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

Library sampleLibrary()
{
    Library library;
    QList<SavedLink> links;
    auto make = [&](const QString& url, const QString& title, const QStringList& tags,
                    const QString& collection, bool favorite, bool archived, const QString& note) {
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
    library.setLinks(links);
    return library;
}

} // namespace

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
    void largeLibraryGivesTheSameAnswer();

private:
    ModelFixture m_fixture;
};

void ModelViews::initTestCase()
{
    m_fixture.saveLibrary(sampleLibrary());
    m_fixture.start();
}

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
    QTest::newRow("start") << "All links" << "" << true << "" << "" << false << 5;
    QTest::newRow("archive") << "Archive" << "" << true << "" << "" << false << 2;
    QTest::newRow("archive, query everywhere") << "Archive" << "menu" << true << "" << "" << false << 1;
    QTest::newRow("blank query keeps the scope") << "Archive" << "   " << true << "" << "" << false << 2;
    QTest::newRow("scope kept with query") << "Favorites" << "news" << false << "" << "" << false << 1;
    QTest::newRow("collection is case-sensitive") << "read later" << "" << true << "" << "" << false << 1;
    QTest::newRow("collection") << "Read later" << "" << true << "" << "" << false << 2;
    QTest::newRow("website folds") << "All links" << "" << true << "" << "DESIGN.example" << false << 2;
    QTest::newRow("website with accent") << "Archive" << "" << true << "" << "CAFÉ.example" << false << 2;
    QTest::newRow("tag equality") << "Archive" << "" << true << "Cafe" << "" << false << 1;
    QTest::newRow("tag unknown") << "All links" << "" << true << "nothing" << "" << false << 0;
    QTest::newRow("notes only") << "All links" << "" << true << "" << "" << true << 2;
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
    model.setSelectedTag(tag.isEmpty() ? std::nullopt : std::optional(tag));
    model.setSelectedDomain(domain.isEmpty() ? std::nullopt : std::optional(domain));
    model.setNotesOnly(notesOnly);

    const QList<SavedLink> visible = model.visibleLinks();
    QCOMPARE(visible, plainVisibleLinks(model));
    QCOMPARE(visible.size(), expected);
    QCOMPARE(model.visibleLinks(), visible); // asked again
    QList<SavedLink> byPosition;
    for (qsizetype position : model.visibleLinkPositions())
        byPosition.append(model.library().links().at(position));
    QCOMPARE(byPosition, visible);
    QCOMPARE(model.tagSummaries(), TagSummary::summarize(inScope(model)));
    QCOMPARE(model.hasRefinements(), !tag.isEmpty() || !domain.isEmpty() || notesOnly);
}

void ModelViews::tagSummariesPerScope()
{
    AppModel& model = *m_fixture.model;
    model.clearFilters();
    model.setFilter(QStringLiteral("Favorites"));
    // Favourites not archived: link 1 (Design, ux) and link 6 (News, apple).
    QCOMPARE(model.tagSummaries(), (QList<TagSummary>{{"apple", 1}, {"Design", 1}, {"News", 1}, {"ux", 1}}));
    model.setFilter(QStringLiteral("Archive"));
    QCOMPARE(model.tagSummaries(), (QList<TagSummary>{{"Café", 2}, {"cafés", 1}}));
    model.setQuery(QStringLiteral("news"));
    QCOMPARE(model.tagSummaries(), TagSummary::summarize(model.library().links()));
    model.clearFilters();
}

void ModelViews::tagSearchSuggestions_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no hash") << "design" << QStringList();
    QTest::newRow("prefix blanks") << "  #DES" << QStringList{"Design"};
    QTest::newRow("hash alone") << "#" << QStringList{"apple", "Café", "cafés", "Design", "Item2", "item10", "news", "ux"};
    QTest::newRow("accent folded") << "#cafe" << QStringList{"Café", "cafés"};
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
    QVERIFY(model.allTags().indexOf(QStringLiteral("Item2")) < model.allTags().indexOf(QStringLiteral("item10")));
}

void ModelViews::scopeTitleClearAndSelectTag()
{
    AppModel& model = *m_fixture.model;
    model.clearFilters();
    QCOMPARE(model.searchScopeTitle(), QStringLiteral("Everywhere"));
    model.setSearchEverywhere(false);
    model.setFilter(QStringLiteral("All links"));
    QCOMPARE(model.searchScopeTitle(), QStringLiteral("Library"));
    model.setFilter(QStringLiteral("Read later"));
    QCOMPARE(model.searchScopeTitle(), QStringLiteral("Read later"));

    model.setSection(AppSection::tags);
    model.setQuery(QStringLiteral("x"));
    model.setNotesOnly(true);
    model.setSelectedDomain(QStringLiteral("news.example"));
    model.selectTag(QStringLiteral("News"));
    QCOMPARE(model.section(), AppSection::library);
    QCOMPARE(model.filter(), QStringLiteral("All links"));
    QCOMPARE(model.query(), QString());
    QVERIFY(!model.notesOnly());
    QVERIFY(!model.selectedDomain());
    QCOMPARE(model.selectedTag(), std::optional(QStringLiteral("News")));
    QVERIFY(!model.searchEverywhere()); // unchanged
    QCOMPARE(model.visibleLinks().size(), 2);

    model.clearFilters();
    QCOMPARE(model.filter(), QStringLiteral("All links"));
    QVERIFY(model.searchEverywhere());
    QVERIFY(!model.hasRefinements());
}

void ModelViews::viewsFollowLibraryChanges()
{
    ModelFixture fixture;
    fixture.saveLibrary(sampleLibrary());
    AppModel& model = fixture.start();
    model.setQuery(QStringLiteral("design"));
    const int before = int(model.visibleLinks().size());
    QVERIFY(model.add(QStringLiteral("https://new.example/"), QStringLiteral("Design notes"),
                      QStringLiteral("Inbox"), {}, {QStringLiteral("Zeta")}));
    QCOMPARE(model.visibleLinks().size(), before + 1);
    QVERIFY(model.allTags().contains(QStringLiteral("Zeta")));
    QVERIFY(model.domainOptions().contains(QStringLiteral("new.example")));
    model.setSelectedID(model.library().links().front().id);
    QVERIFY(model.selected());
    model.deleteLink(model.library().links().front());
    QVERIFY(!model.allTags().contains(QStringLiteral("Zeta")));
    QCOMPARE(model.visibleLinks().size(), before);
    QCOMPARE(model.visibleLinks(), plainVisibleLinks(model));
}

void ModelViews::largeLibraryGivesTheSameAnswer()
{
    // Large enough to be scored in slices on several threads.
    const QStringList words{"garden", "river", "design", "café", "Travel", "kitchen", "notes"};
    QList<SavedLink> links;
    for (int i = 0; i < 24000; ++i) {
        SavedLink link = ModelFixture::link(
            QStringLiteral("https://site%1.example/page/%2").arg(i % 97).arg(i),
            words[i % words.size()] + QStringLiteral(" ") + words[(i / 7) % words.size()]
                + QStringLiteral(" %1").arg(i),
            {words[(i / 3) % words.size()]});
        link.isArchived = i % 11 == 0;
        link.isFavorite = i % 5 == 0;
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
        model.setSearchEverywhere(query != u"1234");
        model.setFilter(QStringLiteral("Favorites"));
        QCOMPARE(model.visibleLinks(), plainVisibleLinks(model));
    }
}

QTEST_MAIN(ModelViews)
#include "tst_ModelViews.moc"
