/*
 * Checks that tag summaries fold case and accents, strip '#' and blanks, and count every
 * occurrence, and that sorting, ids and raw values behave as expected. linksTagged turns each data
 * row into links, and names reduces results to their names so that the sort checks compare order
 * only. Importance labels and suggestions are checked here too, as plain values.
 */
#include <QTest>

#include "LinkImportance.h"
#include "TagSummary.h"

namespace {

// Makes one link per tag list, all alike but for their tags, so only the tags can change the
// summary; an empty outer list gives no links.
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

// Keeps each row's name in order, so the sort checks ignore counts.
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
        // The three spellings fold to one tag; the row keeps the spelling met first and counts all
        // three.
        QTest::newRow("first form met") << L{{"Design"}, {"design"}, {"DESIGN"}}
                                        << R{{"Design", 3}};
        QTest::newRow("accents fold, both occurrences count")
            << L{{QString::fromUtf16(u"Café"), "cafe"}} << R{{QString::fromUtf16(u"Café"), 2}};
        // Names compare with digit runs taken by value and case ignored, so Item2 comes before
        // item10 even though '1' precedes '2' as text; the two item10 occurrences give count 2.
        QTest::newRow("numeric name order") << L{{"item10"}, {"Item2"}, {"apple"}, {"item10"}}
                                            << R{{"apple", 1}, {"Item2", 1}, {"item10", 2}};
        // The '#' and surrounding blanks are stripped before folding, so all three entries count
        // as one tag, news.
        QTest::newRow("normalised before counting") << L{{"#news", " news "}, {"news#"}}
                                                    << R{{"news", 2}};
    }
    void summarize()
    {
        QFETCH(QList<QStringList>, tags);
        QTEST(TagSummary::summarize(linksTagged(tags)), "expected");
    }

    void archivedLinksCount()
    {
        QList<SavedLink> links = linksTagged({{"a"}, {"a"}});
        // Archiving the second link does not drop its tag, so the count stays 2.
        links[1].isArchived = true;
        QCOMPARE(TagSummary::summarize(links), (QList<TagSummary>{{"a", 2}}));
    }

    void sorting()
    {
        // b leads on count; a and c tie on 3 and fall back to name order, giving b, a, c.
        const QList<TagSummary> rows{{"b", 5}, {"c", 3}, {"a", 3}};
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
        // id folds case and accents, so these two rows share one id, while == still tells 'a' from
        // 'A'.
        QCOMPARE((TagSummary{QString::fromUtf16(u"Café"), 1}).id(), (TagSummary{"CAFE", 2}).id());
        QVERIFY(!(TagSummary{"a", 1} == TagSummary{"A", 1}));
        for (TagSummarySortOrder order : TagSummarySortOrders::allCases())
            QCOMPARE(TagSummarySortOrders::fromRawValue(TagSummarySortOrders::rawValue(order)), order);
        QCOMPARE(TagSummarySortOrders::rawValue(TagSummarySortOrder::mostLinks), "mostLinks");
        // Raw values must match exactly, so the capitalised form is refused.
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
        QVERIFY(!LinkImportance::fromRawValue(u"Important"));
        QVERIFY(!LinkImportance::fromRawValue(u"not_needed"));
        const ImportanceSuggestion none{std::nullopt, "Nothing to go on."};
        QCOMPARE(none, (ImportanceSuggestion{std::nullopt, "Nothing to go on."}));
        QVERIFY(!(none == ImportanceSuggestion{LinkImportance::important, "Nothing to go on."}));
    }
};

QTEST_GUILESS_MAIN(TagSummaryTest)
#include "tst_TagSummary.moc"
