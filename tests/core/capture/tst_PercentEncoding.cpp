/*
 * Checks PercentEncoding::decoded against a table. Each row gives the input text, whether decoding
 * must succeed, and the string expected on success. Rows cover escapes in either letter case and
 * multi-byte UTF-8 sequences. They also cover escapes beside characters that are already
 * non-ASCII, and malformed input: a cut-off escape, non-hex digits, and byte sequences that are
 * not valid UTF-8.
 */
#include <QTest>

#include "capture/PercentEncoding.h"

class PercentEncodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decoded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no escapes") << "plain-text" << true << "plain-text";
        QTest::newRow("space") << "my%20post" << true << "my post";
        QTest::newRow("lower-case hex") << "a%2fb" << true << "a/b";
        QTest::newRow("two-byte UTF-8") << "caf%C3%A9" << true << QStringLiteral("café");
        QTest::newRow("four-byte UTF-8") << "%F0%9F%98%80" << true << QStringLiteral("😀");
        QTest::newRow("escapes beside non-ASCII") << QStringLiteral("é%20ü") << true << QStringLiteral("é ü");
        // "%25" decodes to a percent sign, and the result "100%" is not decoded a second time.
        QTest::newRow("escaped percent") << "100%25" << true << "100%";
        QTest::newRow("empty") << "" << true << "";
        // Failure rows carry an empty expected string only to fill the column; it is never
        // compared.
        QTest::newRow("lone percent") << "100%" << false << "";
        QTest::newRow("one digit at the end") << "a%2" << false << "";
        QTest::newRow("not hexadecimal") << "a%zzb" << false << "";
        QTest::newRow("invalid UTF-8 byte") << "%FF" << false << "";
        QTest::newRow("truncated sequence") << "caf%C3" << false << "";
        QTest::newRow("overlong encoding") << "%C0%AF" << false << "";
    }
    void decoded()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        const std::optional<QString> result = PercentEncoding::decoded(text);
        QCOMPARE(result.has_value(), ok);
        // The expected text is checked only on success; on failure the optional is empty and must
        // not be dereferenced.
        if (ok)
            QCOMPARE(*result, expected);
    }
};

QTEST_GUILESS_MAIN(PercentEncodingTest)
#include "tst_PercentEncoding.moc"
