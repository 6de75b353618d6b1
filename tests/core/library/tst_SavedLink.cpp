/*
 * Unit tests for SavedLink's tag rules, its site name, constructor, matching and equality, and for
 * Library::identity. Most tests come in pairs: a _data function declares columns and adds named
 * rows, and the test of the same name reads them with QFETCH or compares against a column with
 * QTEST. Tag tests check each result and also check that normalising an already normal list gives
 * it back unchanged. Address tests compute their expected values from WebAddress parsing rather
 * than listing them, so SavedLink::domain and Library::identity must agree with it.
 */
#include <QTest>

#include "library/Library.h"
#include "library/SavedLink.h"
#include "capture/WebAddress.h"

class SavedLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows expect normalizedTags to trim blanks, strip leading and trailing '#', drop empties and
    // drop case duplicates, keeping the first. In the first row " #Travel " becomes "Travel", then
    // "travel" and "TRAVEL" share its key and go, "#" and "" end up empty and go, and "Design"
    // stays.
    void normalizedTags_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("trim, hashes, case duplicates, empties")
            << QStringList{" #Travel ", "travel", "TRAVEL", "#", "", "Design"}
            << QStringList{"Travel", "Design"};
        QTest::newRow("hashes at both ends") << QStringList{"##news##"} << QStringList{"news"};
        // "#  news" loses its hash and leaves "  news", so trimming must run again after hash
        // removal; the result then equals the next tag and is dropped.
        QTest::newRow("blanks uncovered by hash removal go too")
            << QStringList{"#  news", "news"} << QStringList{"news"};
        // Spellings that differ only in Unicode composition and in case must yield one tag, which
        // keeps the first spelling as written.
        QTest::newRow("canonically equal spellings are one tag")
            << QStringList{QString::fromUtf16(u"Café"), QString::fromUtf16(u"Café"),
                           QString::fromUtf16(u"CAFÉ")}
            << QStringList{QString::fromUtf16(u"Café")};
        QTest::newRow("first spelling kept as written")
            << QStringList{QString::fromUtf16(u"café"), QString::fromUtf16(u"café")}
            << QStringList{QString::fromUtf16(u"café")};
        // Case is folded but accents are not, so "cafe" survives beside the first accented form.
        QTest::newRow("accents are not folded")
            << QStringList{QString::fromUtf16(u"Café"), QString::fromUtf16(u"café"), "cafe"}
            << QStringList{QString::fromUtf16(u"Café"), "cafe"};
        // Only hashes at the ends are stripped; the inner '#' stays and still takes part in the
        // case-duplicate check.
        QTest::newRow("inner hash stays") << QStringList{"c#sharp", "C#SHARP"}
                                          << QStringList{"c#sharp"};
        QTest::newRow("already normal") << QStringList{"a", "b"} << QStringList{"a", "b"};
        // U+2003 (em space) and U+0085 (next line) count as blanks to trim, not only ASCII white
        // space.
        QTest::newRow("unicode blanks") << QStringList{QString::fromUtf16(u"\u2003tag\u0085")}
                                        << QStringList{"tag"};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void normalizedTags()
    {
        QFETCH(QStringList, tags);
        QTEST(SavedLink::normalizedTags(tags), "expected");
    }

    // A tag's key is its lower-case form in NFC, whatever shortcut finds it.
    void tagKeyIsTheLowerCaseNfcForm_data()
    {
        QTest::addColumn<QString>("tag");
        // ASCII rows sit on and around 'A' and 'Z' and on '@', '[', '`' and '{', the characters
        // next to the capitals. Any ASCII shortcut that lowers a range of codes must stop exactly
        // at those bounds.
        QTest::newRow("lower-case ASCII") << QStringLiteral("c++ & q-a_2 {x} @home [1] `z`");
        QTest::newRow("capitals") << QStringLiteral("Travel");
        QTest::newRow("A") << QStringLiteral("xA");
        QTest::newRow("Z") << QStringLiteral("Zx");
        QTest::newRow("beside the capitals") << QStringLiteral("az@[`{");
        QTest::newRow("accented") << QString::fromUtf16(u"CAFÉ");
        QTest::newRow("accent as a combining mark") << QString::fromUtf16(u"Café");
        QTest::newRow("lower case beyond ASCII") << QString::fromUtf16(u"été");
        QTest::newRow("empty") << QString();
    }
    void tagKeyIsTheLowerCaseNfcForm()
    {
        QFETCH(QString, tag);
        // The expected key is Qt's own toLower followed by NFC, so tagKey must match that for
        // every row, including the empty string.
        QCOMPARE(SavedLink::tagKey(tag), tag.toLower().normalized(QString::NormalizationForm_C));
    }

    void tagLengthCountsUserPerceivedCharacters()
    {
        // Tags are cut to 50 characters: sixty 'x' become fifty.
        const QString sixty = QString(60, u'x');
        QCOMPARE(SavedLink::normalizedTags({sixty}), QStringList{QString(50, u'x')});
        // Two tags that differ only after character 50 collapse into the first.
        QCOMPARE(SavedLink::normalizedTags({QString(50, u'a') + "1", QString(50, u'A') + "2"}),
                 QStringList{QString(50, u'a')});
        // An accented letter written with a combining mark is one character.
        QString accented;
        // Each pass appends 'e' plus U+0301, one perceived character in two UTF-16 units.
        // Fifty-five of them are cut to fifty, which is 100 units, because QString::size counts
        // units.
        for (int i = 0; i < 55; ++i)
            accented += QString::fromUtf16(u"e\u0301");
        const QString cut = SavedLink::normalizedTags({accented}).front();
        QCOMPARE(cut.size(), 100);
    }

    // A normal tag list normalises to itself, so loading a library never changes it again;
    // in particular a cut never leaves a blank or "#" at the end of a tag.
    void normalisingTwiceChangesNothing_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("expected");
        const QString a49(49, u'a');
        // With 49 'a', the first 50 characters end in a blank. Trimming must run after the cut or
        // the result would not be normal.
        QTest::newRow("a cut that ends on a blank")
            << QStringList{a49 + "  b"} << QStringList{a49};
        QTest::newRow("a cut that ends on a hash")
            << QStringList{a49 + "#b"} << QStringList{a49};
        // 48 'a' then " #": the cut leaves both a blank and a hash at the end, and both must go.
        QTest::newRow("a cut that ends on a hash after a blank")
            << QStringList{QString(48, u'a') + " #b"} << QStringList{QString(48, u'a')};
        QTest::newRow("a cut that ends on a line break")
            << QStringList{a49 + "\nb", "c"} << QStringList{a49, "c"};
        // Forty-nine 'é' are followed by U+3000, a wide blank, so the 50th character is a blank
        // that must be trimmed after cutting.
        QTest::newRow("a cut that ends on a wide blank after accented letters")
            << QStringList{QString::fromUtf16(u"é").repeated(49) + QString::fromUtf16(u"　xyz")}
            << QStringList{QString::fromUtf16(u"é").repeated(49)};
        // Blanks, hashes and a tab alternate at both ends, so stripping must repeat until neither
        // a blank nor a hash is left at either end.
        QTest::newRow("blanks and hashes in turn at both ends")
            << QStringList{QString::fromUtf16(u" #  #tag# 	#")} << QStringList{"tag"};
        // The second tag is cut to 49 capitals plus a blank, trimmed, and only then equals the
        // first in case. The duplicate check must therefore follow the cut.
        QTest::newRow("a cut that makes a case duplicate")
            << QStringList{a49, a49.toUpper() + " x"} << QStringList{a49};
    }
    void normalisingTwiceChangesNothing()
    {
        QFETCH(QStringList, tags);
        QFETCH(QStringList, expected);
        // Normalising must be idempotent, both for the list and for each tag through
        // normalizedTag.
        const QStringList once = SavedLink::normalizedTags(tags);
        QCOMPARE(once, expected);
        QCOMPARE(SavedLink::normalizedTags(once), once);
        for (const QString& tag : once)
            QCOMPARE(SavedLink::normalizedTag(tag), tag);
    }

    // A crafted backup may give one link tens of thousands of tags: duplicates are found in
    // linear time, keeping the first form of each.
    void manyTagsOnOneLink()
    {
        QStringList tags;
        // Builds 80000 tags in which i % 40000 repeats each name and the second half is
        // upper-cased ("TAG7" after "tag7"). Only the first 40000 may survive, in order. A
        // pairwise duplicate scan would need billions of comparisons here.
        for (int i = 0; i < 80000; ++i) {
            const QString tag = QStringLiteral("tag") + QString::number(i % 40000);
            tags.append(i < 40000 ? tag : tag.toUpper());
        }
        const QStringList normal = SavedLink::normalizedTags(tags);
        QCOMPARE(normal.size(), 40000);
        QCOMPARE(normal, tags.first(40000));
    }

    void parseTags()
    {
        // Commas split tags, and each piece goes through the same normalisation. "A " drops as a
        // duplicate of "a", the empty piece between ",," is skipped, and "#c" loses its hash. A
        // semicolon does not split.
        QCOMPARE(SavedLink::parseTags("a, b,,A ,#c"), (QStringList{"a", "b", "c"}));
        QCOMPARE(SavedLink::parseTags(""), QStringList{});
        QCOMPARE(SavedLink::parseTags("x; y"), QStringList{"x; y"});
    }

    void domain_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("www prefix") << "https://www.example.com/a" << "example.com";
        QTest::newRow("www in the middle") << "https://shop.www.example.com" << "shop.example.com";
        QTest::newRow("upper-case prefix stays") << "https://WWW.Example.com" << "WWW.Example.com";
        QTest::newRow("host case kept") << "https://News.Example.org:8080/x" << "News.Example.org";
        QTest::newRow("not a url") << "just some words" << "just some words";
        QTest::newRow("no host") << "mailto:someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("empty host") << "https:///x" << "https:///x";
    }
    void domain()
    {
        QFETCH(QString, url);
        // Only the address matters here; the other constructor arguments are title, browser,
        // collection and creation time.
        SavedLink link(url, "t", "Safari", "Inbox", 0);
        QTEST(link.domain(), "expected");
    }

    // The site name and the duplicate key of an address as a full reading of the address gives
    // them, for addresses that are plain and for ones that only look so.
    void domainAndIdentityAgreeWithTheFullReading_data()
    {
        QTest::addColumn<QString>("url");
        // The addresses mix plain forms with ones that only look plain: empty ports, bad ports,
        // user info, broken or valid percent escapes, characters not allowed in URLs, out-of-range
        // IPv4, an empty host, other schemes and a non-ASCII host. Each string is also its row
        // name.
        const char* const urls[] = {
            "https://www.example.com/a",
            "https://example.com",
            "https://example.com/",
            "https://example.com/?q=1",
            "https://example.com/#top",
            "https://example.com?q",
            "https://example.com#f",
            "http://www.www.example.com/www./x",
            "https://example.com:8080/a",
            "https://example.com:/a",
            "https://example.com:80x/a",
            "https://Example.com/a",
            "HTTPS://example.com/a",
            "https://exa_mple.com/a",
            "https://user@example.com/a",
            "https://example.com/a b",
            "https://example.com/caf\u00e9",
            "https://example.com/a%2",
            "https://example.com/a%zz",
            "https://example.com/a%C3%A9?x=%41",
            "https://example.com/a#b#c",
            "https://example.com/a#b?c/d",
            "https://example.com/a\\b",
            "https://example.com/a[1]",
            "https://example.com/a|b",
            "https://example.com/a\"b",
            "https://example.com/%",
            "https://-a-.b./~!$&'()*+,;=:@/?/#",
            "https://1.2.3.400/x",
            "https://192.168.0.1:8/",
            "https://example.com//a",
            "https:///a",
            "https://",
            "ftp://example.com/a",
            "https:example.com",
            "not a url",
            "https://b\u00fccher.de/x",
        };
        for (const char* url : urls)
            QTest::newRow(url) << QString::fromUtf8(url);
    }
    void domainAndIdentityAgreeWithTheFullReading()
    {
        QFETCH(QString, url);
        QString domain = url;
        const std::optional<WebAddress> lenient = WebAddress::parseLenient(url);
        if (lenient && lenient->host() && !lenient->host()->isEmpty())
            domain = QString(*lenient->host()).remove(QStringLiteral("www."));
        QCOMPARE(SavedLink(url, "t", "Safari", "Inbox", 0).domain(), domain);

        // Expected identity is built from the strict parse: lower-case scheme and host, and a path
        // of exactly "/" dropped. The address is rebuilt only if one of these changed something;
        // otherwise identity is the raw text, even where a rebuild would print it differently.
        QString identity = url;
        if (std::optional<WebAddress> address = WebAddress::parse(url)) {
            bool changed = false;
            if (address->scheme()) {
                changed |= address->scheme()->toLower() != *address->scheme();
                address->setScheme(address->scheme()->toLower());
            }
            if (address->host()) {
                changed |= address->host()->toLower() != *address->host();
                address->setHost(address->host()->toLower());
            }
            if (address->path() == u"/") {
                address->setPath(QString());
                changed = true;
            }
            if (changed)
                identity = address->rebuilt();
        }
        QCOMPARE(Library::identity(url), identity);
    }

    void newRecord()
    {
        // The constructor stores address and title untrimmed and starts with an empty note, no
        // tags, absent optional fields and cleared flags. Each construction gets a new non-null
        // id.
        const SavedLink link(" https://example.com ", " Title ", "Firefox", "Inbox", 12.5);
        QVERIFY(!link.id.isNull());
        QCOMPARE(link.url, " https://example.com ");
        QCOMPARE(link.title, " Title ");
        QCOMPARE(link.createdAt, 12.5);
        QCOMPARE(link.note, "");
        QVERIFY(link.tags.isEmpty());
        QVERIFY(!link.iconURL && !link.importance && !link.isFavorite && !link.isArchived);
        QVERIFY(SavedLink("u", "t", "b", "c", 0).id != link.id);
    }

    void matches()
    {
        // Rows expect an empty query to match, every word to be required, and "#word" to match
        // tags only. The collection and the browser are searched as plain text.
        SavedLink link("https://garden.example/tips", "Garden Planning Guide", "Safari", "Read later", 0);
        link.tags = {"Outdoors"};
        link.note = "for spring";
        QVERIFY(link.matches(""));
        QVERIFY(link.matches("garden"));
        QVERIFY(link.matches("#outdoors spring"));
        QVERIFY(link.matches("later"));  // collection
        QVERIFY(link.matches("safari")); // browser
        QVERIFY(!link.matches("#garden"));
        QVERIFY(!link.matches("garden winter"));
    }

    void equality()
    {
        // Equality covers every field: tag order counts, createdAt is compared exactly, and an
        // optional holding an empty string differs from one holding nothing.
        SavedLink a("https://a.example", "A", "Safari", "Inbox", 1);
        a.tags = {"x", "y"};
        SavedLink b = a;
        QCOMPARE(a, b);
        b.importance = LinkImportance::important;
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

// Creates a QCoreApplication and runs every private slot. The moc include supplies the Q_OBJECT
// metadata for this class, which lives in a .cpp file.
QTEST_GUILESS_MAIN(SavedLinkTest)
#include "tst_SavedLink.moc"
