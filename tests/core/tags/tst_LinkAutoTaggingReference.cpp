#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include "library/Library.h"
#include "search/LinkSearch.h"
#include "search/NameOrder.h"
#include "tags/LinkAutoTagging.h"
#include "tags/TagCaseStyle.h"

#include <cmath>

using namespace LinkAutoTagging;
using Candidate = Index::Candidate;

namespace {

// Tag suggestions worked out the plain way, straight from the list for every question, with
// the word layer's own functions: the first link of every page, when tagged, is an example;
// the examples of the asking link's page are left out of the evidence.
class Reference {
public:
    explicit Reference(const QList<SavedLink>& links)
    {
        QSet<QString> pages;
        for (qsizetype i = 0; i < links.size(); ++i) {
            const SavedLink& link = links[i];
            const QString page = Library::identity(link.url);
            if (pages.contains(page))
                continue;
            pages.insert(page);
            Example example;
            example.page = page;
            example.position = i;
            example.tags = SavedLink::normalizedTags(link.tags);
            if (example.tags.isEmpty())
                continue;
            for (const QString& tag : std::as_const(example.tags))
                example.keys.append(LinkSearch::folded(tag));
            example.site = LinkSearch::folded(link.domain());
            for (const QString& word : learnableTokens(link)) {
                if (!example.words.contains(word))
                    example.words.append(word);
            }
            m_examples.append(example);
        }
    }

    QList<Candidate> candidates(const SavedLink& target) const { return rank(target).first; }

    QStringList suggestions(const SavedLink& target, int limit) const
    {
        const auto [candidates, style] = rank(target);
        QStringList result;
        for (qsizetype i = 0; i < candidates.size() && i < limit; ++i)
            result.append(style.apply(candidates[i].name));
        return result;
    }

private:
    struct Example {
        QString page;
        qsizetype position = 0;
        QStringList tags;
        QStringList keys;
        QString site;
        QStringList words; // learnable, each once
    };
    QList<Example> m_examples;

    std::pair<QList<Candidate>, TagCaseStyle> rank(const SavedLink& target) const
    {
        const QString ownPage = Library::identity(target.url);
        QList<const Example*> examples;
        // Where each key is first met, the asking link's example included.
        QHash<QString, qsizetype> met;
        for (const Example& example : m_examples) {
            for (const QString& key : example.keys) {
                if (!met.contains(key))
                    met.insert(key, example.position);
            }
            if (example.page != ownPage)
                examples.append(&example);
        }
        if (examples.isEmpty())
            return {{}, TagCaseStyle::preserve};

        QHash<QString, int> keyCount;
        QHash<QString, QString> name;
        int lowercase = 0;
        int leadingUppercase = 0;
        for (const Example* example : std::as_const(examples)) {
            for (qsizetype t = 0; t < example->keys.size(); ++t) {
                ++keyCount[example->keys[t]];
                if (!name.contains(example->keys[t]))
                    name.insert(example->keys[t], example->tags[t]);
                switch (TagCaseStyle::matching(example->tags[t])) {
                case TagCaseStyle::lowercase: ++lowercase; break;
                case TagCaseStyle::leadingUppercase: ++leadingUppercase; break;
                case TagCaseStyle::preserve: break;
                }
            }
        }

        QHash<QString, Candidate> evidence;
        const auto add = [&](const QString& key, int points, int count) {
            Candidate& candidate = evidence[key];
            candidate.name = name.value(key);
            candidate.score += points;
            candidate.support = std::max(candidate.support, count);
        };

        const QStringList titleWords = usableTitleTokens(target);
        if (!titleWords.isEmpty()) {
            for (auto it = keyCount.cbegin(); it != keyCount.cend(); ++it) {
                if (containsPhrase(titleWords, tokens(it.key())))
                    add(it.key(), 10000, it.value());
            }
        }

        const QString site = LinkSearch::folded(target.domain());
        int siteExamples = 0;
        QHash<QString, int> siteKeys;
        for (const Example* example : std::as_const(examples)) {
            if (example->site != site)
                continue;
            ++siteExamples;
            for (const QString& key : example->keys)
                ++siteKeys[key];
        }
        if (siteExamples >= 3) {
            for (auto it = siteKeys.cbegin(); it != siteKeys.cend(); ++it) {
                const double share = double(it.value()) / siteExamples;
                if (it.value() >= 2 && share >= 0.5)
                    add(it.key(), int(std::lround(std::min(share, 1.0) * 8000)), it.value());
            }
        }

        if (!titleWords.isEmpty()) {
            QHash<QString, int> links;
            QHash<QString, QHash<QString, int>> pairs;
            for (const Example* example : std::as_const(examples)) {
                const QSet<QString> keys(example->keys.cbegin(), example->keys.cend());
                for (const QString& word : example->words) {
                    ++links[word];
                    for (const QString& key : keys)
                        ++pairs[word][key];
                }
            }
            QHash<QString, std::pair<double, int>> best;
            for (auto word = links.cbegin(); word != links.cend(); ++word) {
                const bool relevant = std::any_of(titleWords.cbegin(), titleWords.cend(), [&](const QString& title) {
                    return fuzzyMatch(title, word.key(), false);
                });
                if (!relevant)
                    continue;
                const QHash<QString, int>& withKeys = pairs[word.key()];
                for (auto pair = withKeys.cbegin(); pair != withKeys.cend(); ++pair) {
                    const double confidence = double(pair.value()) / word.value();
                    if (pair.value() < 2 || confidence < 0.6)
                        continue;
                    const auto stored = best.constFind(pair.key());
                    if (stored == best.cend() || confidence > stored->first
                        || (confidence == stored->first && pair.value() > stored->second))
                        best.insert(pair.key(), {confidence, pair.value()});
                }
            }
            for (auto it = best.cbegin(); it != best.cend(); ++it)
                add(it.key(), int(std::lround(it->first * 6000)), it->second);
        }

        QList<std::pair<Candidate, qsizetype>> ranked;
        for (auto it = evidence.cbegin(); it != evidence.cend(); ++it)
            ranked.append({it.value(), met.value(it.key())});
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            if (a.first.score != b.first.score)
                return a.first.score > b.first.score;
            if (a.first.support != b.first.support)
                return a.first.support > b.first.support;
            if (const int byName = NameOrder::compare(a.first.name, b.first.name))
                return byName < 0;
            if (a.second != b.second)
                return a.second < b.second;
            return a.first.name < b.first.name;
        });
        QList<Candidate> candidates;
        for (const auto& entry : std::as_const(ranked))
            candidates.append(entry.first);
        return {candidates, TagCaseStyle::fromCounts(lowercase, leadingUppercase)};
    }
};

// Links of a few dozen sites with titles and tags that reach into every corner of the rules:
// word endings the stems cut, doubled letters, digits, stop words, typing errors, accents,
// the dotted and dotless i, blanks to clean, titles that only name their site, generic and
// overlong titles, addresses of one page written differently, and tags written in several
// forms of one key.
class Generator {
public:
    explicit Generator(quint32 seed) : m_random(seed) {}

    SavedLink next()
    {
        // Most links are of a topic: a word of it in the title, a tag of it, often its site.
        const int topic = int(m_random.bounded(topics().size()));
        const int site = m_random.bounded(2) ? topic : int(m_random.bounded(24));
        const QString host = hostOf(site);
        QString url;
        switch (m_random.bounded(10)) {
        case 0: url = QStringLiteral("https://%1/shared").arg(host); break; // a page saved again
        case 1: url = QStringLiteral("HTTPS://%1/shared").arg(host.toUpper()); break;
        case 2: url = QStringLiteral("https://%1/").arg(host); break;
        case 3: url = QStringLiteral("https://%1").arg(host); break;
        case 4: url = QStringLiteral("https://%1/a page/%2").arg(host).arg(++m_serial); break;
        default: url = QStringLiteral("https://%1/page/%2").arg(host).arg(++m_serial); break;
        }
        SavedLink link(url, title(host, topic), QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
        link.tags = tags(topic);
        return link;
    }

    QList<SavedLink> links(int count)
    {
        QList<SavedLink> result;
        for (int i = 0; i < count; ++i)
            result.append(next());
        return result;
    }

    // Mostly a tag of the topic, now and then others, now and then none.
    QStringList tags(int topic = -1)
    {
        if (topic < 0)
            topic = int(m_random.bounded(topics().size()));
        QStringList result;
        if (m_random.bounded(6) == 0)
            return result;
        if (m_random.bounded(5) != 0)
            result.append(pick(topics()[topic].second));
        // Now and then a great many, some of one key.
        for (int i = 0, n = m_random.bounded(40) == 0 ? 14 : int(m_random.bounded(3)); i < n; ++i)
            result.append(pick(topics()[int(m_random.bounded(topics().size()))].second));
        return result;
    }

    int bounded(int limit) { return int(m_random.bounded(limit)); }

private:
    // Words of a topic as titles write them (endings the stems cut, doubled letters, typing
    // errors, accents, the dotted and dotless i), and its tags in several written forms.
    static const QList<std::pair<QStringList, QStringList>>& topics()
    {
        static const QList<std::pair<QStringList, QStringList>> list{
            {{"studies", "study", "studied", "studying"}, {"studies", "Study"}},
            {{"gardening", "Garden", "gardens", "gardner", "gardenning"}, {"Garden", "garden", "GARDEN"}},
            {{"recipes", "recipies", "recipe", "RECIPE"}, {"Recipes"}},
            {{"hiking", "hikking", "hikes"}, {"#hiking"}},
            {{"python", "pythons", "PYTHON", "pyhton"}, {"python", "Python"}},
            {{"caf\u00e9", "cafe", "CAFES", "caf\u00e9s"}, {"caf\u00e9", "Cafe", "Caf\u00e9"}},
            {{"Istanbul", "ISTANBUL", "\u0130stanbul", "istanbul"}, {"\u0130stanbul", "Istanbul", "istanbul"}},
            {{"travel", "travels", "travl", "traveled"}, {"Travel", "travel notes"}},
            {{"kitchen ideas", "kitchen", "ideas"}, {"kitchen ideas", "Kitchen-Ideas"}},
            {{"running", "runs", "runner", "runnings"}, {"running"}},
            {{"address", "addressed", "adress", "addresses"}, {"tag2", "tag02"}},
            {{"stra\u00dfe", "strasse", "STRASSE"}, {"c++", "C#"}},
            {{"\u00e9t\u00e9", "ete", "summer"}, {"x", "X"}},
            {{"planned", "plans", "planning", "planing"}, {"Notes", " spaced out ", ""}},
            {{"boxes", "box", "boxing", "2024", "covid19"}, {"boxes", "2024"}},
            {{"\U0001D401old", "\U0001D401olds", "faces\U0001F600smile", "\U0001F1EB\U0001F1F7travel"}, {"bold"}},
        };
        return list;
    }

    QString pick(const QStringList& list) { return list[int(m_random.bounded(list.size()))]; }

    static QString hostOf(int site)
    {
        if (site % 5 == 0)
            return QStringLiteral("www.site%1.example").arg(site);
        if (site % 7 == 0)
            return QStringLiteral("caf\u00e9%1.example").arg(site);
        return QStringLiteral("site%1.example").arg(site);
    }

    QString title(const QString& host, int topic)
    {
        static const QStringList filler{
            "notes", "NOTES", "about", "their", "with", "tips", "things", "it's", "x", "c++", "12345",
            "na\u00efve", "fixed", "spelling", "misspeling", "guide", "for", "the", "best", "new",
            "\U0001F600", "tips\U0001F600notes", "\U0001F44D\U0001F3FD", "\U0001F1EB\U0001F1F7",
            "\U0001D401old", "cafe\u0301s", "\u0130zmir", "\u2013", "\u65E5\u672C\u8A9E"};
        switch (m_random.bounded(30)) {
        case 0: return QString();
        case 1: return host;
        case 2: return QStringLiteral("Instagram");
        case 3: return QStringLiteral("(3) Home / X");
        case 4: return QStringLiteral("Log in to see the garden notes");
        case 5: return host + QStringLiteral(" \u00b7 garden notes");
        case 6: return QStringLiteral("  Garden \t notes\nabout python  ");
        default: break;
        }
        QStringList parts;
        const int count = m_random.bounded(12) == 0 ? 60 : int(m_random.bounded(6));
        for (int i = 0; i < count; ++i)
            parts.append(pick(filler));
        if (m_random.bounded(5) != 0)
            parts.insert(int(m_random.bounded(parts.size() + 1)), pick(topics()[topic].first));
        const QString separator = m_random.bounded(4) == 0 ? QStringLiteral(" - ") : QStringLiteral(" ");
        return parts.join(separator);
    }

    QRandomGenerator m_random;
    int m_serial = 0;
};

// Links to ask about: new ones, and copies of links of the list (their page then teaches
// nothing), without their tags.
QList<SavedLink> probes(Generator& generator, const QList<SavedLink>& links, int count)
{
    QList<SavedLink> result;
    for (int i = 0; i < count; ++i) {
        SavedLink probe = i % 2 || links.isEmpty() ? generator.next() : links[generator.bounded(int(links.size()))];
        probe.tags.clear();
        result.append(probe);
    }
    return result;
}

} // namespace

class LinkAutoTaggingReferenceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A library learnt at once, large enough for the work to be shared out among threads,
    // answers every question as the plain reference does.
    void learntAtOnceAnswersAsTheReference_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        // The dotted and dotless i fold apart.
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
    }

    void learntAtOnceAnswersAsTheReference()
    {
        QFETCH(QLocale, locale);
        const QLocale previous;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        Generator generator(23);
        const QList<SavedLink> links = generator.links(5000);
        const Index index(links);
        const Reference reference(links);
        int suggested = 0;
        for (const SavedLink& probe : probes(generator, links, 150)) {
            const QList<Candidate> expected = reference.candidates(probe);
            QCOMPARE(index.candidates(probe), expected);
            QCOMPARE(index.suggestions(probe, 3), reference.suggestions(probe, 3));
            suggested += !expected.isEmpty();
        }
        QVERIFY(suggested > 100);
    }

    // The words learnt from titles of every kind (the index splits most titles unit by unit)
    // are the ones the word layer finds: three links of a title teach a tag of their own, which a
    // link whose title holds the same words is then suggested, as by the reference.
    void wordsOfTitlesOfEveryKind_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
    }

    void wordsOfTitlesOfEveryKind()
    {
        QFETCH(QLocale, locale);
        const QLocale previous;
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        const QStringList titles{
            "Gardening studies planned", "GARDENING STUDIES", "Instagram", "INSTAGRAM", "(3) Home / X",
            "(12)", "Log in to see the garden", "LOG IN OR SIGN UP now", "Lin\u212Aedin",
            "Log \u0130n to see the garden", "site.example", "Site.example \u00B7 Garden boxes",
            "Gardening  notes", " leading garden", "trailing garden ", "Tab\tgarden", "Line\r\ngarden",
            "\u00DCn\u00EFc\u00F6d\u00E9 w\u00F6rds", "\u0130stanbul trips", "ISTANBUL TRIPS",
            "Izmir Istanbul", "na\u00EFve caf\u00E9s", "emoji \U0001F600 notes", "tips\U0001F600notes",
            "\U0001D401old words", "thumbs \U0001F44D\U0001F3FD boxes", "flags \U0001F1EB\U0001F1F7 travel",
            "cafe\u0301s and gardens", "\u65E5\u672C\u8A9E notes", "Stra\u00DFe boxes",
            "x", "2024 12345 covid19", "about their things", "studies\u00A0garden", "garden\u2003notes",
            QString(200, u'a') + QStringLiteral(" gardening"), QStringLiteral("gardening ") + QString(175, u'b'),
            "ab\u0300cd words", "\u1100\u1161 hangul notes", "zero\u200Dwidth joiner"};
        QList<SavedLink> links;
        for (qsizetype t = 0; t < titles.size(); ++t) {
            for (int copy = 0; copy < 3; ++copy) {
                SavedLink link(QStringLiteral("https://site.example/%1/%2").arg(t).arg(copy), titles[t],
                               QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
                link.tags = QStringList{QStringLiteral("learnt%1").arg(t)};
                links.append(link);
            }
        }
        const Index index(links);
        const Reference reference(links);
        int suggested = 0;
        for (const QString& title : titles) {
            SavedLink probe(QStringLiteral("https://other.example/probe"), QStringLiteral("notes ") + title,
                            QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
            const QList<Candidate> expected = reference.candidates(probe);
            QVERIFY2(index.candidates(probe) == expected, qPrintable(title));
            suggested += !expected.isEmpty();
        }
        QVERIFY(suggested > titles.size() / 4);
    }

    // A link of many tags, some of them of one key, counts each key once (as normalising its
    // tags leaves them), whether they are told apart one by one or all at once.
    void manyTagsOfOneKeyCountOnce_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("a few") << 4;
        QTest::newRow("a great many") << 12;
    }

    void manyTagsOfOneKeyCountOnce()
    {
        QFETCH(int, count);
        QList<SavedLink> links;
        for (int i = 0; i < 4; ++i) {
            SavedLink link(QStringLiteral("https://garden.example/%1").arg(i), QStringLiteral("Notes %1").arg(i),
                           QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
            link.tags = QStringList{"Garden", "garden", "GARDEN"};
            for (int t = int(link.tags.size()); t < count; ++t)
                link.tags.append(QStringLiteral("topic%1").arg(t));
            links.append(link);
        }
        const Index index(links);
        const SavedLink probe(QStringLiteral("https://garden.example/new"), QStringLiteral("Anything"),
                              QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
        const QList<Candidate> expected = Reference(links).candidates(probe);
        QCOMPARE(index.candidates(probe), expected);
        QCOMPARE(expected.value(0), (Candidate{"Garden", 8000, 4}));
    }

    // An index that follows changes, made where the links lie or as a new list, answers after
    // every one as the reference learnt from the changed list.
    void followingChangesAnswersAsTheReference()
    {
        Generator generator(5);
        QList<SavedLink> links = generator.links(1500);
        Index byChanges(links);
        Index byList(links);
        const auto expectAsReference = [&](const char* step) {
            const Reference reference(links);
            for (const SavedLink& probe : probes(generator, links, 24)) {
                const QList<Candidate> expected = reference.candidates(probe);
                QVERIFY2(byChanges.candidates(probe) == expected, step);
                QVERIFY2(byList.candidates(probe) == expected, step);
                QVERIFY2(byChanges.suggestions(probe, 3) == reference.suggestions(probe, 3), step);
            }
        };
        const auto follow = [&](const LibraryChange& change) {
            Library library;
            library.setLinks(links);
            change.applyTo(library);
            links = library.links();
            byChanges.follow(change);
            byList.follow(links);
        };
        for (int round = 0; round < 6; ++round) {
            // Put in at the front: new links, and links of pages already saved (which become
            // their pages' first links).
            LibraryChange front;
            for (int i = 0; i < 6; ++i) {
                SavedLink link = generator.next();
                if (i % 2)
                    link.url = links[generator.bounded(int(links.size()))].url;
                front.insertedAtFront.append(link);
            }
            follow(front);
            expectAsReference("put in at the front");

            // Replaced where they stand: tags, title, address (another page's among them).
            LibraryChange replaced;
            QSet<qsizetype> positions;
            while (positions.size() < 8)
                positions.insert(generator.bounded(int(links.size())));
            int kind = 0;
            for (qsizetype position : std::as_const(positions)) {
                SavedLink link = links[position];
                switch (kind++ % 4) {
                case 0: link.tags = generator.tags(); break;
                case 1: link.title += QStringLiteral(" gardening notes"); break;
                case 2: link.url = links[generator.bounded(int(links.size()))].url; break;
                case 3: link.tags.clear(); break;
                }
                replaced.replaced.append({position, link});
            }
            follow(replaced);
            expectAsReference("replaced");

            // Taken out: a few, among them the first link of a page saved again.
            LibraryChange removed;
            for (qsizetype i = 0; i < links.size() && removed.removed.size() < 6; i += 1 + generator.bounded(300))
                removed.removed.append(i);
            follow(removed);
            expectAsReference("taken out");
        }
        // Taken out in bulk: most of what the index held goes.
        LibraryChange bulk;
        for (qsizetype i = 0; i < links.size(); ++i) {
            if (i % 4 != 0)
                bulk.removed.append(i);
        }
        follow(bulk);
        expectAsReference("taken out in bulk");
        // Moved among each other, then edited as a list (no change record).
        links.move(3, links.size() - 2);
        byChanges.follow(links);
        byList.follow(links);
        expectAsReference("moved");
        for (qsizetype i = 0; i < links.size(); i += 3)
            links[i].tags = generator.tags();
        for (qsizetype i = 1; i < links.size(); i += 5)
            links[i].title += QStringLiteral(" hiking");
        links.removeAt(11);
        links.insert(5, generator.next());
        byChanges.follow(links);
        byList.follow(links);
        expectAsReference("edited as a list");
        // A whole new library.
        LibraryChange whole;
        Library library;
        library.setLinks(generator.links(300));
        whole.whole = library;
        links = library.links();
        byChanges.follow(whole);
        byList.follow(links);
        expectAsReference("a whole new library");
    }
};

QTEST_GUILESS_MAIN(LinkAutoTaggingReferenceTest)
#include "tst_LinkAutoTaggingReference.moc"
