/*
 * Tests the table of supported browsers, the rule BrowserTarget::resolve uses to pick a browser,
 * and the wording and timing of capture errors and notices. supportedIDs turns the table into the
 * ID set that resolve is given, and some and none build the optional IDs used in the data rows.
 * Each resolve row is also run with an empty supported set, which must pick nothing.
 */
#include "browser/Browser.h"
#include "browser/BrowserTarget.h"
#include "capture/CaptureError.h"

#include <QtTest>

namespace {

// Collects the IDs of the table entries, the set resolve is given as its supported browsers.
QSet<QString> supportedIDs()
{
    QSet<QString> ids;
    for (const Browser& browser : Browser::supported())
        ids.insert(browser.id);
    return ids;
}

std::optional<QString> none()
{
    return std::nullopt;
}
std::optional<QString> some(const char* id)
{
    return QString::fromLatin1(id);
}

} // namespace

class TestBrowserTarget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The table has ten entries with fixed first and last members; find() and isSafariFamily
    // compare IDs case-sensitively, and the family check also accepts a longer ID that begins with
    // the safari one.
    void theTableAndItsFamilies()
    {
        QCOMPARE(Browser::supported().size(), 10);
        QCOMPARE(Browser::supported().first(), (Browser{"com.apple.Safari", "Safari"}));
        QCOMPARE(Browser::supported().last(), (Browser{"com.operasoftware.Opera", "Opera"}));
        QCOMPARE(Browser::find("company.thebrowser.Browser")->name, QStringLiteral("Arc"));
        QVERIFY(!Browser::find("com.apple.safari").has_value()); // exact comparison
        QVERIFY(Browser::isSafariFamily("com.apple.SafariTechnologyPreview"));
        QVERIFY(!Browser::isSafariFamily("com.apple.safari"));
        QVERIFY(!Browser::isSafariFamily("com.google.Chrome"));
    }

    // Rows walk the rules in order: a running supported front app wins, then a remembered browser
    // still running, then the first supported owner in the visible list, then a lone running
    // supported browser; two running with nothing else gives none.
    void resolvesInRuleOrder_data()
    {
        QTest::addColumn<std::optional<QString>>("front");
        QTest::addColumn<QStringList>("running");
        QTest::addColumn<std::optional<QString>>("remembered");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<std::optional<QString>>("expected");
        const QStringList both{"com.apple.Safari", "com.google.Chrome", "com.example.editor"};
        QTest::newRow("front browser beats remembered")
            << some("com.apple.Safari") << both << some("com.google.Chrome") << QStringList()
            << some("com.apple.Safari");
        QTest::newRow("remembered when an editor is in front")
            << some("com.example.editor") << both << some("com.google.Chrome")
            << QStringList{"com.apple.Safari"} << some("com.google.Chrome");
        QTest::newRow("first visible supported owner")
            << some("com.example.editor") << both << none()
            << QStringList{"com.example.editor", "com.google.Chrome", "com.apple.Safari"}
            << some("com.google.Chrome");
        QTest::newRow("nothing visible with two running")
            << none() << both << none() << QStringList() << none();
        QTest::newRow("sole running browser")
            << none() << QStringList{"com.microsoft.edgemac"} << none() << QStringList()
            << some("com.microsoft.edgemac");
        // The remembered ID is not running, so the rule falls through to the only running browser.
        QTest::newRow("remembered browser has quit")
            << none() << QStringList{"com.brave.Browser"} << some("com.google.Chrome")
            << QStringList() << some("com.brave.Browser");
        QTest::newRow("front not running falls through")
            << some("com.google.Chrome") << QStringList{"com.apple.Safari"} << none()
            << QStringList() << some("com.apple.Safari");
    }

    void resolvesInRuleOrder()
    {
        QFETCH(std::optional<QString>, front);
        QFETCH(QStringList, running);
        QFETCH(std::optional<QString>, remembered);
        QFETCH(QStringList, visible);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(BrowserTarget::resolve(front, supportedIDs(),
                                        QSet<QString>(running.begin(), running.end()), remembered,
                                        visible),
                 expected);
        // With no supported IDs no rule can pick anything, whatever runs or is remembered.
        QCOMPARE(BrowserTarget::resolve(front, {}, QSet<QString>(running.begin(), running.end()),
                                        remembered, visible),
                 none());
    }

    void errorTextsAndNotices()
    {
        const CaptureError unsupported = CaptureError::unsupported("Firefox");
        QCOMPARE(unsupported.errorDescription(),
                 QStringLiteral("Direct tab capture isn’t available for Firefox yet. Copy the page "
                                "address and use Add link → "
                                "Paste URL, or open it in Safari or Chrome."));
        // notice() builds a new notice on each call, each with its own id, as the last check
        // shows.
        const CaptureNotice notice = unsupported.notice();
        QCOMPARE(notice.title, QStringLiteral("Firefox isn’t supported yet"));
        QVERIFY(notice.isError);
        QVERIFY(!notice.opensAutomationSettings);
        // Error notices last 8.
        QCOMPARE(notice.duration(), 8.0);
        QVERIFY(notice.id != unsupported.notice().id);

        const CaptureNotice permission = CaptureError::permission("Chrome").notice();
        QCOMPARE(permission.title, QStringLiteral("Browser access needed"));
        QCOMPARE(
            permission.message,
            QStringLiteral("Allow Tuckery to read tabs from Chrome in macOS Automation settings."));
        QVERIFY(permission.opensAutomationSettings);

        // failed() appends the detail to its description, but the notice message is the same
        // whatever the detail.
        QCOMPARE(CaptureError::failed("Anything.").errorDescription(),
                 QStringLiteral("Couldn’t read this browser window. Anything."));
        QCOMPARE(CaptureError::failed("One.").notice().message,
                 CaptureError::failed("Two.").notice().message);
        QCOMPARE(CaptureError::noBrowser().notice().title, QStringLiteral("No browser found"));
        QCOMPARE(CaptureError::noTabs().notice().message,
                 QStringLiteral(
                     "Open a web page first. Empty tabs and browser settings can’t be saved."));
        // Among these errors only the permission one opens the Automation settings.
        for (const CaptureError& error :
             {CaptureError::failed("x"), CaptureError::noBrowser(), CaptureError::noTabs()})
            QVERIFY(!error.notice().opensAutomationSettings);
    }

    // Duration follows the flags and the address: 3 for a plain notice, 8 for an error, and 12
    // whenever an address is attached, even on an error.
    void noticeDurations()
    {
        QCOMPARE(CaptureNotice("Saved", "m", false, false, std::nullopt).duration(), 3.0);
        QCOMPARE(CaptureNotice("Failed", "m", true, false, std::nullopt).duration(), 8.0);
        QCOMPARE(CaptureNotice("Copied", "m", false, false, QStringLiteral("https://a.example/"))
                     .duration(),
                 12.0);
        QCOMPARE(CaptureNotice("Copied", "m", true, false, QStringLiteral("https://a.example/"))
                     .duration(),
                 12.0);
    }
};

QTEST_GUILESS_MAIN(TestBrowserTarget)
#include "tst_BrowserTarget.moc"
