// The "mailto:" address the desktop's mail program is handed: every subject and body comes back
// exactly as written, and nothing in them can add a parameter or a character a command line
// would split at.
#include "MailComposer.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <QtTest>

class TestMailComposer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mailtoCarriesSubjectAndBodyAsWritten_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("crlfBody"); // the body as the address carries it
        QTest::newRow("plain words") << "An article for you"
                                     << "Toast\nhttps://a.example/"
                                     << "Toast\r\nhttps://a.example/";
        QTest::newRow("delimiters of the address itself") << "Tom & Jerry = 100% ?#"
                                                          << "a&body=b&cc=someone@example.org#x"
                                                          << "a&body=b&cc=someone@example.org#x";
        QTest::newRow("quotes, spaces and shell characters")
            << "\"quoted\" 'single' $(rm -rf ~) `x` ; | >"
            << "line one\r\nline two\rline three"
            << "line one\r\nline two\r\nline three";
        QTest::newRow("letters beyond ASCII") << "Café ✓ 日本"
                                              << "Crème brûlée 🍮"
                                              << "Crème brûlée 🍮";
        QTest::newRow("an empty subject and body") << ""
                                                   << ""
                                                   << "";
    }

    void mailtoCarriesSubjectAndBodyAsWritten()
    {
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, crlfBody);
        const QUrl url = MailComposer::mailtoURL(subject, body);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(), QString()); // no recipient: the user picks one in the mail program

        const QUrlQuery query(url);
        QCOMPARE(query.queryItems().size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), subject);
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), crlfBody);

        // As handed over, the address holds only unreserved characters and percent escapes
        // besides its own "mailto:?subject=…&body=…".
        static const QRegularExpression safe(
            QStringLiteral("^mailto:\\?subject=[A-Za-z0-9._~%-]*&body=[A-Za-z0-9._~%-]*$"));
        const QString encoded = QString::fromLatin1(url.toEncoded());
        QVERIFY2(safe.match(encoded).hasMatch(), qPrintable(encoded));
    }

    void lineBreaksOfTheBodyAreCrLf()
    {
        const QByteArray encoded =
            MailComposer::mailtoURL(QStringLiteral("S"), QStringLiteral("a\nb")).toEncoded();
        QVERIFY2(encoded.endsWith("&body=a%0D%0Ab"), encoded.constData());
    }
};

QTEST_MAIN(TestMailComposer)
#include "tst_MailComposer.moc"
