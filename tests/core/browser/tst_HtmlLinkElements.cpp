/*
 * Checks that the HtmlLinkElements scanner gives the same results as two regular expressions.
 * referenceElements finds link elements the way the first pattern does, and referenceAttributes
 * reads name and value pairs the way the second does. Each data-driven test runs the scanner and
 * the reference on the same input and compares the results. Two further tests feed in hundreds of
 * kilobytes of unclosed or "="-less input and check that only the well-formed part comes back.
 * elements returns views into the input, so texts copies them into strings before the comparison.
 */
#include <QRegularExpression>
#include <QTest>

#include "browser/HtmlLinkElements.h"

namespace {

// The two patterns the scanner stands in for, run by the regex engine as the reference.
QStringList referenceElements(const QString& html)
{
    // "\b" lets "<link" match only when the next character is not a word character, so "<linkage"
    // and "<links" are skipped while "<link-x" and "<link\t" match. With Unicode properties a
    // letter such as "é" counts as a word character. [^>]* stops at the first ">", so "<link
    // a=<link b=c> d>" yields "<link a=<link b=c>". A "<link" with no later ">" yields nothing.
    static const QRegularExpression link(QStringLiteral("<link\\b[^>]*>"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    QStringList result;
    for (const QRegularExpressionMatch& m : link.globalMatch(html))
        result << m.captured(0);
    return result;
}

QHash<QString, QString> referenceAttributes(const QString& element)
{
    // A name is a run of word characters and hyphens, with optional white space around "=",
    // followed by a double-quoted, single-quoted or unquoted value. When a quote is unclosed, both
    // quoted branches fail and the unquoted branch takes the quote as part of the value, so
    // href="/a.png> reads as "/a.png. A word with no "=" after it matches nothing.
    static const QRegularExpression attribute(
        QStringLiteral("([\\w-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))"),
        QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, QString> result;
    for (const QRegularExpressionMatch& m : attribute.globalMatch(element)) {
        QString value;
        // Only one of groups 2 to 4 takes part in a match. A group that did not take part has a
        // start of -1, so this picks whichever branch matched. An empty quoted value such as ""
        // still starts at a valid position.
        for (int group = 2; group <= 4; ++group) {
            if (m.capturedStart(group) >= 0)
                value = m.captured(group);
        }
        // Names are lower-cased and values are kept as written. insert replaces an existing key,
        // so a repeated name keeps its last value.
        result.insert(m.captured(1).toLower(), value);
    }
    return result;
}

// Turns each view into an owned QString so that the lists compare by content.
QStringList texts(const QList<QStringView>& views)
{
    QStringList result;
    for (QStringView v : views)
        result << v.toString();
    return result;
}

} // namespace

class HtmlLinkElementsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void elementsAsThePatternFindsThem_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("none") << "<html><head><title>x</title></head></html>";
        QTest::newRow("two") << "<link rel=icon href=/a.png><p>text</p><LINK REL='x'>";
        QTest::newRow("not a link element") << "<linkage><links><link-x a=b><link\ta=b>";
        QTest::newRow("element over lines") << "<link\n rel=\"icon\"\n href=\"/a.png\"\n/>";
        QTest::newRow("nested open") << "<link a=<link b=c> d>";
        QTest::newRow("unicode after name") << QStringLiteral("<linké a=b><link· c=d>");
        QTest::newRow("name at the very end") << "<p><link";
    }
    void elementsAsThePatternFindsThem()
    {
        QFETCH(QString, html);
        QCOMPARE(texts(HtmlLinkElements::elements(html)), referenceElements(html));
    }

    void attributesAsThePatternReadsThem_data()
    {
        QTest::addColumn<QString>("element");
        QTest::newRow("quoted and unquoted")
            << "<link rel=\"shortcut icon\" href='/a.png' sizes=32x32 type=image/png>";
        QTest::newRow("spaces around =") << "<link rel = icon  href =\n\"/b.png\">";
        QTest::newRow("upper-case names") << "<LINK REL=\"Icon\" HREF=\"/c.png\">";
        QTest::newRow("repeated name, last wins") << "<link href=/one.png href=/two.png rel=icon>";
        QTest::newRow("unclosed double quote") << "<link rel=icon href=\"/a.png>";
        QTest::newRow("unclosed single quote") << "<link rel='icon href=/a.png>";
        QTest::newRow("mixed quotes") << "<link a=\"it's\" b='say \"hi\"' c=d>";
        QTest::newRow("no value") << "<link async rel= >";
        QTest::newRow("value holding =") << "<link href=/a?x=1&amp;y=2 rel=icon>";
        QTest::newRow("name after a quoted value") << "<link rel=\"icon\"href=\"/d.png\">";
        QTest::newRow("names with hyphens and digits") << "<link data-x-1=v x--=w -=z>";
        QTest::newRow("non-ASCII names and values") << QStringLiteral("<link tïtle=héllo rel=icon>");
        QTest::newRow("empty quoted value") << "<link href=\"\" rel=''>";
        QTest::newRow("words without =") << "<link a b c d=e f>";
    }
    void attributesAsThePatternReadsThem()
    {
        QFETCH(QString, element);
        QCOMPARE(HtmlLinkElements::attributes(element), referenceAttributes(element));
    }

    void stopsAtAnUnclosedLink()
    {
        // A page full of "<link" that never closes: the scan ends at the first of them
        // instead of retrying at every one (which a regex engine would, in quadratic time).
        QString html = QStringLiteral("<head><link rel=icon href=/first.png>");
        const QString hostile = QStringLiteral("<link rel=icon href=/x.png ");
        // Repeats the unclosed fragment until the page reaches 400 KiB. No ">" follows the first
        // element, so every later "<link" is open to the end of the text.
        while (html.size() < 400 * 1024)
            html += hostile;
        const QList<QStringView> found = HtmlLinkElements::elements(html);
        QCOMPARE(texts(found), QStringList{"<link rel=icon href=/first.png>"});
    }

    void longAttributeRunsStayCheap()
    {
        // One element of several hundred kilobytes of name characters without "=": each run
        // is looked at once.
        const QString element = QStringLiteral("<link ") + QString(300 * 1024, u'a')
            + QStringLiteral(" ") + QString(100 * 1024, u'-') + QStringLiteral(" rel=icon>");
        // Neither the 300 KiB run of "a" nor the 100 KiB run of "-" is followed by "=", so neither
        // becomes an attribute and only rel=icon is read.
        const QHash<QString, QString> attributes = HtmlLinkElements::attributes(element);
        QCOMPARE(attributes, (QHash<QString, QString>{{"rel", "icon"}}));
    }
};

// Runs the test class with a QCoreApplication instead of a GUI application.
QTEST_GUILESS_MAIN(HtmlLinkElementsTest)
#include "tst_HtmlLinkElements.moc"
