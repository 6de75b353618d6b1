/*
 * Checks TextRules trimming, grapheme counting and prefixes, and canonical equality, as well as
 * NameOrder sorting. Table-driven rows give inputs with expected results. The name-order test
 * changes the default QLocale and restores it before comparing, so a failure cannot leave another
 * locale in place.
 */
#include <QLocale>
#include <QTest>

#include "search/NameOrder.h"
#include "search/TextRules.h"

#include <algorithm>

class TextRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimming_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // ASCII tab, newline, CR, vertical tab and form feed are trimmed from both ends, while
        // inner blanks stay.
        QTest::newRow("ascii blanks") << " \t\n\r\v\fa b\t " << "a b";
        // Next line, line and paragraph separators, the ideographic space and an em space count as
        // white space at the ends, but the inner no-break space is kept.
        QTest::newRow("next line and separators")
            << QString::fromUtf16(u"\u0085\u2028\u2029a\u00A0b\u3000\u2003") << "a\u00A0b";
        // Zero width space and the byte order mark are not white space, so they stay even at the
        // ends.
        QTest::newRow("zero width space is not white space")
            << QString::fromUtf16(u"\u200Ba\u200B") << QString::fromUtf16(u"\u200Ba\u200B");
        QTest::newRow("byte order mark stays") << QString::fromUtf16(u"\uFEFFa")
                                               << QString::fromUtf16(u"\uFEFFa");
        QTest::newRow("only blanks") << " \n\u2028 " << "";
        QTest::newRow("untouched") << "abc" << "abc";
    }
    void trimming()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextRules::trimmed(text), expected);
        // isBlank must be true exactly when trimming leaves nothing.
        QCOMPARE(TextRules::isBlank(text), expected.isEmpty());
    }

    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // cutAt is a grapheme count. graphemePrefix keeps that many clusters, so "a\r\nb" cut at 2
        // gives "a\r\n".
        QTest::addColumn<int>("cutAt");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("ascii") << "abcdef" << 6 << 3 << "abc";
        QTest::newRow("crlf is one") << "a\r\nb" << 3 << 2 << "a\r\n";
        QTest::newRow("combining accent")
            << QString::fromUtf16(u"e\u0301e\u0301x") << 3 << 1 << QString::fromUtf16(u"e\u0301");
        QTest::newRow("emoji family") << QString::fromUtf16(u"👨‍👩‍👧x") << 2 << 1
                                      << QString::fromUtf16(u"👨‍👩‍👧");
        QTest::newRow("flag pairs") << QString::fromUtf16(u"🇫🇷🇩🇪") << 2 << 1
                                    << QString::fromUtf16(u"🇫🇷");
        QTest::newRow("hangul jamo") << QString::fromUtf16(u"\u1100\u1161\u11A8a") << 2 << 1
                                     << QString::fromUtf16(u"\u1100\u1161\u11A8");
        // A cut past the last cluster returns the whole text.
        QTest::newRow("shorter than cut") << "ab" << 2 << 50 << "ab";
        QTest::newRow("empty") << "" << 0 << 3 << "";
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(int, cutAt);
        QFETCH(QString, prefix);
        QCOMPARE(TextRules::graphemeCount(text), count);
        QCOMPARE(TextRules::graphemePrefix(text, cutAt), prefix);
    }

    void canonicalEquality()
    {
        const QString composed = QString::fromUtf16(u"Caf\u00E9");
        const QString decomposed = QString::fromUtf16(u"Cafe\u0301");
        QVERIFY(composed != decomposed);
        // The composed and decomposed forms of the same accented letter are canonically equal, and
        // nfc turns the decomposed form into the composed one.
        QVERIFY(TextRules::canonicallyEqual(composed, decomposed));
        QCOMPARE(TextRules::nfc(decomposed), composed);
        // Dropping the accent gives a different text, not a canonical equivalent.
        QVERIFY(!TextRules::canonicallyEqual(composed, "Cafe"));
    }

    void nameOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C locale") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }
    void nameOrder()
    {
        QFETCH(QString, locale);
        // The default locale is saved here and restored before QCOMPARE, so a failed comparison
        // cannot leave the changed default for later tests.
        const QLocale saved;
        QLocale::setDefault(QLocale(locale));
        QStringList names{"item10", "Item2", "apple", "Banana", "item1"};
        std::sort(names.begin(), names.end(), NameOrder::lessThan);
        QLocale::setDefault(saved);
        // Every locale row expects the same order: case is ignored, and digits compare by value,
        // so item1 < Item2 < item10.
        QCOMPARE(names, (QStringList{"apple", "Banana", "item1", "Item2", "item10"}));
    }

    void nameOrderIgnoresCase()
    {
        // Names differing only in case compare equal, and "tag2" sorts before "tag10" by value.
        QCOMPARE(NameOrder::compare("News", "news"), 0);
        QVERIFY(NameOrder::lessThan("tag2", "tag10"));
        QVERIFY(!NameOrder::lessThan("tag10", "tag2"));
    }
};

QTEST_GUILESS_MAIN(TextRulesTest)
#include "tst_TextRules.moc"
