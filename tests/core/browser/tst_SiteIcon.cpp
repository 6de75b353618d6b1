/*
 * Tests three SiteIcon functions against one fixed page address. origin reduces an address to its
 * scheme, host and port. resolve turns an href into an absolute address relative to the page.
 * declared reads a page's HTML and lists the icon addresses it declares. texts and textOf turn the
 * WebAddress results into strings so that data rows can compare them. In those rows an empty
 * expected string stands for no result.
 */
#include <QTest>

#include "browser/SiteIcon.h"

namespace {

// Dereferenced without a check, so every test depends on this address parsing. Relative references
// resolve against its "/blog/post.html" path, and its query and fragment never appear in the
// results.
const WebAddress page = *WebAddress::parse(QStringLiteral("https://www.example.com/blog/post.html?x=1#top"));

QStringList texts(const QList<WebAddress>& urls)
{
    QStringList result;
    for (const WebAddress& url : urls)
        result << url.text();
    return result;
}

std::optional<QString> textOf(const std::optional<WebAddress>& url)
{
    // A missing address stays missing; the tests then turn it into an empty string with value_or.
    return url ? std::optional<QString>(url->text()) : std::nullopt;
}

} // namespace

class SiteIconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void origin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: no origin
        QTest::newRow("path, query and fragment") << "https://www.example.com/a/b?q=1#f" << "https://www.example.com/";
        QTest::newRow("port kept") << "http://example.com:8080/x" << "http://example.com:8080/";
        // Surrounding white space is dropped, but the scheme and host keep the case they were
        // written in.
        QTest::newRow("as written") << "  HTTPS://Example.COM/x\n" << "HTTPS://Example.COM/";
        // An address carrying user information has no origin.
        QTest::newRow("user name") << "https://me@example.com/" << "";
        QTest::newRow("other scheme") << "ftp://example.com/" << "";
        QTest::newRow("no host") << "https:///path" << "";
        QTest::newRow("not a URL") << "example" << "";
    }
    void origin()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        const std::optional<QString> found = textOf(SiteIcon::origin(address));
        QCOMPARE(found.value_or(QString()), expected);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected"); // empty: absent
        QTest::newRow("root-relative") << "/icons/a.png" << "https://www.example.com/icons/a.png";
        QTest::newRow("relative") << "img/a.png" << "https://www.example.com/blog/img/a.png";
        // "../" from "/blog/" climbs to the root, giving "/a.png".
        QTest::newRow("parent steps") << "../a.png" << "https://www.example.com/a.png";
        QTest::newRow("scheme-relative") << "//cdn.example.net/a.png" << "https://cdn.example.net/a.png";
        QTest::newRow("absolute") << "http://other.org/f.ico" << "http://other.org/f.ico";
        // Leading and trailing white space around the reference is removed before it is resolved.
        QTest::newRow("trimmed") << "  \n/a.png\t" << "https://www.example.com/a.png";
        QTest::newRow("data") << "data:image/png;base64,AAAA" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        // A user name is refused even in an absolute reference, in the same way origin refuses
        // one.
        QTest::newRow("user name") << "https://me@evil.example/a.png" << "";
        QTest::newRow("blank") << "   " << "";
        // "/" plus 4095 characters is a 4096-character reference and is accepted. One more
        // character makes 4097, which is refused.
        QTest::newRow("4096 characters") << "/" + QString(4095, u'a') << "https://www.example.com/" + QString(4095, u'a');
        QTest::newRow("4097 characters") << "/" + QString(4096, u'a') << "";
    }
    void resolve()
    {
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        const std::optional<QString> found = textOf(SiteIcon::resolve(reference, page));
        QCOMPARE(found.value_or(QString()), expected);
    }

    void resolveWithoutReference()
    {
        // With no reference at all, resolve also gives no address.
        QCOMPARE(SiteIcon::resolve(std::nullopt, page), std::nullopt);
    }

    void declared_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("expected");
        const QString a = QStringLiteral("https://www.example.com/a.png");
        const QString b = QStringLiteral("https://www.example.com/b.png");
        // Matching is case-insensitive for the element name, the attribute names and the rel value
        // "Shortcut Icon".
        QTest::newRow("capitals") << "<LINK REL=\"Shortcut Icon\" HREF=\"/a.png\">" << QStringList{a};
        QTest::newRow("unquoted") << "<link rel=icon href=/a.png>" << QStringList{a};
        QTest::newRow("single-quoted") << "<link rel='icon' href='/a.png'>" << QStringList{a};
        // "&amp;" in the href is decoded to "&" before the address is resolved.
        QTest::newRow("ampersand entity")
            << "<link rel=icon href=\"/i.png?a=1&amp;b=2\">" << QStringList{"https://www.example.com/i.png?a=1&b=2"};
        // Plain icons come before touch icons whatever their order in the document.
        QTest::newRow("icon before touch icon")
            << "<link rel=apple-touch-icon href=/b.png><link rel=icon href=/a.png>" << QStringList{a, b};
        QTest::newRow("precomposed touch icon")
            << "<link rel=\"apple-touch-icon-precomposed\" href=/b.png>" << QStringList{b};
        // Five icon declarations produce only the first four addresses.
        QTest::newRow("five gives four")
            << "<link rel=icon href=/1.png><link rel=icon href=/2.png><link rel=icon href=/3.png>"
               "<link rel=icon href=/4.png><link rel=icon href=/5.png>"
            << QStringList{"https://www.example.com/1.png", "https://www.example.com/2.png",
                           "https://www.example.com/3.png", "https://www.example.com/4.png"};
        // /a.png is declared twice but appears once, in its first position, and /b.png follows it.
        QTest::newRow("repeat listed once")
            << "<link rel=icon href=/a.png><link rel=apple-touch-icon href=/a.png><link rel=icon href=/b.png>"
            << QStringList{a, b};
        // An element with no href, or with one that resolve refuses (such as a data: address), is
        // skipped without ending the scan.
        QTest::newRow("no href or bad href")
            << "<link rel=icon><link rel=icon href=\"data:image/png;base64,AA\"><link rel=icon href=/a.png>"
            << QStringList{a};
        // A rel that only contains "icon" inside a longer word, such as "mask-icon" or
        // "icon-small", does not count.
        QTest::newRow("other rels") << "<link rel=stylesheet href=/s.css><link rel=mask-icon href=/m.svg>"
                                       "<link rel=icon-small href=/x.png>"
                                    << QStringList{};
        QTest::newRow("no link elements") << "<html><head><title>Hi</title></head></html>" << QStringList{};
        // Two href attributes on one element: the later value is used, just as attributes() keeps
        // the last one.
        QTest::newRow("later attribute wins") << "<link rel=icon href=/x.png href=/a.png>" << QStringList{a};
    }
    void declared()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, expected);
        QCOMPARE(texts(SiteIcon::declared(html, page)), expected);
    }

    void hostilePageIsReadInOnePass()
    {
        // Hundreds of kilobytes of "<link" that never close, after a real declaration.
        QString html = QStringLiteral("<head><link rel=icon href=/a.png>");
        // Uses the same unclosed-fragment pattern as the scanner test. Only the declaration closed
        // before it is returned.
        while (html.size() < 300 * 1024)
            html += QStringLiteral("<link rel=icon href=/b.png ");
        QCOMPARE(texts(SiteIcon::declared(html, page)), QStringList{"https://www.example.com/a.png"});
    }
};

QTEST_GUILESS_MAIN(SiteIconTest)
#include "tst_SiteIcon.moc"
