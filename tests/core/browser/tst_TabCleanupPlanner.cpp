/*
 * Tests TabCleanupPlanner, which turns snapshots of open browser tabs into tabs proposed for
 * closing. normalizedDomain and websiteName reduce typed text to a host name, and websiteName
 * refuses much more. duplicateAndEmptyCandidates proposes repeated tabs within one window,
 * together with every empty tab. domainCandidates proposes tabs whose host lies under chosen
 * websites. Tabs are built with the tab helper and compared through their id() strings, so each
 * expected list also fixes the order of the results.
 */
#include "browser/TabCleanupPlanner.h"

#include <QtTest>

namespace {

// Fills a snapshot in field order: browser id, the browser name "B", window id, window index, tab
// id, position, and the url passed for two fields, then the active and empty flags. The expected
// ids show the form browserID:windowID:tabID:position, so tab(safari, "1", 1, 1, ...) with no tab
// id reads "com.apple.Safari:1::1".
BrowserTabSnapshot tab(const QString& browserID, const QString& windowID, int windowIndex,
                       int index, const QString& url, bool active = false, bool empty = false,
                       const QString& tabID = {})
{
    return {browserID, QStringLiteral("B"), windowID, windowIndex, tabID, index, url, url, active,
            empty};
}

QStringList idsOf(const QList<BrowserTabSnapshot>& tabs)
{
    QStringList ids;
    for (const BrowserTabSnapshot& t : tabs)
        ids.append(t.id());
    return ids;
}

// Bundle identifiers used as browser ids. The expected lists put "com.apple..." before
// "com.brave..." and "com.google...". Within one window they list the higher position first.
const QString chrome = QStringLiteral("com.google.Chrome");
const QString safari = QStringLiteral("com.apple.Safari");
const QString brave = QStringLiteral("com.brave.Browser");

} // namespace

class TestTabCleanupPlanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizesWebsites_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: nothing
        QTest::newRow("spaces, capitals, www and a path") << "  WWW.News.Example/today?x#y "
                                                          << "news.example";
        // The scheme and the port are removed, and any scheme is accepted.
        QTest::newRow("scheme and port") << "http://news.example:8080/"
                                         << "news.example";
        QTest::newRow("any scheme") << "ftp://files.example"
                                    << "files.example";
        // A space inside the name leaves nothing.
        QTest::newRow("inner space") << "news example"
                                     << "";
        QTest::newRow("blank") << "   "
                               << "";
        // User information makes the value unusable.
        QTest::newRow("user and password") << "https://me:pw@news.example"
                                           << "";
        // Dots at both ends are stripped. A value made only of dots leaves nothing.
        QTest::newRow("dots at both ends") << "..news.example.."
                                           << "news.example";
        QTest::newRow("only dots") << "..."
                                   << "";
        QTest::newRow("www twice") << "www.www.news.example"
                                   << "www.news.example";
    }

    void normalizesWebsites()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const std::optional<QString> normalized = TabCleanupPlanner::normalizedDomain(value);
        // An empty expected value stands for std::nullopt.
        if (expected.isEmpty())
            QCOMPARE(normalized, std::nullopt);
        else
            QCOMPARE(normalized, std::optional<QString>(expected));
    }

    void acceptsOnlyWebsiteNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("a website") << "example.com" << "example.com";
        QTest::newRow("an address keeps its website") << "HTTPS://WWW.News.Example.org/a?b" << "news.example.org";
        QTest::newRow("hyphens and digits inside labels") << "my-site2.example" << "my-site2.example";
        QTest::newRow("a trailing dot") << "example.com." << "example.com";
        QTest::newRow("an address with a port") << "http://intranet.example:8080/" << "intranet.example";
        QTest::newRow("a non-ASCII name in its ASCII form") << "Bücher.example" << "xn--bcher-kva.example";
        QTest::newRow("an IPv4 address") << "http://192.168.1.20/admin" << "192.168.1.20";
        QTest::newRow("a wildcard") << "*.example.com" << "";
        QTest::newRow("two websites in one") << "example.com,news.example" << "";
        QTest::newRow("punctuation") << "!!!" << "";
        QTest::newRow("a bare top-level name") << "com" << "";
        QTest::newRow("a bare top-level name with www") << "www.com" << "";
        QTest::newRow("one label") << "localhost" << "";
        QTest::newRow("an underscore") << "my_site.example" << "";
        QTest::newRow("a label starting with a hyphen") << "-site.example" << "";
        QTest::newRow("a label ending with a hyphen") << "site-.example" << "";
        QTest::newRow("an empty label") << "news..example" << "";
        QTest::newRow("a numeric top-level name") << "example.123" << "";
        QTest::newRow("an IPv4 address out of range") << "192.168.1.256" << "";
        // A single 64-character label is enough to refuse the whole name.
        QTest::newRow("a label of 64 characters") << QString(64, u'a') + QStringLiteral(".example") << "";
        QTest::newRow("a space inside") << "my site.com" << "";
        QTest::newRow("a user name") << "https://me@example.com" << "";
    }

    void acceptsOnlyWebsiteNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const std::optional<QString> name = TabCleanupPlanner::websiteName(typed);
        if (expected.isEmpty())
            QCOMPARE(name, std::nullopt);
        else
            QCOMPARE(name, std::optional<QString>(expected));
    }

    // A list stored before website names were checked still reads and matches as it did.
    void storedEntriesStillMatch()
    {
        // websiteName refuses a bare "com". domainCandidates still matches it against hosts ending
        // in ".com", so news.example.com is proposed and other.example is not.
        const QList<BrowserTabSnapshot> tabs{
            tab(safari, "1", 1, 1, "https://news.example.com/a"),
            tab(safari, "1", 1, 2, "https://other.example/"),
        };
        QCOMPARE(idsOf(TabCleanupPlanner::domainCandidates(tabs, {QStringLiteral("com")})),
                 QStringList({"com.apple.Safari:1::1"}));
    }

    void keepsTheActiveOrFirstTabOfEachGroup()
    {
        // Tabs are grouped by window and address. In window 1 the active tab 12 stays, and 13 and
        // 11 are proposed, higher position first. In window 2 no tab is active, so tab 21 at
        // position 1 stays and 22 is proposed.
        const QList<BrowserTabSnapshot> tabs{
            tab(chrome, "1", 1, 1, "https://a.example/x", false, false, "11"),
            tab(chrome, "1", 1, 2, "https://a.example/x", true, false, "12"),
            tab(chrome, "1", 1, 3, "https://a.example/x", false, false, "13"),
            // No tab active: the lowest position stays.
            tab(chrome, "2", 2, 1, "https://b.example/y", false, false, "21"),
            tab(chrome, "2", 2, 2, "https://b.example/y", false, false, "22"),
        };
        QCOMPARE(idsOf(TabCleanupPlanner::duplicateAndEmptyCandidates(tabs)),
                 QStringList({"com.google.Chrome:1:13:3", "com.google.Chrome:1:11:1",
                              "com.google.Chrome:2:22:2"}));
    }

    void findsDuplicatesOnlyWithinOneWindowByIdentity()
    {
        // Scheme and host compare without case, so position 3 repeats position 1. A bare host
        // equals a "/" path, so 4 repeats 3. "/p/", "/p", "?q" and "#f" all differ from each
        // other. The same page in window 2 is never compared with window 1. File addresses and
        // addresses with a user name never count, even when repeated.
        const QList<BrowserTabSnapshot> tabs{
            tab(safari, "1", 1, 1, "https://a.example/p"),
            tab(safari, "2", 2, 1, "https://a.example/p"), // same page, other window
            tab(safari, "1", 1, 2, "HTTPS://A.EXAMPLE/p"), // case of scheme and host
            tab(safari, "1", 1, 3, "https://b.example"),
            tab(safari, "1", 1, 4, "https://b.example/"), // a bare "/" path
            tab(safari, "1", 1, 5, "https://c.example/p/"),
            tab(safari, "1", 1, 6, "https://c.example/p"),   // longer path with a slash
            tab(safari, "1", 1, 7, "https://c.example/p?q"), // query
            tab(safari, "1", 1, 8, "https://c.example/p#f"), // fragment
            tab(safari, "1", 1, 9, "file:///tmp/a"),
            tab(safari, "1", 1, 10, "file:///tmp/a"), // not web tabs
            tab(safari, "1", 1, 11, "https://me@d.example/"),
            tab(safari, "1", 1, 12, "https://me@d.example/"), // user names never pass
        };
        QCOMPARE(idsOf(TabCleanupPlanner::duplicateAndEmptyCandidates(tabs)),
                 QStringList({"com.apple.Safari:1::4", "com.apple.Safari:1::2"}));
    }

    void proposesEveryEmptyTabActiveOrNot()
    {
        // Empty tabs are proposed even when active. The empty address of the window "9" tab is
        // enough, and the ordinary tab beside it stays.
        const QList<BrowserTabSnapshot> tabs{
            tab(chrome, "1", 1, 1, "chrome://newtab/", true, true, "5"),
            tab(safari, "9", 1, 1, "", false, true),
            tab(safari, "9", 1, 2, "https://a.example/"),
        };
        QCOMPARE(idsOf(TabCleanupPlanner::duplicateAndEmptyCandidates(tabs)),
                 QStringList({"com.apple.Safari:9::1", "com.google.Chrome:1:5:1"}));
    }

    void proposesTheTabsOfTheChosenWebsites()
    {
        const QList<BrowserTabSnapshot> tabs{
            tab(brave, "1", 1, 1, "https://news.example/a", false, false, "1"),
            tab(safari, "1", 1, 1, "https://www.news.example/b"),
            tab(safari, "1", 1, 2, "https://sport.news.example/c", true),
            tab(safari, "1", 1, 3, "https://othernews.example/"),
            tab(safari, "1", 1, 4, "https://blog.example/"),
            tab(safari, "2", 2, 1, "https://example/"),
            tab(safari, "2", 2, 2, "about:blank", false, true),
        };
        QCOMPARE(idsOf(TabCleanupPlanner::domainCandidates(
                     tabs, {QStringLiteral("News.Example"), QStringLiteral("bad value")})),
                 QStringList({"com.apple.Safari:1::2", "com.apple.Safari:1::1",
                              "com.brave.Browser:1:1:1"}));
        // A subdomain does not cover its parent site.
        QCOMPARE(idsOf(TabCleanupPlanner::domainCandidates(tabs,
                                                           {QStringLiteral("sport.news.example")})),
                 QStringList({"com.apple.Safari:1::2"}));
        // An empty list of websites, or one holding only unusable entries, proposes nothing.
        QVERIFY(TabCleanupPlanner::domainCandidates(tabs, {}).isEmpty());
        QVERIFY(
            TabCleanupPlanner::domainCandidates(tabs, {QStringLiteral(" "), QStringLiteral("a b")})
                .isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTabCleanupPlanner)
#include "tst_TabCleanupPlanner.moc"
