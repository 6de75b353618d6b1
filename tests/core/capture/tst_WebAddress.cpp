/*
 * Tests WebAddress four ways. parse splits a strict address into its parts exactly as written and
 * must rebuild the same text. parse also refuses malformed text. parseLenient repairs text by
 * percent-encoding and converting the host. resolved combines a base address with a reference.
 * Each optional part tells "absent" apart from "present but empty", and the columns of type Part
 * carry that difference into the comparisons.
 */
#include <QTest>

#include "capture/WebAddress.h"

using Part = std::optional<QString>;
// Registering the optional type lets it be a test-data column, so a row can say "absent" (none)
// apart from "present but empty" (Part("")).
Q_DECLARE_METATYPE(Part)

class WebAddressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void components_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Part>("scheme");
        QTest::addColumn<Part>("userInfo");
        QTest::addColumn<Part>("host");
        QTest::addColumn<Part>("port");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Part>("query");
        QTest::addColumn<Part>("fragment");
        const Part none;
        // Letter case, the port's leading zero, the escape %2F and the trailing slash all come
        // back unchanged: parse keeps each part as written and does not normalise it.
        QTest::newRow("everything, as written")
            << "HTTPS://User:Pw@WWW.Example.COM:0443/A/b%2F/?Q=1&x#Frag" << Part("HTTPS")
            << Part("User:Pw") << Part("WWW.Example.COM") << Part("0443") << "/A/b%2F/"
            << Part("Q=1&x") << Part("Frag");
        QTest::newRow("bare host") << "http://example.com" << Part("http") << none
                                   << Part("example.com") << none << "" << none << none;
        // "?#" yields a query and a fragment that are present but empty, not absent, and the path
        // "/" is kept.
        QTest::newRow("empty query and fragment")
            << "http://a.b/?#" << Part("http") << none << Part("a.b") << none << "/" << Part("")
            << Part("");
        QTest::newRow("ipv6 with port") << "http://[::1]:8080/x" << Part("http") << none
                                        << Part("[::1]") << Part("8080") << "/x" << none << none;
        // Three slashes give an authority whose host is empty. In the mailto row there is no "//",
        // so the host is absent.
        QTest::newRow("empty host") << "https:///path" << Part("https") << none << Part("")
                                    << none << "/path" << none << none;
        QTest::newRow("no authority") << "mailto:me@example.com" << Part("mailto") << none << none
                                      << none << "me@example.com" << none << none;
        // A relative reference parses with no scheme, and its path runs up to the "?".
        QTest::newRow("relative") << "../icon.png?v=2" << none << none << none << none
                                  << "../icon.png" << Part("v=2") << none;
    }
    void components()
    {
        QFETCH(QString, text);
        const std::optional<WebAddress> address = WebAddress::parse(text);
        QVERIFY(address);
        QTEST(address->scheme(), "scheme");
        QTEST(address->userInfo(), "userInfo");
        QTEST(address->host(), "host");
        QTEST(address->port(), "port");
        QTEST(address->path(), "path");
        QTEST(address->query(), "query");
        QTEST(address->fragment(), "fragment");
        // Both rebuilt() and text() must reproduce the input exactly, so parse must not change
        // anything it keeps.
        QCOMPARE(address->rebuilt(), text);
        QCOMPARE(address->text(), text);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("space") << "http://example.com/a b";
        QTest::newRow("non-ascii") << QString::fromUtf16(u"http://example.com/caf\u00E9");
        QTest::newRow("bad port") << "http://example.com:80a/";
        QTest::newRow("second fragment") << "http://example.com/#a#b";
        // Strict parsing does not trim: one leading blank is enough for refusal.
        QTest::newRow("leading blank") << " http://example.com";
    }
    void refusals()
    {
        QFETCH(QString, text);
        QVERIFY(!WebAddress::parse(text));
    }

    void lenient_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid text unchanged") << "http://Example.com/%41?a=b" << "http://Example.com/%41?a=b";
        // Spaces in the path, query and fragment become %20. A percent that starts no valid escape
        // becomes %25, while a valid escape such as %41 stays as is.
        QTest::newRow("space in path and query")
            << "https://example.com/a b?q=x y#f g" << "https://example.com/a%20b?q=x%20y#f%20g";
        QTest::newRow("non-ascii path") << QString::fromUtf16(u"https://de.example.org/Caf\u00E9")
                                        << "https://de.example.org/Caf%C3%A9";
        QTest::newRow("lone percent") << "https://example.com/100%" << "https://example.com/100%25";
        // A non-ASCII host is converted to its ASCII-compatible form, not percent-encoded like the
        // path.
        QTest::newRow("idn host") << QString::fromUtf16(u"https://m\u00FCnchen.example/x")
                                  << "https://xn--mnchen-3ya.example/x";
    }
    void lenient()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<WebAddress> address = WebAddress::parseLenient(text);
        QVERIFY(address);
        QCOMPARE(address->text(), expected);
    }

    void resolution_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative path") << "https://example.com/a/b/page.html" << "icon.png"
                                       << "https://example.com/a/b/icon.png";
        // From /a/b/page the two ".." segments climb past b and a to the root.
        QTest::newRow("dot segments") << "https://example.com/a/b/page" << "../../i.ico"
                                      << "https://example.com/i.ico";
        QTest::newRow("absolute path") << "https://example.com/a/b" << "/favicon.ico"
                                       << "https://example.com/favicon.ico";
        // A reference starting with "//" takes only the scheme from the base.
        QTest::newRow("scheme relative") << "https://example.com/a" << "//cdn.example.net/i.png"
                                         << "https://cdn.example.net/i.png";
        QTest::newRow("absolute reference") << "https://example.com/" << "http://other.org/x"
                                            << "http://other.org/x";
        // A query-only reference keeps the base path and replaces the base query.
        QTest::newRow("query only") << "https://example.com/a/b?x=1" << "?y=2"
                                    << "https://example.com/a/b?y=2";
        // Resolution also percent-encodes what the reference leaves raw, as parseLenient does.
        QTest::newRow("space encoded") << "https://example.com/a/" << "my icon.png"
                                       << "https://example.com/a/my%20icon.png";
    }
    void resolution()
    {
        QFETCH(QString, base);
        QFETCH(QString, reference);
        const std::optional<WebAddress> baseAddress = WebAddress::parse(base);
        QVERIFY(baseAddress);
        const std::optional<WebAddress> result = baseAddress->resolved(reference);
        QVERIFY(result);
        QTEST(result->text(), "expected");
    }

    void resolutionNeedsAbsoluteBase()
    {
        // The relative base itself parses, so -> is used directly; with no scheme it cannot
        // resolve anything. A reference that cannot become an address (a space in the host, a
        // non-numeric port) gives no result, with no fallback.
        QVERIFY(!WebAddress::parse("/relative/base")->resolved("x.png"));
        QVERIFY(!WebAddress::parse("https://example.com/")->resolved("http://exa mple.com:x/"));
    }
};

QTEST_GUILESS_MAIN(WebAddressTest)
#include "tst_WebAddress.moc"
