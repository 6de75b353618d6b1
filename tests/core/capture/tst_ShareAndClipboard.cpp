/*
 * Tests three steps that prepare a link for leaving the app. EmailShare::subject flattens a title
 * onto one line. EmailShare::body joins an optional note with the title and the address.
 * ClipboardLink::parse accepts clipboard text only when it is a single web address. The clipboard
 * rows use an empty expected string for "nothing offered", and a separate test pins the clipboard
 * size limit in UTF-8 bytes, not UTF-16 units.
 */
#include <QTest>

#include "capture/ClipboardLink.h"
#include "capture/EmailShare.h"

class ShareAndClipboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void subject_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line feed") << "Part one\npart two" << "Part one part two";
        // Each line-break character becomes one space and runs are not merged, so "\r\n" gives two
        // spaces.
        QTest::newRow("CR LF makes two spaces") << "Part one\r\npart two" << "Part one  part two";
        QTest::newRow("spaces not collapsed") << "a   b" << "a   b";
        // U+2028, U+2029 and U+0085 count as line breaks too, each replaced by a single space.
        QTest::newRow("unicode separators") << QStringLiteral("a\u2028b\u2029c\u0085d") << "a b c d";
        // Breaks become spaces and the result is then trimmed, so a title made only of breaks
        // yields an empty subject.
        QTest::newRow("only line breaks") << "\n\r\n\n" << "";
        QTest::newRow("trimmed") << "\n Title \t" << "Title";
    }
    void subject()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(EmailShare::subject(title), expected);
    }

    void body()
    {
        // The line break in the title must show up as a space in the body, as it does in the
        // subject.
        SavedLink link(QStringLiteral("https://example.com/a?b=1"), QStringLiteral("Rainy\nday"),
                       QStringLiteral("Firefox"), QStringLiteral("Inbox"), 0);
        const QString linkPart = QStringLiteral("Rainy day\nhttps://example.com/a?b=1");
        // With the flag off the note is dropped whatever it says. With it on, the trimmed note and
        // a blank line come before the title and address. A note that is only whitespace is left
        // out entirely.
        QCOMPARE(EmailShare::body(link, QStringLiteral("ignored"), false), linkPart);
        QCOMPARE(EmailShare::body(link, QStringLiteral("  Read this  "), true),
                 QStringLiteral("Read this\n\n") + linkPart);
        QCOMPARE(EmailShare::body(link, QStringLiteral(" \n\t "), true), linkPart);
    }

    void clipboard_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: nothing offered
        QTest::newRow("plain") << "https://example.com/a" << "https://example.com/a";
        QTest::newRow("surrounding blanks") << "  https://example.com/a\n" << "https://example.com/a";
        // Whitespace left inside the trimmed text, even a no-break space, means the text is not
        // one address, so nothing is offered.
        QTest::newRow("two addresses") << "https://a.com https://b.com" << "";
        QTest::newRow("two lines") << "https://a.com\nhttps://b.com" << "";
        QTest::newRow("no-break space inside") << QStringLiteral("https://a.com/x\u00A0y") << "";
        QTest::newRow("sentence") << "See https://example.com" << "";
        // Schemes other than http and https are refused in these rows even when well formed, and
        // so is an address carrying a user name.
        QTest::newRow("mail") << "mailto:me@example.com" << "";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("ftp") << "ftp://example.com/f" << "";
        QTest::newRow("user name") << "http://me@example.com/" << "";
        QTest::newRow("not a URL") << "hello" << "";
    }
    void clipboard()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<WebAddress> url = ClipboardLink::parse(text);
        QCOMPARE(url ? url->text() : QString(), expected);
    }

    void clipboardSizeLimitCountsUtf8Bytes()
    {
        const QString prefix = QStringLiteral("https://example.com/");
        // exact is 8192 ASCII characters, so it is exactly 8192 UTF-8 bytes. The next line passes
        // with blanks around it, so trimming happens before the limit is measured; one more
        // character fails.
        const QString exact = prefix + QString(8192 - prefix.size(), u'a');
        QVERIFY(ClipboardLink::parse(QStringLiteral("  ") + exact + QStringLiteral("\n")));
        QVERIFY(!ClipboardLink::parse(exact + u'a'));
        // "é" takes two bytes: 8191 bytes of ASCII and one "é" are over the limit.
        QVERIFY(!ClipboardLink::parse(prefix + QString(8191 - prefix.size(), u'a') + QStringLiteral("\u00E9")));
        // 8190 ASCII bytes plus the two bytes of é make 8192, exactly at the limit, so this one is
        // accepted.
        QVERIFY(ClipboardLink::parse(prefix + QString(8190 - prefix.size(), u'a') + QStringLiteral("\u00E9")));
    }
};

QTEST_GUILESS_MAIN(ShareAndClipboardTest)
#include "tst_ShareAndClipboard.moc"
