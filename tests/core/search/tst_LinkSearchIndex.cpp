/*
 * Checks LinkSearchIndex against LinkSearch::score, which serves as the reference, by scoring
 * every link in seeded random SavedLink lists one by one. Each index under test is built in one of
 * three ways: by the constructor, by built() with a thread pool, or by updated() from an earlier
 * index. Its scores, matching and matchingAmong results must equal the per-link scores and their
 * positions in list order. They must match both with the extra text (collection, a space, browser)
 * and without it. Further cases require that an updated index answers like a fresh one after every
 * kind of edit and that repeated updates hold at most a tenth more bytes than a fresh index.
 */
#include <QRandomGenerator>
#include <QTest>
#include <QThreadPool>

#include <numeric>

#include "library/LibraryFile.h"
#include "search/LinkSearchIndex.h"

class LinkSearchIndexTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Scores through the index equal LinkSearch::score for every link and query, including
    // texts that hold the index's own field separator.
    void agreesWithTheScore()
    {
        // The same words appear in several spellings, with a leading hash and with a control
        // character, so each query meets case, accent, tag and separator variants in titles, notes
        // and tags.
        const QStringList words{"garden", "Guide", "café", "CAFE", "#design", "plan", "a+",
                                "news", "x\u0001y", "\u0001", "é", "straße", "ss", "com",
                                "https", "note", "Inbox", "safari", "#", "tips"};
        // A fixed seed makes the links and the extra random queries the same on every run, so a
        // failure can be reproduced.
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
            // Titles are joined with ", " when i is a multiple of 3 and with spaces otherwise.
            // Browser alternates Safari and Arc by parity, and every fourth link (i % 4 == 0) is
            // in "Read later".
            SavedLink link(QStringLiteral("https://%1.example/%2").arg(some(1).join("")).arg(i),
                           some(5).join(i % 3 ? " " : ", "), i % 2 ? "Safari" : "Arc",
                           i % 4 ? "Inbox" : "Read later", i);
            link.note = some(3).join(" ");
            QStringList tags;
            // A leading '#' is dropped from tag words, so "#design" becomes the tag "design" and
            // "#" becomes an empty tag.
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
                // The extra text is the collection and browser joined by a space, e.g. "Read later
                // Arc" for link 0 or "Inbox Safari" for link 1.
                const auto expected = LinkSearch::score(query, link.title, link.url, link.note,
                                                        link.tags,
                                                        link.collection + u' ' + link.browser);
                QCOMPARE(scores[i], expected);
                QCOMPARE(ordering[i], LinkSearch::score(query, link.title, link.url, link.note,
                                                        link.tags, QString()));
                // SavedLink::matches must agree with whether the full score exists, so it shares
                // the index's notion of a match.
                QCOMPARE(link.matches(query), expected.has_value());
                if (ordering[i])
                    expectedWithoutExtra.append(i);
                if (expected) {
                    expectedMatches.append(i);
                    matched += query.trimmed().isEmpty() ? 0 : 1;
                }
            }
            // matching must return the positions of exactly the scored links, in ascending list
            // order.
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
        // The queries cover case, accent and ß/ss variants, word fragments such as "caf" and "rden
        // ti", tag syntax, punctuation, dashes, CJK, emoji and dotless i. Each text also names its
        // data row.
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
        // Being static, the 5000 links (seed 7) are generated once and shared by every data row.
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
                // About one link in four gets a query string, which the "utm_source" and "?"
                // queries rely on.
                if (random.bounded(4) == 0)
                    url += QStringLiteral("?utm_source=x&id=%1").arg(random.bounded(1000));
                SavedLink link(url, title.join(u' '), pick(browsers), pick(collections), i);
                // About one link in five gets a two-word note ending in a period.
                if (random.bounded(5) == 0)
                    link.note = pick(words) + u' ' + pick(words) + u'.';
                for (int k = random.bounded(4); k > 0; --k)
                    link.tags.append(pick(tags));
                link.tags = SavedLink::normalizedTags(link.tags);
                made.append(link);
            }
            return made;
        }();
        // The prepend shifts every later position up by one, and the removal shifts the links
        // after it back. The updated index must therefore report the new positions, not the
        // original ones.
        QList<SavedLink> changed = links;
        changed[1234].title = QStringLiteral("Garden tips for Tōkyō");
        changed[4321].note = QStringLiteral("how to brew café");
        changed.removeAt(2500);
        changed.prepend(SavedLink("https://garden.io/new", "Straße garden tip", "Arc", "Inbox", 9999));
        const LinkSearchIndex index(links);
        const LinkSearchIndex updated = index.updated(changed);
        // The static_cast gives both pairs the same type (const list pointer, index pointer), so
        // the braced list deduces one element type. Each list is searched only through its own
        // index.
        for (const auto& [list, searched] : {std::pair(&links, &index), std::pair(static_cast<const QList<SavedLink>*>(&changed), &updated)}) {
            for (bool useExtra : {true, false}) {
                QList<qsizetype> expected;
                for (qsizetype i = 0; i < list->size(); ++i) {
                    const SavedLink& link = list->at(i);
                    if (LinkSearch::score(query, link.title, link.url, link.note, link.tags,
                                          useExtra ? link.collection + u' ' + link.browser : QString()))
                        expected.append(i);
                }
                // A mismatch in either the original or the updated index, with or without the
                // extra text, fails this row.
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

        // Each edit below changes one field by a different means, so the update must notice
        // assignment, in-place appends, removal, a move and a replaced element.
        QList<SavedLink> changed = links;
        changed.prepend(SavedLink("https://new.example", "Fresh kitchen ideas", "Arc", "Inbox", 99));
        changed[3].title = "Kitchen renovation"; // assigned
        changed[4].note.append("kitchen");       // changed in place
        changed[5].tags.append("kitchen");       // list changed in place
        changed[6].collection = "Kitchen";
        changed.removeAt(10);
        changed.move(20, 2);
        // The link is copied, given a new URL and assigned back, so only its text changes while
        // its other fields stay as they were.
        SavedLink sameIdNewText = changed[30];
        sameIdNewText.url = "https://kitchen.example/";
        changed[30] = sameIdNewText;

        const LinkSearchIndex updated = original.updated(changed);
        // The fresh index over the same list is the reference for every score the update gives.
        const LinkSearchIndex fresh(changed);
        QCOMPARE(updated.size(), changed.size());
        for (const char* query : {"kitchen", "garden 12", "#tag3", "#kitchen", "", "inbox"}) {
            QCOMPARE(updated.scores(query), fresh.scores(query));
            QCOMPARE(updated.scores(query, false), fresh.scores(query, false));
        }
        // Six links hold "kitchen": the prepended title, the edited title, note and tag, the
        // collection (found only through the extra text), and the URL at 30.
        QCOMPARE(updated.matching("kitchen").size(), 6);
        // Updating from an empty index, and to an empty list, work too.
        QCOMPARE(LinkSearchIndex().updated(changed).scores("garden"), fresh.scores("garden"));
        // Updating to an empty list leaves an index of size zero.
        QCOMPARE(original.updated({}).size(), 0);
    }

    // A link read from a file keeps its note, title and url in one allocation. Moving one of
    // those texts to another of the link's fields is a change the update sees.
    void textsOfOneAllocationAreToldApart_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("note takes the title") << QStringLiteral("note = title");
        QTest::newRow("title takes the note") << QStringLiteral("title = note");
        QTest::newRow("title and url swap") << QStringLiteral("swap");
        QTest::newRow("url takes the note") << QStringLiteral("url = note");
    }
    void textsOfOneAllocationAreToldApart()
    {
        QFETCH(QString, change);
        // The one link has distinct words in its title, URL and note, so each field's text can be
        // told apart by a query.
        const QByteArray document =
            R"({"collections": ["Inbox"], "links": [{"browser": "Arc", "collection": "Inbox", )"
            R"("createdAt": 1, "id": "0f8fad5b-d9cb-469f-a165-70867728950e", "isArchived": false, )"
            R"("isFavorite": false, "note": "gamma delta", "tags": [], "title": "Alpha", )"
            R"("url": "https://beta.example/"}], "version": 1})";
        // Only a successful decode is used; links() gives the list the index is built from.
        const auto read = LibraryFile::decode(document, "library.json");
        QVERIFY(read.ok());
        QList<SavedLink> links = read->links();
        QCOMPARE(links.size(), 1);
        const LinkSearchIndex original(links);

        // A reference, so the edit changes the list entry that updated() then reads.
        SavedLink& link = links[0];
        if (change == u"note = title") {
            link.note = link.title;
        } else if (change == u"title = note") {
            link.title = link.note;
        } else if (change == u"swap") {
            std::swap(link.title, link.url);
        } else {
            link.url = link.note;
        }
        const LinkSearchIndex updated = original.updated(links);
        const LinkSearchIndex fresh(links);
        // The queries cover every word of title, URL and note, so text left in the wrong field
        // shows up as a score that differs from the fresh index.
        for (const char* query : {"alpha", "beta", "gamma", "delta", "example"}) {
            QCOMPARE(updated.scores(query), fresh.scores(query));
            QCOMPARE(updated.scores(query, false), fresh.scores(query, false));
        }
    }

    // Over generated libraries of several chunks (plain, accented and other non-ASCII texts,
    // texts that share their data or have none of their own, many extra texts in one chunk),
    // and after each of a series of changes, the index finds exactly the links, in list order,
    // and gives exactly the scores that a plain look at every link gives.
    void agreesWithThePlainScanThroughChanges_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("extras"); // how many distinct collections and browsers
        // With extras at 3, links share a few collections and browsers. With extras at 5000, above
        // the link count, nearly every link has its own, so many distinct extra texts appear.
        QTest::newRow("few extras") << 11 << 2600 << 3;
        QTest::newRow("an extra text per link") << 12 << 2200 << 5000;
        QTest::newRow("small") << 13 << 40 << 4;
    }
    void agreesWithThePlainScanThroughChanges()
    {
        QFETCH(int, seed);
        QFETCH(int, count);
        QFETCH(int, extras);
        // The words mix composed and decomposed accents, ß and capital sharp s, dotted and dotless
        // i, Greek sigma forms, a ligature, ÿ/Ÿ, characters outside the BMP and a no-break space.
        // Their case mappings or canonical forms differ in length or form.
        static const char16_t* const kWords[] = {
            u"garden", u"Garden", u"GARDEN", u"tips", u"tip", u"caf\u00E9", u"CAFE\u0301", u"cafe",
            u"Stra\u00DFe", u"strasse", u"Z\u00FCrich", u"na\u00EFve", u"r\u00E9sum\u00E9", u"T\u014Dky\u014D",
            u"\u65E5\u672C\u8A9E", u"\U0001F600", u"\U00010400", u"\u2013", u"&", u"2024", u"10", u"x-y",
            u"\u0130stanbul", u"I", u"\u0131", u"\u03A3\u03BF\u03C6\u03AF\u03B1", u"\u03C3\u03BF\u03C6\u03B9\u03B1\u03C2",
            u"\uFB01le", u"\u00FF", u"\u0178", u"\u00C5ngstr\u00F6m", u"e\u0301t\u00E9", u"kitchen", u"bread",
            u"a", u"of", u"com", u"www", u"https", u"\u00A0", u"caf\u00E9s", u"\u1E9E", u"lon\u0067er-word-here",
        };
        const qsizetype wordCount = qsizetype(std::size(kWords));
        // Static texts: no shared data of their own.
        static const QString kStatic[] = {QStringLiteral("Static Garden"), QStringLiteral("caf\u00E9 static"),
                                          QStringLiteral("https://static.example/garden")};
        QRandomGenerator random{quint32(seed)};
        const auto word = [&] { return QString::fromUtf16(kWords[random.bounded(int(wordCount))]); };
        // text(most) joins 0 to most words, with "-" one time in three and spaces otherwise.
        const auto text = [&](int most) {
            QStringList words;
            for (int n = random.bounded(most + 1); n > 0; --n)
                words.append(word());
            return words.join(random.bounded(3) == 0 ? QStringLiteral("-") : QStringLiteral(" "));
        };
        const auto makeLink = [&](int i) {
            // The host is up to one lowercased word, the path up to two words and then i. Odd
            // links add a random word to "Browser k"; k stays below extras for both browser and
            // collection.
            SavedLink link(QStringLiteral("https://%1.example/%2/%3").arg(text(1).toLower(), text(2)).arg(i),
                           text(6), QStringLiteral("Browser %1").arg(random.bounded(extras)) + (i % 2 ? word() : QString()),
                           QStringLiteral("Collection %1").arg(random.bounded(extras)), i);
            if (random.bounded(4) == 0)
                link.note = text(8);
            for (int n = random.bounded(4); n > 0; --n)
                link.tags.append(word());
            // About one title in 20 and one URL in 30 become a static string, so some links share
            // data with that array instead of holding their own.
            if (random.bounded(20) == 0)
                link.title = kStatic[random.bounded(3)];
            if (random.bounded(30) == 0)
                link.url = kStatic[2];
            return link;
        };
        QList<SavedLink> links;
        for (int i = 0; i < count; ++i)
            links.append(makeLink(i));
        // Links that share every text with another.
        for (int i = 0; i + 1 < count; i += 97)
            links[i + 1] = links[i];

        // The QCOMPARE and QFAIL macros inside this lambda return only from the lambda. The
        // callers therefore check QTest::currentTestFailed after each call.
        const auto check = [&](const LinkSearchIndex& index, const QList<SavedLink>& list, QRandomGenerator& pick) {
            QCOMPARE(index.size(), list.size());
            QStringList queries{"garden", "cafe", "caf\u00E9s", "strasse", "\u00DF", "#garden", "#tips #cafe",
                                "2024", "10 -", "&", "-", "\u2013", "\U0001F600", "\U00010428", "browser 1",
                                "collection 2 garden", "static", "I", "i", "\u0131", "\u03C3\u03BF\u03C6\u03B9\u03B1\u03C3",
                                "fi", "\u00FF", "/", "e", "https://", "ample/", "zzz", "\u00A0"};
            // Each pass adds a substring of a random field of a random link. For "garden tips"
            // (size 11) with from = 4, the length is 1 to 7, giving at most "en tips". Each pass
            // also adds a two-word query whose second word is a tag half the time.
            for (int n = 0; n < 12; ++n) {
                const SavedLink& link = list[pick.bounded(int(list.size()))];
                const QString source = QStringList{link.title, link.url, link.note, link.collection, link.browser}[pick.bounded(5)];
                if (source.size() > 2) {
                    const int from = pick.bounded(int(source.size()) - 1);
                    queries.append(source.mid(from, 1 + pick.bounded(int(source.size()) - from)));
                }
                queries.append(word() + u' ' + (pick.bounded(2) ? u'#' + word() : word()));
            }
            // all holds every position 0 to size - 1, so matchingAmong over all of them must give
            // the same result as matching.
            QList<qsizetype> all(list.size());
            std::iota(all.begin(), all.end(), qsizetype(0));
            for (const QString& query : std::as_const(queries)) {
                // The query is prepared once and reused for both matching calls and matchingAmong.
                const LinkSearch::PreparedQuery prepared(query);
                for (bool useExtra : {true, false}) {
                    QList<qsizetype> expected;
                    QList<std::optional<int>> expectedScores;
                    // expectedScores.size() before the append is the link's position, so expected
                    // collects the positions of the scored links.
                    for (const SavedLink& link : list) {
                        const auto score = LinkSearch::score(query, link.title, link.url, link.note, link.tags,
                                                             useExtra ? link.collection + u' ' + link.browser : QString());
                        if (score)
                            expected.append(expectedScores.size());
                        expectedScores.append(score);
                    }
                    // QFAIL with a built message names the failing query and flag, which a plain
                    // QCOMPARE of two lists would not.
                    if (index.matching(prepared, useExtra) != expected)
                        QFAIL(qPrintable(QStringLiteral("\"%1\" (extra %2) finds other links").arg(query).arg(useExtra)));
                    QCOMPARE(index.scores(query, useExtra), expectedScores);
                    if (useExtra)
                        QCOMPARE(index.matchingAmong(prepared, all), expected);
                }
            }
        };
        QRandomGenerator pick{quint32(seed) + 100};
        // Built on the global thread pool, so this path, not only the constructor, is compared
        // with the plain scan.
        LinkSearchIndex index = LinkSearchIndex::built(links, QThreadPool::globalInstance());
        check(index, links, pick);
        if (QTest::currentTestFailed())
            return;
        for (int round = 0; round < 8; ++round) {
            // A few changes of every kind, as the library makes them.
            for (int n = 0; n < 4; ++n) {
                const qsizetype at = random.bounded(int(links.size()));
                // Each of the 14 cases (0 to 13) is one kind of edit; at was drawn before the
                // edit, within the current size.
                switch (random.bounded(14)) {
                case 0: links[at].title = text(5); break;
                case 1: links[at].title.append(word()); break; // in place
                case 2: links[at].note.prepend(word() + u' '); break;
                case 3: links[at].tags.append(word()); break;
                case 4: if (!links[at].tags.isEmpty()) links[at].tags[0] = word(); break;
                // Bounding by extras + 2 can give a collection name no link had before.
                case 5: links[at].collection = QStringLiteral("Collection %1").arg(random.bounded(extras + 2)); break;
                case 6: links[at].browser += u'x'; break;
                case 7: links.removeAt(at); break;
                // New links take i values past count (count + round * 10 + n), distinct from the
                // original range.
                case 8: links.prepend(makeLink(count + round * 10 + n)); break;
                case 9: links.insert(at, makeLink(count + round * 10 + n)); break;
                case 10: links.move(at, random.bounded(int(links.size()))); break;
                // Another link's content, possibly this one's, is copied in under the old id, so
                // the id stays while every text may change.
                case 11: { SavedLink copy = links[random.bounded(int(links.size()))]; copy.id = links[at].id; links[at] = copy; break; }
                // The very text moved from one field to another.
                case 12: links[at].tags = QStringList{links[at].note.isEmpty() ? links[at].title : links[at].note}; links[at].note.clear(); break;
                // The note takes the first tag's text, or the URL when there is no tag, and the
                // tags are cleared.
                case 13: links[at].note = links[at].tags.value(0, links[at].url); links[at].tags.clear(); break;
                }
                // Removals could empty the list; bounded(size) at the next edit needs a size above
                // zero.
                if (links.isEmpty())
                    links.append(makeLink(0));
            }
            // Each round updates the previous round's updated index, so the updates chain.
            index = index.updated(links);
            check(index, links, pick);
            if (QTest::currentTestFailed())
                return;
        }
        // A whole new list of the same texts, read anew: other data, the same answers.
        QList<SavedLink> copied;
        for (const SavedLink& link : std::as_const(links)) {
            SavedLink copy = link;
            // QString(constData, size) copies the characters into new data. Title and tags get
            // fresh data while the other fields still share theirs.
            copy.title = QString(link.title.constData(), link.title.size());
            copy.tags = QStringList();
            for (const QString& tag : link.tags)
                copy.tags.append(QString(tag.constData(), tag.size()));
            copied.append(copy);
        }
        check(index.updated(copied), copied, pick);
    }

    // An update keeps no more than a fresh index holds, whatever changes came before.
    void updatesHoldNoMoreThanAFreshIndex()
    {
        QList<SavedLink> links;
        // 5000 plain links with seven repeating tags give a fresh index to compare sizes against.
        for (int i = 0; i < 5000; ++i) {
            SavedLink link(QStringLiteral("https://site%1.example/page").arg(i),
                           QStringLiteral("Garden notes %1").arg(i), "Safari", "Inbox", i);
            link.tags = {QStringLiteral("tag%1").arg(i % 7)};
            links.append(link);
        }
        LinkSearchIndex index(links);
        for (int step = 0; step < 40; ++step) {
            // Step s appends " more" to the title at (s * 131) % size. Every third step (0, 3, …)
            // also prepends a link, shifting all positions.
            links[(step * 131) % links.size()].title += QStringLiteral(" more");
            if (step % 3 == 0)
                links.prepend(SavedLink(QStringLiteral("https://new.example/%1").arg(step), "New", "Arc", "Inbox", step));
            index = index.updated(links);
        }
        const LinkSearchIndex fresh(links);
        // Integer arithmetic allows at most a tenth more: with 1000 fresh bytes, up to 1100 are
        // accepted.
        QVERIFY2(index.byteSize() <= fresh.byteSize() * 11 / 10,
                 qPrintable(QStringLiteral("%1 bytes after updates, %2 fresh").arg(index.byteSize()).arg(fresh.byteSize())));
    }

    // Built by several threads from a list the caller still holds a share of, the index scores
    // like one built on one thread.
    void builtInParallelFromASharedList()
    {
        QList<SavedLink> links;
        // 20000 links give each of the pool's threads work to build.
        for (int i = 0; i < 20000; ++i) {
            SavedLink link(QStringLiteral("https://site%1.example/page").arg(i),
                           QStringLiteral("Garden notes %1").arg(i), "Safari", "Inbox", i);
            link.tags = {QStringLiteral("tag%1").arg(i % 7)};
            links.append(link);
        }
        // A private pool capped at four threads, so the build runs on several threads even where
        // the global pool is smaller.
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        for (int round = 0; round < 3; ++round) {
            // links stays held by the test while the threads build from it, so the build reads a
            // list whose data the caller still shares.
            const LinkSearchIndex parallel = LinkSearchIndex::built(links, &pool);
            QCOMPARE(parallel.size(), links.size());
            const LinkSearchIndex serial(links);
            // The queries cover a title, a tag, a URL word from the last link and the empty query.
            for (const char* query : {"garden 1234", "#tag3", "site19999", ""})
                QCOMPARE(parallel.scores(query), serial.scores(query));
        }
    }
};

QTEST_GUILESS_MAIN(LinkSearchIndexTest)
#include "tst_LinkSearchIndex.moc"
