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
    // The index finds a query's links among the words of its chunks; it must find exactly the
    // links a plain look at every link finds, in list order, with and without the extra text,
    // over several chunks and after a change.
    void findsWhatThePlainScanFinds_data()
    {
        QTest::addColumn<QString>("query");
        const char* const queries[] = {
            "garden", "GARDEN", "Garden tip", "garden tips", "tip garden", "cafe", "café", "CAFÉ",
            "caf", "strasse", "straße", "STRASSE", "zurich", "zürich", "to", "how to", "a", "e",
            "#garden", "#Garden-tips", "#garden tips", "#", "#zz", "10", "2024", "7 ways",
            "garden's", "den's", "co.uk", ".io", "-", "–", "tōkyō", "tokyo", "日本", "日本語", "😀",
            "inbox", "read later", "later garden", "safari", "brave browser", "chrome", "arc",
            "utm_source", "?", "ga", "rden ti", "é", "ss", "\u0131", "I", "naive", "resume",
            "x-y", "https", "http://", "www.", "kitchen bread coffee", "zzzz", "q", "k tips",
        };
        for (const char* query : queries)
            QTest::newRow(query) << QString::fromUtf8(query);
    }
    void findsWhatThePlainScanFinds()
    {
        QFETCH(QString, query);
        static const QList<SavedLink> links = [] {
            const QStringList words{"how", "to", "the", "Garden", "garden's", "tips", "tip",
                                    "Café", "CAFE", "Straße", "Zürich", "naïve", "résumé",
                                    "Tōkyō", "日本語", "😀", "–", "&", "2024", "10", "7", "ways",
                                    "kitchen", "bread", "coffee", "I", "\u0130stanbul", "x-y"};
            const QStringList tags{"garden", "Garden-tips", "café", "tokyo", "diy", "x-y", "straße"};
            const QStringList sites{"garden.io", "www.cafe.co.uk", "blog.tokyo.dev", "kalomi.com"};
            const QStringList browsers{"Safari", "Google Chrome", "Arc", "Brave Browser"};
            const QStringList collections{"Inbox", "Read later", "Recipes"};
            QRandomGenerator random(7);
            const auto pick = [&](const QStringList& list) { return list[random.bounded(list.size())]; };
            QList<SavedLink> made;
            for (int i = 0; i < 5000; ++i) {
                QStringList title;
                for (int k = 3 + random.bounded(8); k > 0; --k)
                    title.append(pick(words));
                QString url = QStringLiteral("https://%1/%2-%3").arg(pick(sites), title.mid(0, 3).join(u'-').toLower()).arg(i);
                if (random.bounded(4) == 0)
                    url += QStringLiteral("?utm_source=x&id=%1").arg(random.bounded(1000));
                SavedLink link(url, title.join(u' '), pick(browsers), pick(collections), i);
                if (random.bounded(5) == 0)
                    link.note = pick(words) + u' ' + pick(words) + u'.';
                for (int k = random.bounded(4); k > 0; --k)
                    link.tags.append(pick(tags));
                link.tags = SavedLink::normalizedTags(link.tags);
                made.append(link);
            }
            return made;
        }();
        QList<SavedLink> changed = links;
        changed[1234].title = QStringLiteral("Garden tips for Tōkyō");
        changed[4321].note = QStringLiteral("how to brew café");
        changed.removeAt(2500);
        changed.prepend(SavedLink("https://garden.io/new", "Straße garden tip", "Arc", "Inbox", 9999));
        const LinkSearchIndex index(links);
        const LinkSearchIndex updated = index.updated(changed);
        for (const auto& [list, searched] : {std::pair(&links, &index), std::pair(static_cast<const QList<SavedLink>*>(&changed), &updated)}) {
            for (bool useExtra : {true, false}) {
                QList<qsizetype> expected;
                for (qsizetype i = 0; i < list->size(); ++i) {
                    const SavedLink& link = list->at(i);
                    if (LinkSearch::score(query, link.title, link.url, link.note, link.tags,
                                          useExtra ? link.collection + u' ' + link.browser : QString()))
                        expected.append(i);
                }
                QCOMPARE(searched->matching(query, useExtra), expected);
            }
        }
    }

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
