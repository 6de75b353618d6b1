#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

#include "search/LinkSearchIndex.h"

class LinkSearchIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Scores through the index equal LinkSearch::score for every link and query, including
    // texts that hold the index's own field separator.
    void agreesWithTheScore()
    {
        const QStringList words{"garden", "Guide", "café", "CAFE", "#design", "plan", "a+",
                                "news", "x\u0001y", "\u0001", "é", "straße", "ss", "com",
                                "https", "note", "Inbox", "safari", "#", "tips"};
        QRandomGenerator random(42);
        const auto some = [&](int most) {
            QStringList picked;
            const int n = random.bounded(most + 1);
            for (int i = 0; i < n; ++i)
                picked.append(words[random.bounded(words.size())]);
            return picked;
        };
        QList<SavedLink> links;
        for (int i = 0; i < 200; ++i) {
            SavedLink link(QStringLiteral("https://%1.example/%2").arg(some(1).join("")).arg(i),
                           some(5).join(i % 3 ? " " : ", "), i % 2 ? "Safari" : "Arc",
                           i % 4 ? "Inbox" : "Read later", i);
            link.note = some(3).join(" ");
            QStringList tags;
            for (const QString& w : some(3))
                tags.append(w.startsWith(u'#') ? w.mid(1) : w);
            link.tags = tags;
            links.append(link);
        }
        const LinkSearchIndex index(links);
        QCOMPARE(index.size(), links.size());
        QStringList queries{"", "  ", "garden", "cafe guide", "#design", "#news plan", "a+",
                            "x\u0001y", "\u0001", "inbox", "safari garden", "ss", "#"};
        for (int i = 0; i < 30; ++i)
            queries.append(some(3).join(" "));
        int matched = 0;
        for (const QString& query : queries) {
            const QList<std::optional<int>> scores = index.scores(query);
            const QList<std::optional<int>> ordering = index.scores(query, false);
            QList<qsizetype> expectedMatches;
            QList<qsizetype> expectedWithoutExtra;
            for (qsizetype i = 0; i < links.size(); ++i) {
                const SavedLink& link = links[i];
                const auto expected = LinkSearch::score(query, link.title, link.url, link.note,
                                                        link.tags,
                                                        link.collection + u' ' + link.browser);
                QCOMPARE(scores[i], expected);
                QCOMPARE(ordering[i], LinkSearch::score(query, link.title, link.url, link.note,
                                                        link.tags, QString()));
                QCOMPARE(link.matches(query), expected.has_value());
                if (ordering[i])
                    expectedWithoutExtra.append(i);
                if (expected) {
                    expectedMatches.append(i);
                    matched += query.trimmed().isEmpty() ? 0 : 1;
                }
            }
            QCOMPARE(index.matching(query), expectedMatches);
            QCOMPARE(index.matching(query, false), expectedWithoutExtra);
        }
        QVERIFY(matched > 100); // the queries do hit links
    }

    // An index updated after changes scores like one built afresh, whatever the change.
    void updatedIndexFollowsChanges()
    {
        QList<SavedLink> links;
        for (int i = 0; i < 50; ++i) {
            SavedLink link(QStringLiteral("https://site%1.example/page").arg(i),
                           QStringLiteral("Garden notes %1").arg(i), "Safari", "Inbox", i);
            link.tags = {QStringLiteral("tag%1").arg(i % 5)};
            links.append(link);
        }
        const LinkSearchIndex original(links);

        QList<SavedLink> changed = links;
        changed.prepend(SavedLink("https://new.example", "Fresh kitchen ideas", "Arc", "Inbox", 99));
        changed[3].title = "Kitchen renovation"; // assigned
        changed[4].note.append("kitchen");       // changed in place
        changed[5].tags.append("kitchen");       // list changed in place
        changed[6].collection = "Kitchen";
        changed.removeAt(10);
        changed.move(20, 2);
        SavedLink sameIdNewText = changed[30];
        sameIdNewText.url = "https://kitchen.example/";
        changed[30] = sameIdNewText;

        const LinkSearchIndex updated = original.updated(changed);
        const LinkSearchIndex fresh(changed);
        QCOMPARE(updated.size(), changed.size());
        for (const char* query : {"kitchen", "garden 12", "#tag3", "#kitchen", "", "inbox"}) {
            QCOMPARE(updated.scores(query), fresh.scores(query));
            QCOMPARE(updated.scores(query, false), fresh.scores(query, false));
        }
        QCOMPARE(updated.matching("kitchen").size(), 6);
        // Updating from an empty index, and to an empty list, work too.
        QCOMPARE(LinkSearchIndex().updated(changed).scores("garden"), fresh.scores("garden"));
        QCOMPARE(original.updated({}).size(), 0);
    }

    // Built by several threads from a list the caller still holds a share of, the index scores
    // like one built on one thread.
    void builtInParallelFromASharedList()
    {
        QList<SavedLink> links;
        for (int i = 0; i < 20000; ++i) {
            SavedLink link(QStringLiteral("https://site%1.example/page").arg(i),
                           QStringLiteral("Garden notes %1").arg(i), "Safari", "Inbox", i);
            link.tags = {QStringLiteral("tag%1").arg(i % 7)};
            links.append(link);
        }
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (int round = 0; round < 3; ++round) {
            const LinkSearchIndex parallel = LinkSearchIndex::built(links, &pool);
            QCOMPARE(parallel.size(), links.size());
            const LinkSearchIndex serial(links);
            for (const char* query : {"garden 1234", "#tag3", "site19999", ""})
                QCOMPARE(parallel.scores(query), serial.scores(query));
        }
    }
};

QTEST_GUILESS_MAIN(LinkSearchIndexTest)
#include "tst_LinkSearchIndex.moc"
