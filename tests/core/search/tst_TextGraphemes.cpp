/*
 * Checks that TextRules::graphemes splits text into user-perceived characters: CR LF, combining
 * accents, emoji sequences, flags and Hangul jamo each form one cluster. The number of clusters it
 * yields must equal TextRules::graphemeCount.
 */
#include <QTest>

#include "search/TextRules.h"

class TextGraphemesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a text and the exact clusters expected, in order.
    void graphemes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("ASCII") << "ab c" << QStringList{"a", "b", " ", "c"};
        QTest::newRow("CR LF is one") << "a\r\nb" << QStringList{"a", "\r\n", "b"};
        QTest::newRow("combining accent") << QStringLiteral("e\u0301t") << QStringList{QStringLiteral("e\u0301"), "t"};
        QTest::newRow("emoji sequence") << QStringLiteral("👨‍👩‍👧x") << QStringList{QStringLiteral("👨‍👩‍👧"), "x"};
        QTest::newRow("flag") << QStringLiteral("🇩🇪!") << QStringList{QStringLiteral("🇩🇪"), "!"};
        QTest::newRow("Hangul jamo") << QStringLiteral("\u1100\u1161\u11A8") << QStringList{QStringLiteral("\u1100\u1161\u11A8")};
    }
    void graphemes()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QStringList found;
        for (QStringView cluster : TextRules::graphemes(text))
            found << cluster.toString();
        QCOMPARE(found, expected);
        // graphemeCount must equal the number of clusters graphemes yields, e.g. 3 for "a\r\nb".
        QCOMPARE(qsizetype(found.size()), TextRules::graphemeCount(text));
    }
};

QTEST_GUILESS_MAIN(TextGraphemesTest)
#include "tst_TextGraphemes.moc"
