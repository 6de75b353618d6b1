#include <QLocale>
#include <QTest>

#include "search/LinkSearch.h"

using Score = std::optional<int>;
Q_DECLARE_METATYPE(Score)

class LinkSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void folding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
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

    void turkicFolding()
    {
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
        QTest::addColumn<Score>("expected");
        const QStringList none;
        const QString url = "https://example.com/page";
        QTest::newRow("empty query") << "" << "Anything" << url << "" << none << "" << Score(0);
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
        QTest::newRow("tag holding U+FFFF and a lone surrogate")
            << QString::fromUtf16(u"#x\uFFFF\xD800") << "Title" << url << ""
            << QStringList{QString::fromUtf16(u"x\uFFFF\xD800")} << "" << Score(30);
        QTest::newRow("title holding U+0001")
            << QString::fromUtf16(u"a\u0001b") << QString::fromUtf16(u"x a\u0001b") << url << ""
            << none << "" << Score(25 + 12);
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
        QCOMPARE(LinkSearch::score(query, title, url, note, tags, extra), expected);
        // The prepared form used by the search index gives the same answer.
        const LinkSearch::FoldedRecord record(title, url, note, tags, extra);
        QCOMPARE(record.score(LinkSearch::PreparedQuery(query)), expected);
    }

    void scoreWithoutExtra()
    {
        const LinkSearch::FoldedRecord record("Title", "https://a.example", "", {}, "Inbox");
        QCOMPARE(record.score(LinkSearch::PreparedQuery("inbox")), Score(1));
        QCOMPARE(record.score(LinkSearch::PreparedQuery("inbox"), false), Score());
        QCOMPARE(record.score(LinkSearch::PreparedQuery(""), false), Score(0));
    }

    void termsSplitOnAnyWhiteSpace()
    {
        const LinkSearch::PreparedQuery query(QString::fromUtf16(u"  a\u3000b\n\tc  "));
        QCOMPARE(query.terms(), (QStringList{"a", "b", "c"}));
        QCOMPARE(query.folded(), QString::fromUtf16(u"a\u3000b\n\tc"));
    }
};

QTEST_GUILESS_MAIN(LinkSearchTest)
#include "tst_LinkSearch.moc"
