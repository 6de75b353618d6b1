/*
 * Tests the usage upload against a loopback HTTP server: which service addresses are allowed, how
 * endpoints are built from a base address, and how UsageAnalytics batches counts. Recording does
 * nothing until configure(true) starts a session and a timer. Each flush sends the counts gathered
 * since the last batch as one POST with a fresh batch ID. Only one upload runs at a time and none
 * is retried. Switching off cancels the upload in flight and drops any unsent counts.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "LoopbackHttpServer.h"
#include "analytics/UsageAnalytics.h"
#include "analytics/UsageService.h"

namespace {
QJsonObject bodyOf(const LoopbackHttpServer::Request& request)
{
    // A body that is not a JSON object gives an empty object, so the comparisons on it fail
    // instead of crashing.
    return QJsonDocument::fromJson(request.body).object();
}

// An answer the service keeps back until the test releases it (LoopbackHttpServer::release),
// so that an upload stays in flight for as long as the test looks at it.
LoopbackHttpServer::Response heldAnswer()
{
    LoopbackHttpServer::Response response = LoopbackHttpServer::Response::text("ok");
    response.held = true;
    return response;
}
} // namespace

// The upload against a real HTTP server on the loopback interface.
class UsageAnalyticsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://usage.example/api/usage" << true;
        // Plain HTTP is allowed only to loopback hosts, whether given as an address or as
        // localhost. A private network address is refused, and so is any address with user info,
        // even over HTTPS.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/api/usage" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080/api/usage" << true;
        QTest::newRow("http localhost") << "http://localhost/api/usage" << true;
        QTest::newRow("http elsewhere") << "http://usage.example/api/usage" << false;
        QTest::newRow("http private address") << "http://192.168.1.2/api/usage" << false;
        QTest::newRow("ftp") << "ftp://usage.example/api/usage" << false;
        QTest::newRow("user info") << "https://me:pw@usage.example/api/usage" << false;
    }

    void addresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(UsageService::isAllowed(QUrl(url)), allowed);
    }

    void endpoints()
    {
        // The endpoint path is appended to the base address's path, with a slash added where
        // needed, and the base's query is dropped.
        QCOMPARE(UsageService::endpoint(QUrl("https://u.example"), "api/usage").toString(), QStringLiteral("https://u.example/api/usage"));
        QCOMPARE(UsageService::endpoint(QUrl("https://u.example/svc"), "api/usage").toString(), QStringLiteral("https://u.example/svc/api/usage"));
        QCOMPARE(UsageService::endpoint(QUrl("https://u.example/svc/?x=1"), "api/usage/report").toString(),
                 QStringLiteral("https://u.example/svc/api/usage/report"));
        // The environment variable overrides the base address. With it unset, the default applies,
        // and the default uses HTTPS.
        qputenv("TUCKERY_USAGE_SERVICE_URL", "https://elsewhere.example/base/");
        QCOMPARE(UsageService::baseAddress(), QUrl("https://elsewhere.example/base/"));
        qunsetenv("TUCKERY_USAGE_SERVICE_URL");
        QCOMPARE(UsageService::baseAddress(), QUrl(UsageService::defaultBaseAddress()));
        QCOMPARE(UsageService::baseAddress().scheme(), QStringLiteral("https"));
    }

    void offSendsNothing()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // Without configure(true), analytics stays off: recording and flushing start no session,
        // no timer and no request.
        UsageAnalytics analytics(server.url("/"));
        analytics.record(UsageEvent::appOpened);
        analytics.flush();
        QVERIFY(!analytics.hasSession());
        QVERIFY(!analytics.isTimerRunning());
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());
    }

    void uploadsOneBatch()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/api/usage", LoopbackHttpServer::Response::text("ignored"));
        UsageAnalytics analytics(server.url("/"));
        analytics.configure(true);
        QVERIFY(analytics.isTimerRunning());
        // Once a session starts, the timer runs every 60000 ms by default.
        QCOMPARE(analytics.timerInterval(), 60000);
        QCOMPARE(analytics.endpoint(), server.url("/api/usage"));

        analytics.record(UsageEvent::appOpened);
        analytics.record(UsageEvent::linksSaved, 3);
        // The spy is created before flush so that it catches the end of this upload.
        QSignalSpy ended(&analytics, &UsageAnalytics::uploadEnded);
        analytics.flush();
        QVERIFY(analytics.isUploading());
        QVERIFY(ended.wait(30000));
        QVERIFY(!analytics.isUploading());

        QCOMPARE(server.requests().size(), 1);
        const LoopbackHttpServer::Request request = server.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path(), QByteArray("/api/usage"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Tuckery"));
        QVERIFY(request.header("Cookie").isEmpty());
        const QJsonObject body = bodyOf(request);
        // The body holds only the batch ID and the counts. The 36-character ID has the length of a
        // textual UUID: 32 hex digits and four hyphens.
        QCOMPARE(body.keys(), QStringList({"batchID", "counts"}));
        QCOMPARE(body.value("batchID").toString().size(), 36);
        // Counts are keyed by event name: one appOpened, and linksSaved recorded once with 3.
        QCOMPARE(body.value("counts").toObject(), QJsonObject({{"app_opened", 1}, {"links_saved", 3}}));

        // Nothing counted since: no request.
        analytics.flush();
        QVERIFY(!analytics.isUploading());
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
    }

    // The service reads the batch and then drops the connection without answering: the batch
    // may have counted, so it is not sent again.
    void aBatchIsSentAtMostOnce()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        LoopbackHttpServer::Response dropped;
        dropped.dropConnection = true;
        server.route("/api/usage", dropped);
        UsageAnalytics analytics(server.url("/"));
        analytics.configure(true);
        QSignalSpy ended(&analytics, &UsageAnalytics::uploadEnded);

        analytics.record(UsageEvent::linksSaved, 2);
        analytics.flush();
        QVERIFY(ended.wait(30000));
        QVERIFY(!analytics.isUploading());
        // requestsFor counts only requests to the upload path, so a single request shows the
        // dropped batch was not sent again.
        QCOMPARE(server.requestsFor("/api/usage").size(), 1);
        QCOMPARE(bodyOf(server.requests().first()).value("counts").toObject(),
                 QJsonObject({{"links_saved", 2}}));

        // The next batch goes out on its own, once.
        analytics.record(UsageEvent::appOpened);
        analytics.flush();
        QVERIFY(ended.wait(30000));
        QCOMPARE(server.requestsFor("/api/usage").size(), 2);
        QCOMPARE(bodyOf(server.requests().at(1)).value("counts").toObject(),
                 QJsonObject({{"app_opened", 1}}));
    }

    void oneUploadAtATime()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/api/usage", heldAnswer());
        UsageAnalytics analytics(server.url("/"));
        analytics.configure(true);
        QSignalSpy ended(&analytics, &UsageAnalytics::uploadEnded);

        analytics.record(UsageEvent::linkOpened);
        analytics.flush();
        // The first upload stays held, so the second flush finds an upload in flight and sends
        // nothing; its counts wait.
        QVERIFY(server.waitForRequests(1, 30000));
        analytics.record(UsageEvent::linkOpened);
        analytics.record(UsageEvent::linkCopied, 2);
        analytics.flush(); // still waiting: the counts stay for the next tick
        QVERIFY(analytics.isUploading());
        QCOMPARE(server.release(), 1);
        QVERIFY(ended.wait(30000));
        // Only the held upload ends, because the second flush started no upload of its own.
        QCOMPARE(ended.size(), 1);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!analytics.isUploading());
        analytics.flush();
        QVERIFY(server.waitForRequests(2, 30000));
        QCOMPARE(server.release(), 1);
        QVERIFY(ended.wait(30000));
        QCOMPARE(server.requests().size(), 2);
        // The counts recorded during the first upload travel in the second batch, under a new
        // batch ID.
        QCOMPARE(bodyOf(server.requests().at(1)).value("counts").toObject(),
                 QJsonObject({{"link_opened", 1}, {"link_copied", 2}}));
        QVERIFY(bodyOf(server.requests().at(0)).value("batchID") != bodyOf(server.requests().at(1)).value("batchID"));
    }

    void switchingOffCancelsAndForgets()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/api/usage", heldAnswer());
        UsageAnalytics analytics(server.url("/"));
        analytics.configure(true);
        analytics.record(UsageEvent::noteSaved);
        analytics.flush();
        QVERIFY(server.waitForRequests(1, 30000));
        analytics.record(UsageEvent::tagsSaved);
        // Switching off while an upload is held cancels it and drops the tagsSaved count recorded
        // after that upload was sent.
        analytics.configure(false);
        QVERIFY(!analytics.isUploading());
        QVERIFY(!analytics.hasSession());
        QVERIFY(!analytics.isTimerRunning());

        // On again: a new session; nothing of before is sent again.
        analytics.configure(true);
        QVERIFY(analytics.hasSession());
        // The new session starts with no counts, so this flush sends nothing.
        analytics.flush();
        QVERIFY(!analytics.isUploading());

        // A new upload is not disturbed by the end of the cancelled one: the cancelled upload's
        // connection closes and its answer comes, while the new one's is kept back.
        analytics.record(UsageEvent::linksArchived, 4);
        analytics.flush();
        QVERIFY(analytics.isUploading());
        QVERIFY(server.waitForRequests(2, 30000));
        // One open connection means the cancelled upload's connection has closed and only the new
        // one remains; both answers are still held until released.
        QTRY_COMPARE_WITH_TIMEOUT(server.openConnections(), 1, 30000);
        QCOMPARE(server.heldCount(), 2);
        QVERIFY(analytics.isUploading());
        QSignalSpy ended(&analytics, &UsageAnalytics::uploadEnded);
        QCOMPARE(server.release(), 2);
        // Releasing both held answers ends the new upload, and the last request carries only the
        // new count.
        QVERIFY(ended.wait(30000));
        QVERIFY(!analytics.isUploading());
        const auto bodies = server.requests();
        QCOMPARE(bodyOf(bodies.last()).value("counts").toObject(), QJsonObject({{"links_archived", 4}}));
        for (const auto& request : bodies)
            QVERIFY(!bodyOf(request).value("counts").toObject().contains("tags_saved"));
    }

    void redirectsAndCookiesAreRefused()
    {
        LoopbackHttpServer service, elsewhere;
        QVERIFY(service.listen(QHostAddress::LocalHost));
        QVERIFY(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        LoopbackHttpServer::Response redirect = LoopbackHttpServer::Response::redirect(elsewhere.url("/api/usage").toEncoded(), 302);
        // The redirect also sets a cookie, so the second upload shows that cookies are neither
        // stored nor sent back.
        redirect.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")));
        service.route("/api/usage", redirect);
        UsageAnalytics analytics(service.url("/"));
        analytics.configure(true);
        QSignalSpy ended(&analytics, &UsageAnalytics::uploadEnded);

        analytics.record(UsageEvent::clipboardSaved);
        analytics.flush();
        QVERIFY(ended.wait(30000));
        analytics.record(UsageEvent::clipboardSaved);
        analytics.flush();
        QVERIFY(ended.wait(30000));
        // The extra wait gives a late redirected request time to reach the other server.
        QTest::qWait(200);
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(service.requests().size(), 2);
        QVERIFY(service.requests().at(1).header("Cookie").isEmpty());
    }

    void theTimerSends()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/api/usage", LoopbackHttpServer::Response::text("ok"));
        // A 100 ms interval lets the timer send the recorded count without any call to flush.
        UsageAnalytics analytics(server.url("/"), 100);
        analytics.configure(true);
        analytics.record(UsageEvent::appOpened);
        QVERIFY(server.waitForRequests(1, 30000));
        QCOMPARE(bodyOf(server.requests().first()).value("counts").toObject(), QJsonObject({{"app_opened", 1}}));
    }

    void plainHttpElsewhereIsNeverUsed()
    {
        UsageAnalytics analytics(QUrl("http://usage.invalid/"));
        analytics.configure(true);
        analytics.record(UsageEvent::appOpened);
        analytics.flush();
        // A plain-HTTP address that is not loopback is refused, so flush starts no upload.
        QVERIFY(!analytics.isUploading());
    }
};

QTEST_GUILESS_MAIN(UsageAnalyticsTest)
#include "tst_UsageAnalytics.moc"
