/*
 * Checks LoopbackHttpServer by sending it real requests from a QNetworkAccessManager. Routes map a
 * path to a canned Response, while every request is recorded with its method, target, headers and
 * body. A path without a route is answered with 404. A Response marked held stays unanswered until
 * release(). Each test listens first, then routes, then sends, and runs the event loop while it
 * waits for the replies.
 */
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include "LoopbackHttpServer.h"

// The loopback server is what every network test stands on, so it is checked on its own.
class LoopbackHttpServerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsRequestsAndAnswersRoutes()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        server.route("/hello", LoopbackHttpServer::Response::text("hi there"));

        QNetworkAccessManager manager;
        // The route is "/hello", but the recorded target keeps the query string.
        QNetworkRequest request(server.url(QStringLiteral("/hello?x=1")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply = manager.post(request, QByteArray("{\"a\":1}"));
        QSignalSpy finished(reply, &QNetworkReply::finished);
        // The wait runs the event loop, so the server can accept and answer within the 30 seconds.
        QVERIFY(finished.wait(30000));
        QCOMPARE(reply->readAll(), QByteArray("hi there"));
        QCOMPARE(server.requests().size(), 1);
        const auto& seen = server.requests().first();
        QCOMPARE(seen.method, QByteArray("POST"));
        QCOMPARE(seen.target, QByteArray("/hello?x=1"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(seen.body, QByteArray("{\"a\":1}"));
        reply->deleteLater();
    }

    void unknownPathIs404AndRedirectIsSent()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/moved", LoopbackHttpServer::Response::redirect("/elsewhere"));
        QNetworkAccessManager manager;
        // With manual redirects the reply shows the 302 itself instead of following it.
        manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* missing = manager.get(QNetworkRequest(server.url(QStringLiteral("/nope"))));
        QNetworkReply* moved = manager.get(QNetworkRequest(server.url(QStringLiteral("/moved"))));
        QTRY_VERIFY(missing->isFinished() && moved->isFinished());
        QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(moved->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(moved->rawHeader("Location"), QByteArray("/elsewhere"));
        missing->deleteLater();
        moved->deleteLater();
    }

    // A held answer waits for release(), however long the test takes; answers not held go on
    // meanwhile.
    void heldAnswersWaitForRelease()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        LoopbackHttpServer::Response held = LoopbackHttpServer::Response::text("at last");
        held.held = true;
        server.route("/held", held);
        server.route("/now", LoopbackHttpServer::Response::text("now"));
        QNetworkAccessManager manager;
        QNetworkReply* waiting = manager.get(QNetworkRequest(server.url(QStringLiteral("/held"))));
        // Waiting until the server has seen the request makes heldCount reliable; before that it
        // could still be 0.
        QVERIFY(server.waitForRequests(1, 30000));
        QCOMPARE(server.heldCount(), 1);
        QNetworkReply* other = manager.get(QNetworkRequest(server.url(QStringLiteral("/now"))));
        // A held answer does not stop the server from answering other routes.
        QTRY_VERIFY_WITH_TIMEOUT(other->isFinished(), 30000);
        QCOMPARE(other->readAll(), QByteArray("now"));
        QVERIFY(!waiting->isFinished());

        // release() returns how many answers it let go: 1 here, and 0 once nothing is held.
        QCOMPARE(server.release(), 1);
        QCOMPARE(server.heldCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(waiting->isFinished(), 30000);
        QCOMPARE(waiting->readAll(), QByteArray("at last"));
        QCOMPARE(server.release(), 0);
        waiting->deleteLater();
        other->deleteLater();
    }
};

QTEST_GUILESS_MAIN(LoopbackHttpServerTest)
#include "tst_LoopbackHttpServer.moc"
