/*
 * Tests the SavedLink record: tag normalisation and its 50-character cap, comma-separated tag
 * parsing, the domain shown for a URL, the defaults of a new record, search matching and equality.
 * Data-driven slots feed tag lists or URLs through QFETCH and QTEST. The rest build links directly
 * and check single calls.
 */
#include <QTest>

#include "SavedLink.h"

class SavedLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void normalizedTags_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("expected");
        // Tags are trimmed, hashes are removed from both ends, empty results are dropped, and case
        // duplicates are dropped keeping the first spelling.
        QTest::newRow("trim, hashes, case duplicates, empties")
            << QStringList{" #Travel ", "travel", "TRAVEL", "#", "", "Design"}
            << QStringList{"Travel", "Design"};
        QTest::newRow("hashes at both ends") << QStringList{"##news##"} << QStringList{"news"};
        // Blanks are trimmed before hashes come off, so "#  news" keeps its inner spaces and stays
        // distinct from "news".
        QTest::newRow("blanks uncovered by hash removal stay")
            << QStringList{"#  news", "news"} << QStringList{"  news", "news"};
        QTest::newRow("accents are not folded")
            << QStringList{QString::fromUtf16(u"Café"), QString::fromUtf16(u"café"), "cafe"}
            << QStringList{QString::fromUtf16(u"Café"), "cafe"};
        QTest::newRow("inner hash stays") << QStringList{"c#sharp", "C#SHARP"}
                                          << QStringList{"c#sharp"};
        QTest::newRow("already normal") << QStringList{"a", "b"} << QStringList{"a", "b"};
        // An em space and NEL count as blanks when trimming.
        QTest::newRow("unicode blanks") << QStringList{QString::fromUtf16(u"\u2003tag\u0085")}
                                        << QStringList{"tag"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void normalizedTags()
    {
        QFETCH(QStringList, tags);
        QTEST(SavedLink::normalizedTags(tags), "expected");
    }

    void tagLengthCountsUserPerceivedCharacters()
    {
        const QString sixty = QString(60, u'x');
        // Sixty characters are cut to fifty.
        QCOMPARE(SavedLink::normalizedTags({sixty}), QStringList{QString(50, u'x')});
        // Two tags that differ only after character 50 collapse into the first.
        QCOMPARE(SavedLink::normalizedTags({QString(50, u'a') + "1", QString(50, u'A') + "2"}),
                 QStringList{QString(50, u'a')});
        // An accented letter written with a combining mark is one character.
        QString accented;
        for (int i = 0; i < 55; ++i)
            accented += QString::fromUtf16(u"e\u0301");
        const QString cut = SavedLink::normalizedTags({accented}).front();
        // 55 clusters of two UTF-16 units each are cut to 50 clusters, which is 100 units.
        QCOMPARE(cut.size(), 100);
        // A cut that leaves blanks at the end keeps them.
        const QString spaced = QString(49, u'a') + "  b";
        // 49 letters, two spaces and b make 52 characters. Cutting to 50 leaves one trailing
        // space, which is kept because trimming came first.
        QCOMPARE(SavedLink::normalizedTags({spaced}).front(), QString(49, u'a') + " ");
    }

    void parseTags()
    {
        // Splits on commas only and normalises the pieces: empties, the duplicate A and the hash
        // drop out.
        QCOMPARE(SavedLink::parseTags("a, b,,A ,#c"), (QStringList{"a", "b", "c"}));
        QCOMPARE(SavedLink::parseTags(""), QStringList{});
        QCOMPARE(SavedLink::parseTags("x; y"), QStringList{"x; y"});
    }

    void domain_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        // Only a lower-case www label is removed, wherever it sits in the host. Host case is kept
        // and the port is left out.
        QTest::newRow("www prefix") << "https://www.example.com/a" << "example.com";
        QTest::newRow("www in the middle") << "https://shop.www.example.com" << "shop.example.com";
        QTest::newRow("upper-case prefix stays") << "https://WWW.Example.com" << "WWW.Example.com";
        QTest::newRow("host case kept") << "https://News.Example.org:8080/x" << "News.Example.org";
        // With no usable host, the whole string is returned unchanged.
        QTest::newRow("not a url") << "just some words" << "just some words";
        QTest::newRow("no host") << "mailto:someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("empty host") << "https:///x" << "https:///x";
    }
    void domain()
    {
        QFETCH(QString, url);
        SavedLink link(url, "t", "Safari", "Inbox", 0);
        QTEST(link.domain(), "expected");
    }

    void newRecord()
    {
        const SavedLink link(" https://example.com ", " Title ", "Firefox", "Inbox", 12.5);
        QVERIFY(!link.id.isNull());
        // The constructor stores text exactly as given, with no trimming.
        QCOMPARE(link.url, " https://example.com ");
        QCOMPARE(link.title, " Title ");
        QCOMPARE(link.createdAt, 12.5);
        QCOMPARE(link.note, "");
        QVERIFY(link.tags.isEmpty());
        QVERIFY(!link.iconURL && !link.importance && !link.isFavorite && !link.isArchived);
        // Each new record gets its own id.
        QVERIFY(SavedLink("u", "t", "b", "c", 0).id != link.id);
    }

    void matches()
    {
        SavedLink link("https://garden.example/tips", "Garden Planning Guide", "Safari", "Read later", 0);
        link.tags = {"Outdoors"};
        link.note = "for spring";
        // An empty query matches. Words must all match, in the URL, title, tags, note, collection
        // or browser, ignoring case.
        QVERIFY(link.matches(""));
        QVERIFY(link.matches("garden"));
        QVERIFY(link.matches("#outdoors spring"));
        QVERIFY(link.matches("later"));  // collection
        QVERIFY(link.matches("safari")); // browser
        // A #word matches tags only, so garden in the URL and title is not enough.
        QVERIFY(!link.matches("#garden"));
        QVERIFY(!link.matches("garden winter"));
    }

    void equality()
    {
        SavedLink a("https://a.example", "A", "Safari", "Inbox", 1);
        a.tags = {"x", "y"};
        SavedLink b = a;
        QCOMPARE(a, b);
        b.importance = LinkImportance::important;
        // Equality covers importance, tag order, the date and whether an icon is present.
        QVERIFY(a != b);
        b = a;
        b.tags = {"y", "x"};
        QVERIFY(a != b);
        b = a;
        b.createdAt += 0.001;
        QVERIFY(a != b);
        b = a;
        b.iconURL = QString();
        QVERIFY(a != b); // present but empty is not absent
    }
};

QTEST_GUILESS_MAIN(SavedLinkTest)
#include "tst_SavedLink.moc"
