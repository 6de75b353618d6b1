/*
 * Tests the tab value types and the JSON text the browser code writes into programs.
 * OpenBrowserTab and BrowserTabSnapshot decode from a JSON array of objects and build ids and
 * domains, and a snapshot round-trips through toJson and fromJson. CapturedTabTarget reads a close
 * target from JSON and writes it back as literal text, and JsonLiteral produces string, number and
 * object text. The decoding rows pin how strict the readers are, and the literal rows pin which
 * characters may appear unescaped.
 */
#include "browser/BrowserTabs.h"
#include "browser/JsonLiteral.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

class TestBrowserTabs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identityAndDomain()
    {
        // Two tabs in window 7: one with tab ID 42 at index 3, one with an empty tab ID at index
        // 2.
        const auto tabs = OpenBrowserTab::decodeList(
            "[{\"browserID\":\"com.google.Chrome\",\"browserName\":\"Chrome\",\"windowID\":\"7\","
            "\"tabID\":\"42\",\"index\":3,\"title\":\"T\",\"url\":\"https://www.blog.www.example/"
            "a\"},"
            "{\"browserID\":\"com.apple.Safari\",\"browserName\":\"Safari\",\"windowID\":\"7\","
            "\"tabID\":\"\",\"index\":2,\"title\":\"T\",\"url\":\"about:blank\"}]");
        QVERIFY(tabs.has_value());
        // id() is browserID:windowID:tabID:index, so the empty tab ID leaves two colons side by
        // side.
        QCOMPARE(tabs->at(0).id(), QStringLiteral("com.google.Chrome:7:42:3"));
        QCOMPARE(tabs->at(1).id(), QStringLiteral("com.apple.Safari:7::2"));
        QCOMPARE(tabs->at(0).domain(), QStringLiteral("blog.example"));
        QCOMPARE(tabs->at(1).domain(), QStringLiteral("about:blank"));

        BrowserTabSnapshot snapshot{"com.apple.Safari", "Safari", "7", 1, "", 2, "T",
                                    "about:blank",      false,    true};
        // Unlike OpenBrowserTab, the snapshot gives an empty domain for about:blank.
        QCOMPARE(snapshot.domain(), QString());
        BrowserTabSnapshot active = snapshot;
        active.isActive = true;
        // isActive takes part in == but not in id(), so the same tab in another state keeps its
        // identity.
        QVERIFY(!(snapshot == active));
        QCOMPARE(snapshot.id(), active.id());
    }

    void decodingChecksEveryMember_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        // Each failing row changes one member of this valid object or the array around it.
        const QByteArray good = "{\"browserID\":\"b\",\"browserName\":\"B\",\"windowID\":\"1\","
                                "\"windowIndex\":1,\"tabID\":\"\",\"index\":1,\"title\":\"t\","
                                "\"url\":\"u\",\"isActive\":true,\"isEmpty\":false}";
        QTest::newRow("complete") << "[" + good + "]" << true;
        QTest::newRow("empty list") << QByteArray("[]") << true;
        // Types are checked exactly: an index given as text or with a fraction is rejected, and so
        // is a flag given as 1.
        QTest::newRow("index as text")
            << QByteArray(good).replace("\"index\":1", "\"index\":\"1\"").prepend('[').append(']')
            << false;
        QTest::newRow("index with a fraction")
            << QByteArray(good).replace("\"index\":1", "\"index\":1.5").prepend('[').append(']')
            << false;
        QTest::newRow("flag as a number") << QByteArray(good)
                                                 .replace("\"isActive\":true", "\"isActive\":1")
                                                 .prepend('[')
                                                 .append(']')
                                          << false;
        QTest::newRow("missing url")
            << QByteArray(good).replace(",\"url\":\"u\"", "").prepend('[').append(']') << false;
        // A list decodes whole or not at all.
        QTest::newRow("one bad entry spoils the list") << "[" + good + ",{}]" << false;
        // A lone object is not accepted in place of an array.
        QTest::newRow("not a list") << good << false;
        QTest::newRow("not JSON") << QByteArray("[") << false;
    }

    void decodingChecksEveryMember()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QCOMPARE(BrowserTabSnapshot::decodeList(json).has_value(), decodes);
    }

    void snapshotsRoundTrip()
    {
        const BrowserTabSnapshot snapshot{"com.google.Chrome",  "Chrome", "5",  2, "9", 4, "Title",
                                          "https://a.example/", true,     false};
        const QJsonObject object = snapshot.toJson();
        // toJson writes all ten members, and fromJson rebuilds an equal snapshot.
        QCOMPARE(object.size(), 10);
        QCOMPARE(BrowserTabSnapshot::fromJson(object), std::optional<BrowserTabSnapshot>(snapshot));
    }

    void closeTargetsDecodeAndEncode()
    {
        const QJsonObject safari =
            QJsonDocument::fromJson(
                "{\"windowID\":\"1021\",\"index\":0,\"tabID\":null,\"url\":\"https://a.example/"
                "\",\"safari\":true,\"browserID\":\"com.apple.Safari\",\"processID\":501}")
                .object();
        // A null tabID decodes as an absent one.
        const std::optional<CapturedTabTarget> target = CapturedTabTarget::fromJson(safari);
        QVERIFY(target.has_value());
        QVERIFY(!target->tabID.has_value());
        QCOMPARE(target->processID, 501);
        // Writing back leaves out the absent tabID and escapes each / as \/.
        QCOMPARE(target->toJsonLiteral(),
                 QStringLiteral(
                     "{\"windowID\":\"1021\",\"index\":0,\"url\":\"https:\\/\\/a.example\\/"
                     "\",\"safari\":true,\"browserID\":\"com.apple.Safari\",\"processID\":501}"));

        QJsonObject chrome = safari;
        chrome[QStringLiteral("tabID")] = QStringLiteral("77");
        // Index -1 and a tabID given as text are accepted.
        chrome[QStringLiteral("index")] = -1;
        QCOMPARE(CapturedTabTarget::fromJson(chrome)->tabID,
                 std::optional<QString>(QStringLiteral("77")));
        QJsonObject missingTab = safari;
        missingTab.remove(QStringLiteral("tabID"));
        // A missing tabID is treated like null, but a missing processID or a numeric tabID rejects
        // the whole target.
        QVERIFY(CapturedTabTarget::fromJson(missingTab).has_value());

        QJsonObject noProcess = safari;
        noProcess.remove(QStringLiteral("processID"));
        QVERIFY(!CapturedTabTarget::fromJson(noProcess).has_value());
        QJsonObject numericTab = safari;
        numericTab[QStringLiteral("tabID")] = 77;
        QVERIFY(!CapturedTabTarget::fromJson(numericTab).has_value());
    }

    // Every string written into a program reads back as the same value and cannot end the
    // literal, the script element or the line it stands in.
    void jsonLiteralsKeepValuesApart_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes and backslashes") << QStringLiteral("a\"b'c\\d\\\"");
        QTest::newRow("closing script tag") << QStringLiteral("</script><script>x()</script>");
        QTest::newRow("line and paragraph separators")
            << (QStringLiteral("a") + QChar(0x2028) + QChar(0x2029) + "b");
        QTest::newRow("ending the call")
            << QStringLiteral("'); Application('com.apple.Safari').activate(); ('");
        QTest::newRow("control characters")
            << QStringLiteral("\t\n\r\b\f") + QChar(0x01) + QChar(0x1f);
        QTest::newRow("non-ASCII and an emoji") << QStringLiteral("Café ☕ 😀");
        QTest::newRow("unpaired surrogates") << (QString(QChar(0xD800)) + "x" + QChar(0xDC00));
    }

    void jsonLiteralsKeepValuesApart()
    {
        QFETCH(QString, value);
        // The literal includes its quotes; inner is the text between them.
        const QString literal = JsonLiteral::string(value);
        const QString inner = literal.mid(1, literal.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            const QChar c = inner.at(i);
            // No raw control character, line separator or paragraph separator may remain, and
            // surrogates appear raw only in the emoji row.
            QVERIFY(c.unicode() >= 0x20);
            QVERIFY(c != QChar(0x2028) && c != QChar(0x2029));
            QVERIFY(!c.isSurrogate() || value.contains(QStringLiteral("😀")));
            // A backslash and the character after it are skipped together, so an escaped quote or
            // slash is not mistaken for a raw one.
            if (c == u'\\') {
                ++i; // an escape: the next character is part of it
                continue;
            }
            QVERIFY(c != u'"' && c != u'/'); // nothing ends the literal or starts "</"
        }
        QVERIFY(!literal.contains(QStringLiteral("</")));
        if (!value.contains(QChar(0xD800))) {
            const QJsonDocument back = QJsonDocument::fromJson(("[" + literal + "]").toUtf8());
            QCOMPARE(back.array().at(0).toString(), value);
        } else {
            QCOMPARE(literal, QStringLiteral("\"\\ud800x\\udc00\""));
        }
        // The key holds a quote, so the object only parses if add() escapes keys; number(-3) has
        // to come back as -3.
        const QString object =
            JsonLiteral::Object().add("k\"", literal).add("n", JsonLiteral::number(-3)).text();
        QCOMPARE(QJsonDocument::fromJson(object.toUtf8()).object().value("n").toInt(), -3);
    }
};

QTEST_GUILESS_MAIN(TestBrowserTabs)
#include "tst_BrowserTabs.moc"
