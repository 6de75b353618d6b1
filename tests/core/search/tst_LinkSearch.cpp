/*
 * Tests LinkSearch: how it folds text for matching, the compact form it stores, locale-driven
 * Turkic case rules, field scoring and query splitting. foldedWhole is a reference built straight
 * on ICU that folds a whole string in one pass. The folding tests compare LinkSearch::folded and
 * appendFolded with it for every BMP unit, for sampled supplementary points and for ASCII slices.
 * Every score row is checked twice, through LinkSearch::score and through a FoldedRecord scored
 * with a PreparedQuery, so both paths must give the same result. cleanup restores the US English
 * default locale after each test, because turkicFolding changes it and folded follows it.
 */
#include <QLocale>
#include <QTest>

#include "search/LinkSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace {

// The folding rules applied to the whole text at once: full case folding, canonical
// decomposition, nonspacing and enclosing marks removed, canonical composition.
QString foldedWhole(const QString& text, bool turkic)
{
    UErrorCode status = U_ZERO_ERROR;
    // Full case folding can grow the text (ß becomes "ss"), so the buffer allows for growth, plus
    // one unit for the terminating NUL that u_strFoldCase adds when there is room.
    std::vector<UChar> caseFolded(size_t(text.size()) * 3 + 1);
    // Turkic rules use U_FOLD_CASE_EXCLUDE_SPECIAL_I, so 'I' folds to dotless 'ı' instead of 'i'.
    const int32_t length = u_strFoldCase(caseFolded.data(), int32_t(caseFolded.size()),
                                         reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()),
                                         turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT, &status);
    // The read-only aliasing UnicodeString views the folded buffer without copying; only the first
    // `length` units are used.
    const icu::UnicodeString decomposed = icu::Normalizer2::getNFDInstance(status)->normalize(
        icu::UnicodeString(false, caseFolded.data(), length), status);
    icu::UnicodeString unmarked;
    // Steps by code point: U16_LENGTH gives 1 or 2 units, so a supplementary mark is classified as
    // a whole and never split into surrogates.
    for (int32_t i = 0; i < decomposed.length(); i += U16_LENGTH(decomposed.char32At(i))) {
        const int8_t type = u_charType(decomposed.char32At(i));
        if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK)
            unmarked.append(decomposed.char32At(i));
    }
    // Recomposing after the marks are removed lets what remains combine again, e.g. U+1100 U+1161
    // becomes U+AC00 as the hangul row expects.
    const icu::UnicodeString composed = icu::Normalizer2::getNFCInstance(status)->normalize(unmarked, status);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(composed.getBuffer()), composed.length());
}

} // namespace

using Score = std::optional<int>;
// Lets std::optional<int> be a QTest column. An empty Score means no match, while Score(0) means a
// match with nothing to rank, as for a blank query.
Q_DECLARE_METATYPE(Score)

class LinkSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Rows pin the folding rules: full folding (ß to "ss", ligature to "fi"), marks removed,
        // final sigma to σ, and U+0130 to plain 'i' under default rules. Spaces and punctuation
        // are kept, and fullwidth 'Ａ' folds to fullwidth 'ａ', not ASCII.
        QTest::newRow("case and accent") << QString::fromUtf16(u"Café") << "cafe";
        QTest::newRow("decomposed accent") << QString::fromUtf16(u"CAFE\u0301") << "cafe";
        QTest::newRow("sharp s folds fully") << QString::fromUtf16(u"Straße") << "strasse";
        QTest::newRow("ligature") << QString::fromUtf16(u"\uFB01le") << "file";
        QTest::newRow("greek final sigma") << QString::fromUtf16(u"ΣΟΦΟΣ ς")
                                           << QString::fromUtf16(u"σοφοσ σ");
        QTest::newRow("dotted capital I") << QString::fromUtf16(u"\u0130stanbul") << "istanbul";
        QTest::newRow("hangul recomposed") << QString::fromUtf16(u"\u1100\u1161")
                                           << QString::fromUtf16(u"\uAC00");
        QTest::newRow("no trimming or punctuation removal") << " A-B! " << " a-b! ";
        QTest::newRow("width kept") << QString::fromUtf16(u"\uFF21") << QString::fromUtf16(u"\uFF41");
    }
    void folding()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(LinkSearch::folded(text), expected);
    }

    // Folding many texts takes shortcuts; every one must fold exactly as the whole text does.
    void foldingAgreesWithTheWholeTextRules_data()
    {
        QTest::addColumn<bool>("turkic");
        QTest::newRow("default rules") << false;
        QTest::newRow("Turkic rules") << true;
    }
    void foldingAgreesWithTheWholeTextRules()
    {
        QFETCH(bool, turkic);
        // folded takes no rule flag, yet it must match foldedWhole with the chosen rules. The test
        // thus expects folded to follow this object's rules for as long as it lives, to the end of
        // the function.
        const LinkSearch::FixedCaseRules rules(turkic);
        // Strings chosen where case folding, decomposition and recomposition interact: precomposed
        // and decomposed accents, dotted I, Hangul jamo, Indic and Thai vowel signs, Greek iota
        // subscript, titlecase digraphs, Kelvin, Ångström and Ohm signs, Arabic and Hebrew points,
        // enclosing marks, supplementary letters and Tibetan vowels.
        const QStringList texts{
            QString::fromUtf16(u"Caf\u00E9 CAFE\u0301 Stra\u00DFe \uFB03 \u0130stanbul I\u0307 \u0130\u0301"),
            QString::fromUtf16(u"\u1100\u1161\u11A8 \uAC00\u11A8 \u1112\u1161\u11AB \uD55C\uAD6D\uC5B4"),
            QString::fromUtf16(u"\u0BC6\u0BBE \u0B95\u0BCA \u0915\u094D\u0937\u093F \u0E01\u0E34\u0E19"),
            QString::fromUtf16(u"\u0390 \u03B1\u0345 \u1FB3 \u0345\u0301 \u01C5 \u01C4 \u212A \u212B \u2126"),
            QString::fromUtf16(u"Ti\u1EBFng Vi\u1EC7t \u0627\u064E\u0644\u0652 \u05E9\u05C1\u05BC \u200D\u20DD a\u20DD"),
            QString::fromUtf16(u"\U0001F600 \U00010400 \U0001D400 \u00C5\u030A \u0041\u0300\u0316"),
            QString::fromUtf16(u"\u0F71\u0F72 \u0F73 \u0F75 \u0F81 \u0FB2\u0F80 \u1E9E \u00DF\u0301 \u0149"),
        };
        for (const QString& text : texts)
            QCOMPARE(LinkSearch::folded(text), foldedWhole(text, turkic));
        // Every unit of the Basic Multilingual Plane, alone and between others that may
        // compose with it.
        for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (QChar::isSurrogate(c))
                continue;
            const QChar unit{char16_t(c)};
            for (const QString& text : QStringList{QString(unit), QStringLiteral("A") + unit + QChar(0x301) + unit + u'e',
                                        QString(QChar(0x1100)) + unit + QChar(0x1161) + unit}) {
                const QString whole = foldedWhole(text, turkic);
                if (LinkSearch::folded(text) != whole)
                    QFAIL(qPrintable(QStringLiteral("U+%1 folds otherwise in \"%2\"").arg(uint(c), 4, 16, QLatin1Char('0')).arg(text)));
                QByteArray compact;
                // The compact form that appendFolded writes must equal LinkSearch::encoded applied
                // to the whole-text folding, not just fold alike.
                LinkSearch::appendFolded(compact, text, turkic);
                if (compact != LinkSearch::encoded(whole))
                    QFAIL(qPrintable(QStringLiteral("U+%1 is stored otherwise in \"%2\"").arg(uint(c), 4, 16, QLatin1Char('0')).arg(text)));
            }
        }
    }

    // Beyond the Basic Multilingual Plane, and ASCII up to and across the first character that
    // is not: stored exactly as the whole text folds.
    void compactFormAgreesWithTheWholeTextRules_data()
    {
        foldingAgreesWithTheWholeTextRules_data();
    }
    void compactFormAgreesWithTheWholeTextRules()
    {
        QFETCH(bool, turkic);
        const LinkSearch::FixedCaseRules rules(turkic);
        const auto check = [turkic](const QString& text) {
            // Starting from "x" checks that appendFolded appends after existing bytes and leaves
            // them alone.
            QByteArray compact("x");
            LinkSearch::appendFolded(compact, text, turkic);
            return compact == "x" + LinkSearch::encoded(foldedWhole(text, turkic));
        };
        std::vector<char32_t> points;
        // Covers all of plane 1, every 61st point of planes 2 and 3 (about 2150 points each), and
        // U+E0000 to U+E01EF, which holds the tag characters and variation selectors.
        for (char32_t c = 0x10000; c <= 0x1FFFF; ++c)
            points.push_back(c);
        for (char32_t c = 0x20000; c <= 0x3FFFF; c += 61)
            points.push_back(c);
        for (char32_t c = 0xE0000; c <= 0xE01EF; ++c)
            points.push_back(c);
        for (const char32_t c : points) {
            const QString point = QString::fromUcs4(&c, 1);
            // Each point is tried alone, doubled between ASCII letters, before a combining acute,
            // between Hangul jamo, and between 'e' and an acute that could compose with the 'e'.
            for (const QString& text : {point, QStringLiteral("Ab") + point + point + u'E',
                                        point + QChar(0x301) + u'a', QChar(0x1100) + point + QChar(0x1161),
                                        QStringLiteral("e") + point + QChar(0x301)}) {
                if (!check(text))
                    QFAIL(qPrintable(QStringLiteral("U+%1 is stored otherwise in \"%2\"").arg(uint(c), 5, 16, QLatin1Char('0')).arg(text)));
            }
        }
        // The string holds ASCII letters, the characters bordering A–Z and a–z, digits, accented
        // capitals, ß, an emoji, all four Turkish i forms and a Deseret letter. Every slice
        // starting at units 0 to 11 and ending anywhere is checked, so any ASCII path is tried at
        // each length and at each switch to non-ASCII text.
        const QString mixed = QString::fromUtf16(u"Hello WORLD, AZaz@[`{ 0123456789 \u00C9T\u00C9 Stra\u00DFe "
                                                 u"\U0001F600 KITCHEN-Garden \u0130I\u0131i \U00010400X");
        for (qsizetype from = 0; from < 12; ++from) {
            for (qsizetype to = from; to <= mixed.size(); ++to) {
                if (!check(mixed.sliced(from, to - from)))
                    QFAIL(qPrintable(QStringLiteral("\"%1\" is stored otherwise").arg(mixed.sliced(from, to - from))));
            }
        }
    }

    void turkicFolding()
    {
        // Under Turkish or Azerbaijani defaults, 'I' must fold to 'ı' and U+0130 to 'i'; 'Ç' still
        // loses its cedilla. English restores 'i'. cleanup resets the locale even if a check fails
        // midway.
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(LinkSearch::folded("ISTANBUL"), QString::fromUtf16(u"\u0131stanbul"));
        QCOMPARE(LinkSearch::folded(QString::fromUtf16(u"\u0130zmir")), "izmir");
        QCOMPARE(LinkSearch::folded(QString::fromUtf16(u"I\u00C7")), QString::fromUtf16(u"\u0131c"));
        QLocale::setDefault(QLocale(QLocale::Azerbaijani));
        QCOMPARE(LinkSearch::folded("I"), QString::fromUtf16(u"\u0131"));
        QLocale::setDefault(QLocale(QLocale::English));
        QCOMPARE(LinkSearch::folded("I"), "i");
    }

    void score_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("extra");
        // An empty Score marks no match: a missing or partly typed tag, a lone '#', any term that
        // misses, or a term that would match only across two fields.
        QTest::addColumn<Score>("expected");
        const QStringList none;
        const QString url = "https://example.com/page";
        QTest::newRow("empty query") << "" << "Anything" << url << "" << none << "" << Score(0);
        // A query of spaces, a newline and U+2028 counts as empty and gets Score(0), not no match.
        QTest::newRow("blank query") << " \n\u2028 " << "Anything" << url << "" << none << ""
                                     << Score(0);
        QTest::newRow("equal title") << "cafe notes" << QString::fromUtf16(u"Café Notes") << url
                                     << "" << none << "" << Score(140);
        QTest::newRow("two words, base 0") << "garden guide" << "Garden Planning Guide" << url
                                           << "" << none << "" << Score(40);
        QTest::newRow("prefix") << "garden plan" << "Garden Planning Guide" << url << "" << none
                                << "" << Score(77);
        QTest::newRow("tag term") << "#design" << "Layouts" << url << "" << QStringList{"Design"}
                                  << "" << Score(30);
        // "#design" must equal a whole tag after folding; the same word in the title does not
        // satisfy it.
        QTest::newRow("tag term without the tag")
            << "#design" << "design ideas" << url << "" << QStringList{"Web"} << "" << Score();
        QTest::newRow("partial tag term") << "#des" << "x" << url << "" << QStringList{"Design"}
                                          << "" << Score();
        QTest::newRow("hash alone") << "#" << "x" << url << "" << QStringList{"a"} << ""
                                    << Score();
        QTest::newRow("one term misses") << "guide qqq" << "Garden Guide" << url << "" << none
                                         << "" << Score();
        QTest::newRow("url only") << "example" << "Title" << url << "" << none << "" << Score(6);
        QTest::newRow("note only") << "remember" << "Title" << url << "Remember this" << none << ""
                                   << Score(4);
        QTest::newRow("extra only") << "inbox" << "Title" << url << "" << none << "Inbox Safari"
                                    << Score(1);
        QTest::newRow("tag contains") << "sign" << "Title" << url << "" << QStringList{"Design"}
                                      << "" << Score(10);
        QTest::newRow("title and note count once")
            << "plan" << "Planning" << url << "plan ahead" << none << "" << Score(45 + 12);
        QTest::newRow("a plus") << "a+" << "A+ Grades Explained" << url << "" << none << ""
                                << Score(57);
        QTest::newRow("word in punctuation") << "world" << "Hello, world!" << url << "" << none
                                             << "" << Score(45);
        QTest::newRow("repeated term scores twice")
            << "guide guide" << "Garden Guide" << url << "" << none << "" << Score(40);
        QTest::newRow("word later in title")
            << "plan" << "Planner plan" << url << "" << none << "" << Score(45 + 20);
        QTest::newRow("accented word") << QString::fromUtf16(u"résumé") << "My Resume Tips" << url
                                       << "" << none << "" << Score(25 + 20);
        QTest::newRow("word before a dash") << "plan" << QString::fromUtf16(u"Plan\u2014ahead") << url << ""
                                            << none << "" << Score(45 + 20);
        QTest::newRow("word before a letter of another script")
            << "plan" << QString::fromUtf16(u"Plan\u65E5") << url << "" << none << "" << Score(45 + 12);
        QTest::newRow("word after a letter of another script")
            << "plan" << QString::fromUtf16(u"\u65E5plan x") << url << "" << none << "" << Score(25 + 12);
        QTest::newRow("word after a digit") << "plan" << "2plan x" << url << "" << none << ""
                                            << Score(25 + 12);
        QTest::newRow("decomposed in title")
            << QString::fromUtf16(u"café") << QString::fromUtf16(u"Cafe\u0301 Bar") << url << ""
            << none << "" << Score(45 + 20);
        QTest::newRow("tag before url") << "news" << "Title" << "https://news.example" << ""
                                        << QStringList{"Daily News"} << "" << Score(10);
        // No tag, title or query text can be taken for the end of a field.
        const QStringList oddTag{QString::fromUtf16(u"a\u0001b"), "c"};
        QTest::newRow("tag holding U+0001 is not two tags")
            << "#a" << "Title" << url << "" << oddTag << "" << Score();
        QTest::newRow("tag holding U+0001, second half") << "#b" << "Title" << url << "" << oddTag
                                                         << "" << Score();
        QTest::newRow("tag holding U+0001, whole") << QString::fromUtf16(u"#a\u0001b") << "Title"
                                                   << url << "" << oddTag << "" << Score(30);
        QTest::newRow("tag after a tag holding U+0001") << "#c" << "Title" << url << "" << oddTag
                                                        << "" << Score(30);
        QTest::newRow("term holding U+0001 in a tag") << QString::fromUtf16(u"a\u0001b") << "Title"
                                                      << url << "" << oddTag << "" << Score(10);
        // U+FFFF and a lone surrogate must survive folding in both the tag and the query, so they
        // still compare equal.
        QTest::newRow("tag holding U+FFFF and a lone surrogate")
            << QString::fromUtf16(u"#x\uFFFF\xD800") << "Title" << url << ""
            << QStringList{QString::fromUtf16(u"x\uFFFF\xD800")} << "" << Score(30);
        QTest::newRow("title holding U+0001")
            << QString::fromUtf16(u"a\u0001b") << QString::fromUtf16(u"x a\u0001b") << url << ""
            << none << "" << Score(25 + 12);
        // "titlehttps" would appear if the title and the address were joined, so fields must not
        // run into each other.
        QTest::newRow("term spans nothing across fields")
            << "titlehttps" << "Title" << url << "" << none << "" << Score();
    }
    void score()
    {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, note);
        QFETCH(QStringList, tags);
        QFETCH(QString, extra);
        QFETCH(Score, expected);
        // Both paths must give the same result, including which rows match at all.
        QCOMPARE(LinkSearch::score(query, title, url, note, tags, extra), expected);
        // The prepared form used by the search index gives the same answer.
        const LinkSearch::FoldedRecord record(title, url, note, tags, extra);
        QCOMPARE(record.score(LinkSearch::PreparedQuery(query)), expected);
    }

    void scoreWithoutExtra()
    {
        // A false second argument leaves extra out: a hit only in "Inbox" turns into no match,
        // while an empty query still scores 0.
        const LinkSearch::FoldedRecord record("Title", "https://a.example", "", {}, "Inbox");
        QCOMPARE(record.score(LinkSearch::PreparedQuery("inbox")), Score(1));
        QCOMPARE(record.score(LinkSearch::PreparedQuery("inbox"), false), Score());
        QCOMPARE(record.score(LinkSearch::PreparedQuery(""), false), Score(0));
    }

    void termsSplitOnAnyWhiteSpace()
    {
        // Terms split on any white space, including U+3000, newline and tab. The folded query is
        // trimmed at its ends but keeps its inner white space as written.
        const LinkSearch::PreparedQuery query(QString::fromUtf16(u"  a\u3000b\n\tc  "));
        QCOMPARE(query.terms(), (QStringList{"a", "b", "c"}));
        QCOMPARE(query.folded(), QString::fromUtf16(u"a\u3000b\n\tc"));
    }
};

// Runs every private slot without a GUI; cleanup runs after each one.
QTEST_GUILESS_MAIN(LinkSearchTest)
#include "tst_LinkSearch.moc"
