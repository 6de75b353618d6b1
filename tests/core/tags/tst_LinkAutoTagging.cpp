/*
 * Exercises the link auto-tagging functions and their Index with Qt Test. It covers the word layer
 * first: splitting titles into words, stemming, fuzzy and one-edit matching, phrase search and
 * picking title words worth learning. Then it covers the scoring of tag candidates and
 * suggestions. Small helpers build SavedLink values that differ only in URL, title and tags, and
 * learn a fresh Index per query, so no test sees another's state. The later tests compare Index
 * objects with each other rather than with fixed numbers: one learnt at once against one fed in
 * steps, and one following list edits or LibraryChange records against one learnt afresh.
 * Randomised tests use fixed seeds, so every run builds the same libraries.
 */
#include <QLocale>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include "tags/LinkAutoTagging.h"

using namespace LinkAutoTagging;
using Candidate = Index::Candidate;

namespace {

// Every example link gets the same fixed values for the remaining constructor arguments, so only
// URL, title and tags can change what is learnt. Tags are set after construction and default to
// none, which leaves the link untagged.
SavedLink saved(const QString& url, const QString& title, const QStringList& tags = {})
{
    SavedLink result(url, title, QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
    result.tags = tags;
    return result;
}

// A new Index is learnt from the examples on each call, so candidates never depend on an earlier
// query.
QList<Candidate> candidatesFor(const SavedLink& target, const QList<SavedLink>& examples)
{
    return Index(examples).candidates(target);
}

// The evidence for one tag among the candidates; no points and no support when it has none.
Candidate evidenceFor(const QList<Candidate>& candidates, const QString& name)
{
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const Candidate& c) { return c.name == name; });
    // A missing tag comes back as a zero Candidate rather than a failure, so table rows can expect
    // {name, 0, 0} when a tag earns nothing.
    return found == candidates.end() ? Candidate{name, 0, 0} : *found;
}

} // namespace

// Each private slot is one test. A slot named X_data fills the rows that Qt Test feeds to slot X
// through QFETCH, with one run per row.
class LinkAutoTaggingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- word layer ---

    void tokens_data()
    {
        // Each row pairs a text with the exact word list tokens must return, in order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Accents are removed and words are lower-cased. The colon, hyphen and space all split
        // words, while digits stay word characters.
        QTest::newRow("accents, punctuation, digits") << QStringLiteral("Café: Über-Guide 2024")
                                                      << QStringList{"cafe", "uber", "guide", "2024"};
        QTest::newRow("mixed") << "Wi-Fi 6E!" << QStringList{"wi", "fi", "6e"};
        // Text with no word character at all yields an empty list, not a list holding an empty
        // word.
        QTest::newRow("punctuation only") << "!!! --- ..." << QStringList{};
        QTest::newRow("duplicates kept") << "go go" << QStringList{"go", "go"};
        // Alphabetic symbols and numbers of every numeric type are word characters.
        QTest::newRow("circled letter") << QStringLiteral("\u24B6-team") << QStringList{QStringLiteral("\u24D0"), "team"};
        QTest::newRow("fractions and roman numerals") << QStringLiteral("\u00BD cup, \u216B men")
                                                      << QStringList{QStringLiteral("\u00BD"), "cup", QStringLiteral("\u217B"), "men"};
        // An underscore counts as a separator here, not as a word character.
        QTest::newRow("underscore separates") << "snake_case" << QStringList{"snake", "case"};
    }
    // Every tokens row is checked three times: as given, with a trailing carriage return and line
    // feed, and with a leading one.
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(LinkAutoTagging::tokens(text), expected);
        // A carriage return makes the text one the splitting reads character by character
        // rather than unit by unit: the words are the same.
        QCOMPARE(LinkAutoTagging::tokens(text + QStringLiteral("\r\n")), expected);
        // The pair in front must not add an empty word either, so the result still equals the
        // expected list exactly.
        QCOMPARE(LinkAutoTagging::tokens(QStringLiteral("\r\n") + text), expected);
    }

    // Text whose every unit is a character of its own is split unit by unit; a carriage return
    // makes the splitting read it character by character: both find the same words.
    void tokensUnitByUnitAgreeWithCharacters_data()
    {
        // These rows carry no expected list. Each only has to give the same words under both
        // readings, across dashes, scripts without case, combining marks, joiners, emoji sequences
        // and control characters.
        QTest::addColumn<QString>("text");
        QTest::newRow("en dash") << QStringLiteral("Guide \u2013 Part 2");
        QTest::newRow("CJK and Greek") << QStringLiteral("\u65E5\u672C\u8A9E \u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC");
        QTest::newRow("combining accent") << QStringLiteral("cafe\u0301s e\u0301te\u0301");
        QTest::newRow("Hangul jamo") << QStringLiteral("\u1100\u1161\u11A8 \uAC00\u11A8");
        QTest::newRow("virama and spacing marks") << QStringLiteral("\u0915\u094D\u0937\u093F \u0E01\u0E33");
        QTest::newRow("emoji with joiner") << QStringLiteral("\U0001F469\u200D\U0001F4BB dev \u2764\uFE0F");
        QTest::newRow("regional indicators") << QStringLiteral("\U0001F1E9\U0001F1EA flag");
        QTest::newRow("prepend") << QStringLiteral("\u0600\u0661 x");
        QTest::newRow("controls") << QStringLiteral("a\u0001b\nc\u0085d");
    }
    void tokensUnitByUnitAgreeWithCharacters()
    {
        QFETCH(QString, text);
        // Only agreement is checked, so a change that alters both readings alike still passes
        // here; the tokens rows pin the actual words.
        QCOMPARE(LinkAutoTagging::tokens(text), LinkAutoTagging::tokens(text + QStringLiteral("\r\n")));
    }

    void stems_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        // A final ies becomes y, so series becomes sery just as studies becomes study.
        QTest::newRow("studies") << "studies" << "study";
        QTest::newRow("series") << "series" << "sery";
        QTest::newRow("running") << "running" << "run";
        QTest::newRow("stopped") << "stopped" << "stop";
        // Like running and stopped, called loses its ending and one of its doubled final letters,
        // while seeing and added keep their endings.
        QTest::newRow("called") << "called" << "cal";
        QTest::newRow("seeing") << "seeing" << "seeing";
        QTest::newRow("added") << "added" << "added";
        QTest::newRow("classes") << "classes" << "class";
        // A lone final s is dropped even from class, while classes loses es, so class and classes
        // stem to different words; news is left whole.
        QTest::newRow("class") << "class" << "clas";
        QTest::newRow("games") << "games" << "game";
        QTest::newRow("news") << "news" << "news";
        // The accented e is a letter plus a combining accent, two units but one character. The
        // final s is still dropped, and the accent stays in place.
        QTest::newRow("graphemes counted, not units") << QStringLiteral("cafe\u0301s") << QStringLiteral("cafe\u0301");
    }
    void stems()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(stem(word), expected);
    }

    // Only a final pair of equal letters loses one letter; three different letters and a
    // one-letter word come back unchanged.
    void dropRepeatedEnding()
    {
        QCOMPARE(LinkAutoTagging::dropRepeatedEnding("runn"), QStringLiteral("run"));
        QCOMPARE(LinkAutoTagging::dropRepeatedEnding("bass"), QStringLiteral("bas"));
        QCOMPARE(LinkAutoTagging::dropRepeatedEnding("abc"), QStringLiteral("abc"));
        QCOMPARE(LinkAutoTagging::dropRepeatedEnding("a"), QStringLiteral("a"));
    }

    void fuzzyMatch_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("shortExact");
        QTest::addColumn<bool>("expected");
        // With shortExact set, equal three-letter words match. Without it, even identical
        // three-letter words do not, while equal four-letter words such as tips still do.
        QTest::newRow("short equal allowed") << "art" << "art" << true << true;
        QTest::newRow("short equal not allowed") << "art" << "art" << false << false;
        QTest::newRow("four equal") << "tips" << "tips" << false << true;
        QTest::newRow("cats / cat") << "cats" << "cat" << true << false;
        QTest::newRow("stems") << "design" << "designs" << false << true;
        QTest::newRow("substitution") << "music" << "musik" << false << true;
        QTest::newRow("neighbour swap") << "travel" << "trvael" << false << true;
        // Swapping the first two letters is not accepted, although swapping a later pair of
        // neighbours is.
        QTest::newRow("first letters differ") << "travel" << "rtavel" << false << false;
        QTest::newRow("class / classes") << "class" << "classes" << false << false;
        QTest::newRow("insertion") << "garden" << "gardern" << false << true;
        QTest::newRow("two substitutions") << "garden" << "gorder" << false << false;
        // lamp and lamb are one letter apart yet do not match, so for four-letter words one edit
        // is not enough, unlike the six-letter garden and gardern.
        QTest::newRow("four letters need equal stems") << "lamp" << "lamb" << false << false;
    }
    // Each row is checked in both argument orders, so the match must be symmetric.
    void fuzzyMatch()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, shortExact);
        QFETCH(bool, expected);
        QCOMPARE(LinkAutoTagging::fuzzyMatch(a, b, shortExact), expected);
        QCOMPARE(LinkAutoTagging::fuzzyMatch(b, a, shortExact), expected);
    }

    void oneEditApart_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("expected");
        // Equal words are zero edits apart, so they do not count as one edit apart.
        QTest::newRow("equal") << "abc" << "abc" << false;
        QTest::newRow("one substitution") << "abc" << "abd" << true;
        QTest::newRow("swap") << "abcd" << "abdc" << true;
        // Only a swap of neighbouring letters counts as one edit; swapping the first and last
        // letters does not.
        QTest::newRow("distant swap") << "abcd" << "dbca" << false;
        QTest::newRow("deletion in the middle") << "abcd" << "acd" << true;
        QTest::newRow("deletion at the end") << "abcd" << "abc" << true;
        QTest::newRow("two apart") << "abcd" << "ab" << false;
        QTest::newRow("insert plus change") << "abcd" << "axbce" << false;
        // A letter with its accent is one character: changing or dropping it is one edit.
        QTest::newRow("accented letter substituted") << QStringLiteral("cafe\u0301") << "cafe" << true;
        QTest::newRow("accented letter deleted") << QStringLiteral("cafe\u0301") << "caf" << true;
        QTest::newRow("two accented letters changed") << QStringLiteral("e\u0301te\u0301") << "ete" << false;
    }
    // As with fuzzyMatch, every row is checked both ways round.
    void oneEditApart()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, expected);
        QCOMPARE(LinkAutoTagging::oneEditApart(a, b), expected);
        QCOMPARE(LinkAutoTagging::oneEditApart(b, a), expected);
    }

    // The phrase words must appear next to each other and in order, and machine-learning splits
    // into two such words. The title word systems matches the phrase word system, so the
    // comparison is not plain equality. A word between the phrase words breaks the match, and an
    // empty phrase never matches.
    void containsPhrase()
    {
        QVERIFY(LinkAutoTagging::containsPhrase(LinkAutoTagging::tokens("Intro to machine-learning models"),
                                                {"machine", "learning"}));
        QVERIFY(LinkAutoTagging::containsPhrase(LinkAutoTagging::tokens("Design systems at scale"), {"design", "system"}));
        QVERIFY(LinkAutoTagging::containsPhrase({"ux", "of", "art"}, {"art"}));
        QVERIFY(!LinkAutoTagging::containsPhrase({"design"}, {"design", "system"}));
        QVERIFY(!LinkAutoTagging::containsPhrase({"design", "notes", "system"}, {"design", "system"}));
        QVERIFY(!LinkAutoTagging::containsPhrase({"design"}, {}));
    }

    void usableTitleTokens_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ordinary") << "https://example.com/a" << "Rainy Day Recipes" << QStringList{"rainy", "day", "recipes"};
        // The host is compared ignoring case and the leading www, so a title naming the site gives
        // no usable words.
        QTest::newRow("title is the host") << "https://www.Example.com/a" << "example.com" << QStringList{};
        QTest::newRow("title starts with host and dot")
            << "https://example.com/a" << QStringLiteral("Example.com \u00B7 a") << QStringList{};
        // Only a title that starts with the host is dropped; the host later in a title is kept and
        // split into its parts.
        QTest::newRow("host mentioned later")
            << "https://example.com/a" << "Notes on example.com" << QStringList{"notes", "on", "example", "com"};
        // This title counts as generic and yields no words.
        QTest::newRow("generic") << "https://example.com/a" << "(4) Home / X" << QStringList{};
        // A URL with no host is treated as the site name itself, so the title Notes equals it and
        // is dropped.
        QTest::newRow("no host: whole URL is the site") << "notes" << "Notes" << QStringList{};
    }
    void usableTitleTokens()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(QStringList, expected);
        QCOMPARE(LinkAutoTagging::usableTitleTokens(saved(url, title)), expected);
    }

    void learnableTokens()
    {
        // The title loses api, called, 2024 and having. It keeps covid19 and tips as written,
        // stems things to thing, and keeps both copies of that word.
        const SavedLink l = saved("https://example.com/a", "API called 2024 covid19 having things tips things");
        QCOMPARE(LinkAutoTagging::learnableTokens(l), (QStringList{"covid19", "thing", "tips", "thing"}));
        // A sign-in prompt as a title yields no learnable words at all.
        QVERIFY(LinkAutoTagging::learnableTokens(saved("https://example.com/b", "Log in to read")).isEmpty());
    }

    // --- suggestions ---

    void nothingToLearnFrom()
    {
        const SavedLink target = saved("https://example.com/x", "Design systems");
        const SavedLink tagged = saved("https://example.com/y", "Design", {"design"});
        // A limit of zero or below returns no suggestions, even when a matching tag exists.
        QVERIFY(suggestions(target, {tagged}, 0).isEmpty());
        QVERIFY(suggestions(target, {tagged}, -2).isEmpty());
        QVERIFY(suggestions(target, {}, 3).isEmpty());
        // Examples of the same page, and untagged examples, teach nothing.
        QVERIFY(suggestions(target, {saved("https://EXAMPLE.com/x", "Design", {"design"})}, 3).isEmpty());
        // This untagged example shares the target's whole title, yet it offers no tag to suggest.
        QVERIFY(suggestions(target, {saved("https://example.com/y", "Design systems")}, 3).isEmpty());
    }

    void titlePhraseEvidence()
    {
        const QList<SavedLink> examples{saved("https://a.org/1", "One", {"Machine Learning"}),
                                        saved("https://b.org/2", "Two", {"machine learning", "Other"})};
        const SavedLink target = saved("https://c.org/3", "Intro to machine-learning models");
        // Both written forms merge into one candidate with support 2, named by the first form. The
        // title phrase alone is worth 10000 points, and Other, which is not in the title, earns
        // nothing.
        QCOMPARE(candidatesFor(target, examples), (QList<Candidate>{{"Machine Learning", 10000, 2}}));
    }

    void siteEvidence_data()
    {
        QTest::addColumn<int>("withTag");
        QTest::addColumn<int>("withoutTag");
        QTest::addColumn<int>("points");
        // The points fit 8000 times the share of the site's tagged links that carry the tag: 2 of
        // 3 gives 5333, 3 of 6 gives 4000 and 3 of 3 gives 8000. Shares below one half, and sites
        // with fewer than three tagged links, give nothing.
        QTest::newRow("2 of 3") << 2 << 1 << 5333;
        QTest::newRow("3 of 6") << 3 << 3 << 4000;
        QTest::newRow("3 of 3") << 3 << 0 << 8000;
        QTest::newRow("1 of 3") << 1 << 2 << 0;
        QTest::newRow("2 of 2 is too few links") << 2 << 0 << 0;
        QTest::newRow("2 of 5") << 2 << 3 << 0;
    }
    void siteEvidence()
    {
        QFETCH(int, withTag);
        QFETCH(int, withoutTag);
        QFETCH(int, points);
        QList<SavedLink> examples;
        // The tagged links sit under www while the rest and the target do not, so the test also
        // shows that www is ignored when links are grouped by site.
        for (int i = 0; i < withTag; ++i)
            examples << saved(QStringLiteral("https://www.recipes.org/%1").arg(i), QString(), {"food"});
        for (int i = 0; i < withoutTag; ++i)
            examples << saved(QStringLiteral("https://recipes.org/other%1").arg(i), QString(), {"misc"});
        // Untagged links of the site count nowhere.
        for (int i = 0; i < 5; ++i)
            examples << saved(QStringLiteral("https://recipes.org/untagged%1").arg(i), QString());
        // The title Zzz matches no tag or learnt word, so only site evidence can score.
        const QList<Candidate> found = candidatesFor(saved("https://recipes.org/new", "Zzz"), examples);
        // Support equals the number of tagged links only when points are earned; a tag with no
        // points is expected to be absent.
        QCOMPARE(evidenceFor(found, "food"), (Candidate{"food", points, points ? withTag : 0}));
    }

    void siteShareIsCappedAtOne()
    {
        // One link holding two written forms of a tag counts twice: 4 tags over 3 site links.
        // The share is capped at 1, so the site gives 8000 points at most and title evidence
        // still comes first.
        const QList<SavedLink> examples{
            saved("https://cafe.example/1", "Alpha", {QStringLiteral("Caf\u00E9"), "cafe"}),
            saved("https://cafe.example/2", "Beta", {"cafe"}),
            saved("https://cafe.example/3", "Gamma", {"cafe"}),
            saved("https://other.example/4", "Delta", {"garden"}),
        };
        const SavedLink target = saved("https://cafe.example/new", "Garden tips");
        QCOMPARE(candidatesFor(target, examples),
                 (QList<Candidate>{{"garden", 10000, 1}, {QStringLiteral("Caf\u00E9"), 8000, 4}}));
        // garden stays first, and the site tag is suggested in lower case, as most of the
        // library's tags are written.
        QCOMPARE(suggestions(target, examples, 3), (QStringList{"garden", QStringLiteral("caf\u00E9")}));
    }

    void learnedWordEvidence_data()
    {
        QTest::addColumn<int>("withTag");
        QTest::addColumn<int>("withoutTag");
        QTest::addColumn<int>("points");
        // These fit 6000 times the share of links with the word that carry the tag: 3 of 5 gives
        // 3600 and 4 of 5 gives 4800. An even split of 2 of 4 earns nothing, and neither does a
        // single link.
        QTest::newRow("3 of 5") << 3 << 2 << 3600;
        QTest::newRow("2 of 4") << 2 << 2 << 0;
        QTest::newRow("4 of 5") << 4 << 1 << 4800;
        QTest::newRow("1 of 1") << 1 << 0 << 0;
    }
    void learnedWordEvidence()
    {
        QFETCH(int, withTag);
        QFETCH(int, withoutTag);
        QFETCH(int, points);
        QList<SavedLink> examples;
        // Every link has its own host, so no site evidence mixes in. All the titles share
        // sourdough, and starters or history separates the tagged links from the rest.
        for (int i = 0; i < withTag; ++i)
            examples << saved(QStringLiteral("https://s%1.org/").arg(i), QStringLiteral("Sourdough starters %1").arg(i), {"baking"});
        for (int i = 0; i < withoutTag; ++i)
            examples << saved(QStringLiteral("https://t%1.org/").arg(i), QStringLiteral("Sourdough history %1").arg(i), {"misc"});
        // "sourdoug" is one letter away from the learnt "sourdough" and shares its first letter.
        const QList<Candidate> found = candidatesFor(saved("https://new.org/", "Sourdoug bread"), examples);
        QCOMPARE(evidenceFor(found, "baking"), (Candidate{"baking", points, points ? withTag : 0}));
    }

    void learnedWordsCountEachLinkOnce()
    {
        // Two written forms of one tag on a link add 2 to the tag's count but 1 to the pair of
        // the word and the tag; the best word alone gives the learned points.
        const QList<SavedLink> examples{
            saved("https://a.org/1", "Pottery wheels", {QStringLiteral("Cer\u00E1mica"), "ceramica"}),
            saved("https://b.org/2", "Pottery glazes", {"ceramica"}),
            saved("https://c.org/3", "Pottery kilns wheels", {"other"}),
        };
        const QList<Candidate> found = candidatesFor(saved("https://d.org/4", "Pottery wheels"), examples);
        // "pottery": 2 of 3 links carry the tag (0.667 → 4000); "wheel": 1 of 2 → nothing.
        QCOMPARE(found, (QList<Candidate>{{QStringLiteral("Cer\u00E1mica"), 4000, 2}}));
    }

    void evidenceAddsUpAndOrders()
    {
        QList<SavedLink> examples;
        // "design" on the title and learnt from 3 of 4 "typography" links (4500).
        for (int i = 0; i < 3; ++i)
            examples << saved(QStringLiteral("https://t%1.org/").arg(i), QStringLiteral("Typography basics %1").arg(i), {"design"});
        examples << saved("https://t9.org/", "Typography history", {"history"});
        // "news" on every link of the target's site (8000).
        for (int i = 0; i < 3; ++i)
            examples << saved(QStringLiteral("https://site.org/%1").arg(i), QStringLiteral("Item %1").arg(i), {"news"});
        const QList<Candidate> found = candidatesFor(saved("https://site.org/new", "Typography in design"), examples);
        QCOMPARE(found.size(), 2);
        // design adds 10000 for the title and 4500 learnt from 3 of 4 typography links, which puts
        // it above news at 8000.
        QCOMPARE(found[0], (Candidate{"design", 14500, 3}));
        QCOMPARE(found[1], (Candidate{"news", 8000, 3}));
    }

    void tiesBySupportThenName()
    {
        const QList<SavedLink> examples{
            saved("https://a.org/1", "x", {"tag10", "zeta"}), saved("https://a.org/2", "y", {"tag10", "zeta"}),
            saved("https://b.org/3", "z", {"tag2"}),
        };
        // All three tags are on the title; zeta and tag10 have support 2, tag2 support 1;
        // tag10 and zeta tie on support and go by name order.
        const SavedLink target = saved("https://c.org/", "zeta tag10 tag2");
        const QList<Candidate> found = candidatesFor(target, examples);
        QCOMPARE(found, (QList<Candidate>{{"tag10", 10000, 2}, {"zeta", 10000, 2}, {"tag2", 10000, 1}}));
        // A limit of 2 cuts the list after the two support-2 tags, so tag2 is dropped.
        QCOMPARE(suggestions(target, examples, 2), (QStringList{"tag10", "zeta"}));
    }

    void samePageCountsOnce()
    {
        const QList<SavedLink> examples{
            saved("https://site.org/a", "", {"keep"}), saved("https://SITE.org/a", "", {"dropped"}),
            saved("https://site.org/b", "", {"keep"}), saved("https://site.org/c", "", {"keep"}),
        };
        // The two site.org/a links differ only in host case and count as one page. keep therefore
        // holds 3 of 3 pages for 8000 points, where counting both copies would leave it at 3 of 4.
        QCOMPARE(candidatesFor(saved("https://site.org/new", ""), examples), (QList<Candidate>{{"keep", 8000, 3}}));
    }

    void ownPageIsLeftOut()
    {
        // The link's own page is among the examples (as it is in the library): it teaches
        // nothing, and the display name comes from the next written form.
        const QList<SavedLink> examples{
            saved("https://site.org/new", "", {"Food", "solo"}), saved("https://site.org/a", "", {"food"}),
            saved("https://site.org/b", "", {"food"}), saved("https://site.org/c", "", {"food"}),
        };
        const SavedLink target = saved("https://SITE.org/new", "");
        // solo appears only on the own page, so it is not a candidate at all.
        QCOMPARE(candidatesFor(target, examples), (QList<Candidate>{{"food", 8000, 3}}));
        // The own page's capitalised tags do not sway the style either.
        QCOMPARE(suggestions(target, examples, 3), QStringList{"food"});
    }

    void caseStyle_data()
    {
        QTest::addColumn<QStringList>("otherTags");
        QTest::addColumn<QString>("expected");
        // "machine Learning" itself counts as lower case (its first cased letter decides).
        QTest::newRow("mostly lower case") << QStringList{"Alpha", "beta"} << "machine learning";
        // 42 has no cased letter and casts no vote, so two capitalised tags outweigh the one
        // lower-case form.
        QTest::newRow("mostly capitalised") << QStringList{"Alpha", "Beta", "42"} << "Machine Learning";
        // #7 casts no vote either, which leaves one capitalised and one lower-case tag; the tie
        // keeps the tag's first written form unchanged.
        QTest::newRow("tie keeps first form") << QStringList{"Alpha", "#7"} << "machine Learning";
    }
    void caseStyle()
    {
        QFETCH(QStringList, otherTags);
        QFETCH(QString, expected);
        QList<SavedLink> examples{saved("https://a.org/1", "", {"machine Learning"})};
        int i = 0;
        for (const QString& tag : otherTags)
            examples << saved(QStringLiteral("https://b.org/%1").arg(i++), "", {tag});
        // The title contains the phrase, so the single suggestion is always this tag, and only its
        // written style varies by row.
        QCOMPARE(suggestions(saved("https://c.org/", "Machine learning in practice"), examples, 1), QStringList{expected});
    }

    void applyingSuggestionsKeepsOwnTagsFirst()
    {
        const QList<SavedLink> examples{
            saved("https://a.org/1", "x", {"garden"}), saved("https://a.org/2", "y", {"tools"}),
            saved("https://a.org/3", "z", {"spring"}),
        };
        SavedLink target = saved("https://c.org/", "Garden tools for spring");
        target.tags = {" #Garden", "mine"};
        // The suggestions are garden, spring, tools (by name); limit 2 takes garden and
        // spring, and garden repeats an own tag, so only spring is added: no refill.
        const SavedLink tagged = applyingSuggestions(target, examples, 2);
        // Own tags come first in their own order, with the space and hash stripped from #Garden;
        // the added spring follows them.
        QCOMPARE(tagged.tags, (QStringList{"Garden", "mine", "spring"}));
        QCOMPARE(tagged.title, target.title);
        QCOMPARE(tagged.id, target.id);
    }

    void indexAnswersLikeTheOneOffForm()
    {
        QList<SavedLink> examples;
        const QStringList topics{"Garden", "Travel", "Cooking"};
        // Sixty links cycle through three topics, each on its own page under the topic's site.
        // Each also gets a second tag from n0 to n6, so the counts are not all equal.
        for (int i = 0; i < 60; ++i) {
            const QString topic = topics[i % 3];
            examples << saved(QStringLiteral("https://%1.org/%2").arg(topic.toLower()).arg(i),
                             QStringLiteral("%1 notes part %2").arg(topic).arg(i), {topic, QStringLiteral("n%1").arg(i % 7)});
        }
        const Index index(examples);
        // Two targets are already in the library and the third is a new page, so both the own-page
        // case and the plain case are covered.
        for (const SavedLink& target : {examples[4], examples[17], saved("https://travel.org/new", "Travel plans")}) {
            QCOMPARE(index.suggestions(target, 3), suggestions(target, examples, 3));
            // Same answer as learning from the examples without the target's page at all.
            QList<SavedLink> others;
            for (const SavedLink& e : examples) {
                if (e.url != target.url)
                    others << e;
            }
            // Learning without the target's page gives identical candidates, so the index must
            // leave the own page out when it answers a query.
            QCOMPARE(index.candidates(target), Index(others).candidates(target));
        }
    }

    // A library learnt at once (large enough for the work to be shared out among threads)
    // suggests exactly what the same library learnt a few links at a time suggests.
    void aLargeLibraryLearntAtOnceSuggestsLikeOneLearntInSteps_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
        // The dotted and dotless i fold apart: the threads fold as the locale does.
        QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey);
    }

    void aLargeLibraryLearntAtOnceSuggestsLikeOneLearntInSteps()
    {
        QFETCH(QLocale, locale);
        // A default-constructed QLocale copies the current default, so it is captured before the
        // test's locale is set.
        const QLocale previous;
        QLocale::setDefault(locale);
        // The scope guard restores the previous default on every exit, including a failed
        // comparison, so later tests run under the old locale.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
        // A fixed seed makes the 6000 links and the probes the same on every run.
        QRandomGenerator random(11);
        const QStringList words{"garden", "gardening", "travel", "recipe", "python", "notes",
                                "kitchen", "mountain", "hiking", "design", "bread", "river",
                                "Istanbul", "istanbul", "IZMIR"};
        const QStringList tagForms{"Garden", "garden", "Travel", "café", "Cafe", "Café",
                                   "python", "design", "#hiking", "kitchen ideas", "Recipes",
                                   "Istanbul", "istanbul", "İstanbul", "Izmir trips"};
        QList<SavedLink> links;
        for (int i = 0; i < 6000; ++i) {
            const int site = random.bounded(40);
            // About one link in six reuses its site's single shared address, so many links are
            // extra copies of the same page.
            const QString url = random.bounded(6) == 0
                                    ? QStringLiteral("https://site%1.example/shared").arg(site)
                                    : QStringLiteral("https://site%1.example/page/%2").arg(site).arg(i);
            // Common words, and rare ones that a few dozen links share.
            QStringList title;
            for (int w = 0, n = 1 + random.bounded(5); w < n; ++w) {
                title << (random.bounded(2) ? words[random.bounded(words.size())]
                                            : QStringLiteral("topic%1").arg(random.bounded(200)));
            }
            QStringList tags;
            for (int t = 0, n = random.bounded(4); t < n; ++t)
                tags << tagForms[random.bounded(tagForms.size())];
            links << saved(url, title.join(u' '), tags);
        }
        const Index atOnce(links);
        Index inSteps{QList<SavedLink>()};
        // Chunks of 250 are taken from the end backwards, and each is inserted at the front. The
        // first step adds links 5750 to 5999, the next adds 5500 to 5749 ahead of them, and the
        // last adds 0 to 249, so the final order equals the list learnt at once. std::min keeps a
        // short last chunk within bounds.
        for (qsizetype end = links.size(); end > 0; end -= 250) {
            LibraryChange front;
            front.insertedAtFront = links.mid(std::max<qsizetype>(0, end - 250), std::min<qsizetype>(250, end));
            inSteps.follow(front);
        }
        for (int i = 0; i < 40; ++i) {
            // Half the probes keep a library link's own address, and the other half get a new page
            // on a random site. Tags are cleared so the probe's own tags play no part.
            SavedLink probe = links[random.bounded(links.size())];
            if (i % 2)
                probe.url = QStringLiteral("https://site%1.example/new/%2").arg(random.bounded(40)).arg(i);
            probe.tags.clear();
            QCOMPARE(atOnce.candidates(probe), inSteps.candidates(probe));
            QCOMPARE(atOnce.suggestions(probe, 5), inSteps.suggestions(probe, 5));
        }
        // At least one of two library links must get suggestions, so the equality checks above are
        // not all between empty lists.
        QVERIFY(!atOnce.suggestions(links[3], 5).isEmpty() || !atOnce.suggestions(links[4], 5).isEmpty());
    }

    // An index that follows a changing list suggests, after every change, exactly what an index
    // learnt afresh from the changed list suggests: links put in at the front and in the
    // middle, edited in place, given another address, taken out (also the first link of a page
    // that has another, and the link whose tag's written form named the tag), moved.
    void followingChangesSuggestsLikeLearningAfresh()
    {
        // Seed 7 fixes every link, edit and probe of this run.
        QRandomGenerator random(7);
        const QStringList words{"garden", "gardening", "travel", "travels", "recipe", "recipes",
                                "python", "notes", "kitchen", "mountain", "hiking", "design"};
        const QStringList tagForms{"Garden", "garden", "Travel", "café", "Cafe", "Café", "python",
                                   "Python", "design", "#hiking", "kitchen ideas", "Recipes"};
        int serial = 0;
        const auto fresh = [&] {
            const int site = random.bounded(6);
            // Each site has one shared address, written with an upper-case scheme and host, which
            // about one link in five uses. Other addresses carry a rising serial, so they are
            // distinct.
            const QString url = random.bounded(5) == 0
                                    ? QStringLiteral("HTTPS://Site%1.example/shared").arg(site)
                                    : QStringLiteral("https://site%1.example/page/%2").arg(site).arg(++serial);
            QStringList title;
            for (int i = 0, n = 1 + random.bounded(5); i < n; ++i)
                title << words[random.bounded(words.size())];
            QStringList tags;
            for (int i = 0, n = random.bounded(4); i < n; ++i)
                tags << tagForms[random.bounded(tagForms.size())];
            return saved(url, title.join(u' '), tags);
        };
        QList<SavedLink> links;
        for (int i = 0; i < 120; ++i)
            links << fresh();
        // One index follows the list, the other the changes as the model makes them where the
        // links lie (and the list where a change is not of that kind).
        Index index(links);
        Index byChanges(links);
        // Each check learns a third index from the current list. It compares both followers with
        // it on three new links and up to six library links, all with tags cleared, and step names
        // the failing stage.
        const auto expectSameAsFresh = [&](const char* step) {
            const Index learnt(links);
            QList<SavedLink> probes{fresh(), fresh(), fresh()};
            for (int i = 0; i < 6 && !links.isEmpty(); ++i)
                probes << links[random.bounded(links.size())];
            for (const SavedLink& probe : probes) {
                SavedLink untagged = probe;
                untagged.tags.clear();
                QVERIFY2(index.candidates(untagged) == learnt.candidates(untagged), step);
                QVERIFY2(index.suggestions(untagged, 3) == learnt.suggestions(untagged, 3), step);
                QVERIFY2(byChanges.candidates(untagged) == learnt.candidates(untagged), step);
                QVERIFY2(byChanges.suggestions(untagged, 3) == learnt.suggestions(untagged, 3), step);
            }
        };
        for (int round = 0; round < 12; ++round) {
            // Put in at the front, one of them a second link of a stored page.
            links.prepend(fresh());
            SavedLink samePage = fresh();
            samePage.url = links[random.bounded(links.size())].url;
            links.prepend(samePage);
            index.follow(links);
            LibraryChange front;
            // The change record names only the two new front links, so byChanges must shift
            // everything else itself.
            front.insertedAtFront = links.first(2);
            byChanges.follow(front);
            expectSameAsFresh("put in at the front");
            // Edited in place.
            QList<qsizetype> edited;
            for (int i = 0; i < 4; ++i)
                edited << random.bounded(links.size());
            links[edited[0]].tags = QStringList{tagForms[random.bounded(tagForms.size())]};
            links[edited[1]].title += QStringLiteral(" hiking notes");
            links[edited[2]].tags.clear();
            // A new address moves the link to another page, and possibly to another site.
            links[edited[3]].url = fresh().url;
            index.follow(links);
            LibraryChange replaced;
            // Each replaced entry carries the link's final state at its position.
            for (qsizetype position : edited)
                replaced.replaced.append({position, links[position]});
            byChanges.follow(replaced);
            expectSameAsFresh("edited");
            // Taken out, then one put back where it was.
            QList<qsizetype> positions;
            const qsizetype at = random.bounded(links.size());
            positions << at;
            // Four distinct positions are drawn, and the first is the link that is put back later.
            while (positions.size() < 4) {
                const qsizetype another = random.bounded(links.size());
                if (!positions.contains(another))
                    positions << another;
            }
            std::sort(positions.begin(), positions.end());
            // The link is copied before removal, because its position no longer holds it
            // afterwards.
            const SavedLink removed = links.at(at);
            // Removing from the highest position down keeps the lower positions valid while the
            // list shrinks.
            for (qsizetype i = positions.size() - 1; i >= 0; --i)
                links.removeAt(positions[i]);
            index.follow(links);
            LibraryChange takenOut;
            takenOut.removed = positions;
            byChanges.follow(takenOut);
            expectSameAsFresh("taken out");
            // With four links gone, the old position may lie past the end, so it is clamped to the
            // current size.
            links.insert(std::min(at, links.size()), removed);
            index.follow(links);
            // Putting a link back in the middle has no change record here, so byChanges is given
            // the whole list.
            byChanges.follow(links);
            expectSameAsFresh("put back in the middle");
        }
        // Moved among each other.
        links.move(3, 40);
        // Each round adds two links, removes four and puts one back, which leaves 108 links after
        // twelve rounds, so position 40 exists.
        index.follow(links);
        byChanges.follow(links);
        expectSameAsFresh("moved");
        // Emptied, and filled again.
        index.follow(QList<SavedLink>());
        // Following an empty list must leave both indexes with nothing learnt.
        byChanges.follow(QList<SavedLink>());
        QVERIFY(index.candidates(fresh()).isEmpty());
        links = {fresh(), fresh()};
        index.follow(links);
        LibraryChange filled;
        filled.insertedAtFront = links;
        // The refill reaches byChanges as a front insertion into an index that is now empty.
        byChanges.follow(filled);
        expectSameAsFresh("filled again");
    }
};

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(LinkAutoTaggingTest)
#include "tst_LinkAutoTagging.moc"
