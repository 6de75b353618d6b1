/*
 * Tests how TagSummary turns links into tag rows and sorts them, and checks the plain value types
 * TagSummarySortOrder and LinkImportance. linksTagged builds one link per tag list, so each data
 * row only states which tags sit on which link. summarize compares the whole row list, so name
 * spelling, count and order are all checked at once. The Turkic test changes the process default
 * locale and puts it back before comparing. The other tests call the static functions directly
 * with no shared state.
 */
#include <QLocale>
#include <QTest>

#include "library/LinkImportance.h"
#include "tags/TagSummary.h"

namespace {

// Every link gets the same URL, title, browser, collection and zero date. Tags are assigned to the
// field after construction, so summarize sees exactly the lists given.
QList<SavedLink> linksTagged(const QList<QStringList>& tagLists)
{
    QList<SavedLink> links;
    for (const QStringList& tags : tagLists) {
        SavedLink link("https://x.example", "t", "Safari", "Inbox", 0);
        link.tags = tags;
        links.append(link);
    }
    return links;
}

// Drops the counts so the sort tests compare order alone.
QStringList names(const QList<TagSummary>& rows)
{
    QStringList result;
    for (const TagSummary& row : rows)
        result.append(row.name);
    return result;
}

} // namespace

class TagSummaryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summarize_data()
    {
        QTest::addColumn<QList<QStringList>>("tags");
        QTest::addColumn<QList<TagSummary>>("expected");
        using L = QList<QStringList>;
        using R = QList<TagSummary>;
        QTest::newRow("no links") << L{} << R{};
        QTest::newRow("no tags") << L{{}, {}} << R{};
        // The row keeps the spelling met first in link order and counts all three case variants:
        // Design, design and DESIGN give one row of 3.
        QTest::newRow("first form met") << L{{"Design"}, {"design"}, {"DESIGN"}}
                                        << R{{"Design", 3}};
        QTest::newRow("accents fold, both occurrences count")
            << L{{QString::fromUtf16(u"Café"), "cafe"}} << R{{QString::fromUtf16(u"Café"), 2}};
        // Digit runs compare as numbers and case is ignored: Item2 sorts before item10, although
        // "1" sorts before "2" as text, and the row keeps the spelling Item2.
        QTest::newRow("numeric name order") << L{{"item10"}, {"Item2"}, {"apple"}, {"item10"}}
                                            << R{{"apple", 1}, {"Item2", 1}, {"item10", 2}};
        // On the first link, "#news" and " news " both normalise to "news" and count once, so two
        // links give 2. In the accent row, normalisation keeps Café and cafe apart on the link and
        // only the summary folds them, so both count.
        QTest::newRow("normalised before counting") << L{{"#news", " news "}, {"news#"}}
                                                    << R{{"news", 2}};
    }
    void summarize()
    {
        QFETCH(QList<QStringList>, tags);
        QTEST(TagSummary::summarize(linksTagged(tags)), "expected");
    }

    // Under Turkic case rules the capital I folds apart from the small i, while one link's
    // duplicates are still found by plain lower case: a dropped duplicate must not leave a
    // row of its own.
    void turkicLocalesMakeNoEmptyRows_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
        QTest::newRow("Azerbaijani") << QLocale(QLocale::Azerbaijani);
    }
    void turkicLocalesMakeNoEmptyRows()
    {
        QFETCH(QLocale, locale);
        // The current default is copied here and restored before QCOMPARE, because a failed
        // comparison returns at once and would otherwise leave the Turkic locale in place for
        // later tests.
        const QLocale saved;
        QLocale::setDefault(locale);
        const QList<TagSummary> rows =
            TagSummary::summarize(linksTagged({{"idea", "Idea"}, {"india", "INDIA"}, {"idea"}}));
        QLocale::setDefault(saved);
        QCOMPARE(rows, (QList<TagSummary>{{"idea", 2}, {"india", 1}}));
    }

    // One link's tags that are the same text but for the way an accent is written count once.
    void canonicallyEqualTagsCountOnce()
    {
        const QString precomposed = QString::fromUtf16(u"Caf\u00e9");
        const QString decomposed = QString::fromUtf16(u"Cafe\u0301");
        // The first link counts once, the second link adds one, and the row keeps the precomposed
        // spelling met first.
        QCOMPARE(TagSummary::summarize(linksTagged({{precomposed, decomposed}, {decomposed}})),
                 (QList<TagSummary>{{precomposed, 2}}));
    }

    // A link with a great many tags (a crafted backup) is summarised in linear time.
    void manyTagsOnOneLink()
    {
        QStringList tags;
        // Each of tag0 to tag39999 appears twice on the first link. The second link adds only
        // tag7.
        for (int i = 0; i < 80000; ++i)
            tags.append(QStringLiteral("tag") + QString::number(i % 40000));
        const QList<TagSummary> rows = TagSummary::summarize(linksTagged({tags, {"tag7"}}));
        QCOMPARE(rows.size(), 40000);
        // Numeric name order puts tag0 first and tag7 at index 7. tag7 counts 2: its duplicate on
        // the first link collapses to one, and the second link adds one.
        QCOMPARE(rows.front(), (TagSummary{"tag0", 1}));
        QCOMPARE(rows.at(7), (TagSummary{"tag7", 2}));
    }

    void archivedLinksCount()
    {
        QList<SavedLink> links = linksTagged({{"a"}, {"a"}});
        // Archived links are not left out of the counts.
        links[1].isArchived = true;
        QCOMPARE(TagSummary::summarize(links), (QList<TagSummary>{{"a", 2}}));
    }

    void sorting()
    {
        const QList<TagSummary> rows{{"b", 5}, {"c", 3}, {"a", 3}};
        // mostLinks puts b (5) first, then breaks the 3 to 3 tie between a and c by name.
        QCOMPARE(names(TagSummary::sorted(rows, TagSummarySortOrder::mostLinks)),
                 (QStringList{"b", "a", "c"}));
        QCOMPARE(names(TagSummary::sorted(rows, TagSummarySortOrder::alphabetical)),
                 (QStringList{"a", "b", "c"}));
        // Rows the order cannot tell apart keep their places.
        const QList<TagSummary> ties{{"News", 1}, {"news", 1}};
        QCOMPARE(names(TagSummary::sorted(ties, TagSummarySortOrder::alphabetical)),
                 (QStringList{"News", "news"}));
    }

    void identityAndRawValues()
    {
        // id ignores both case and accents and does not include the count, while operator==
        // compares names exactly (next line).
        QCOMPARE((TagSummary{QString::fromUtf16(u"Café"), 1}).id(), (TagSummary{"CAFE", 2}).id());
        QVERIFY(!(TagSummary{"a", 1} == TagSummary{"A", 1}));
        // Every sort order must survive a trip through its raw text.
        for (TagSummarySortOrder order : TagSummarySortOrders::allCases())
            QCOMPARE(TagSummarySortOrders::fromRawValue(TagSummarySortOrders::rawValue(order)), order);
        QCOMPARE(TagSummarySortOrders::rawValue(TagSummarySortOrder::mostLinks), "mostLinks");
        // Raw text is matched case-sensitively, so a capitalised spelling gives an empty result.
        QVERIFY(!TagSummarySortOrders::fromRawValue(u"MostLinks"));
    }

    // Importance labels are plain values too; they live in the link record.
    void importanceLabels()
    {
        QCOMPARE(LinkImportance::allCases(),
                 (QList<LinkImportance>{LinkImportance::important, LinkImportance::notNeeded}));
        QCOMPARE(LinkImportance(LinkImportance::important).title(), "Important");
        QCOMPARE(LinkImportance(LinkImportance::notNeeded).title(), "Not needed");
        for (LinkImportance importance : LinkImportance::allCases())
            QCOMPARE(LinkImportance::fromRawValue(importance.rawValue()), importance);
        // Only the exact raw spelling is accepted: the title form and an underscored form are both
        // rejected.
        QVERIFY(!LinkImportance::fromRawValue(u"Important"));
        QVERIFY(!LinkImportance::fromRawValue(u"not_needed"));
        // ImportanceSuggestion compares both the optional importance and the reason text.
        const ImportanceSuggestion none{std::nullopt, "Nothing to go on."};
        QCOMPARE(none, (ImportanceSuggestion{std::nullopt, "Nothing to go on."}));
        QVERIFY(!(none == ImportanceSuggestion{LinkImportance::important, "Nothing to go on."}));
    }
};

QTEST_GUILESS_MAIN(TagSummaryTest)
#include "tst_TagSummary.moc"
