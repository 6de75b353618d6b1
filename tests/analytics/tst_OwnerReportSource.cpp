/*
 * Tests the owner usage report source against a loopback HTTP server. It covers who counts as the
 * owner, how a report is parsed, and how each failure status and body maps to an error kind and
 * message. It checks that the bearer credential is never sent without a credential, over plain
 * HTTP, or along a redirect. It also checks that answers to a destroyed receiver are dropped, and
 * that the credential is read from the environment and then removed from it.
 */
#include <QSignalSpy>
#include <QTest>

#include "LoopbackHttpServer.h"
#include "analytics/OwnerReportSource.h"

using Outcome = Result<UsageReport, UsageReportError>;
Q_DECLARE_METATYPE(UsageReportError::Kind)

namespace {
// The two identities differ only in letter case, so a default configuration counts as the owner.
// Passing nothing as the credential models a signed-out user.
OwnerReportSource::Configuration configuration(const QUrl& base, std::optional<QString> credential = QStringLiteral("owner-token"))
{
    OwnerReportSource::Configuration c;
    c.currentIdentity = QStringLiteral("Owner@Example.com");
    c.ownerIdentity = QStringLiteral("owner@example.com");
    c.credential = std::move(credential);
    c.baseAddress = base;
    return c;
}

// Loads the report and waits for the one answer.
std::optional<Outcome> load(OwnerReportSource& source, int* calls = nullptr)
{
    std::optional<Outcome> outcome;
    int count = 0;
    QObject context;
    // The context object is the receiver. The callback counts its calls so that a test can tell a
    // single answer from a repeated one.
    source.loadUsageReport(&context, [&](const Outcome& o) { outcome = o; ++count; });
    if (!QTest::qWaitFor([&] { return outcome.has_value(); }, 30000))
        return std::nullopt;
    // The short extra wait gives a second, unwanted callback time to arrive before the count is
    // read.
    QTest::qWait(50);
    if (calls)
        *calls = count;
    return outcome;
}
} // namespace

// The owner report against a real HTTP server on the loopback interface.
class OwnerReportSourceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ownerIdentity()
    {
        OwnerReportSource source(configuration(QUrl("https://u.example/")));
        QVERIFY(source.isUsageOwner()); // letter case aside
        QSignalSpy changed(&source, &OwnerReportSource::changed);
        // Two identity changes give two changed signals: first to another identity, then to none.
        source.setCurrentIdentity(QStringLiteral("someone@example.com"));
        QVERIFY(!source.isUsageOwner());
        source.setCurrentIdentity(std::nullopt);
        QVERIFY(!source.isUsageOwner());
        QCOMPARE(changed.count(), 2);

        auto noOwner = configuration(QUrl("https://u.example/"));
        // With the owner identity empty and the current identity an empty string, no one is the
        // owner; two empty values do not match.
        noOwner.ownerIdentity.clear();
        noOwner.currentIdentity = QString();
        QVERIFY(!OwnerReportSource(noOwner).isUsageOwner());
    }

    void readsTheReport()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/svc/api/usage/report",
                     LoopbackHttpServer::Response::text(R"({"days":30,"rows":[{"day":"2026-12-13","event":"links_saved","count":4},)"
                                                        R"({"day":"2026-12-14","event":"links_saved","count":3000000000},)"
                                                        R"({"day":"2026-12-13","event":"new_event","count":2}]})",
                                                        "application/json"));
        // The base address carries the path /svc, so the request lands at /svc/api/usage/report.
        OwnerReportSource source(configuration(server.url("/svc")));
        int calls = 0;
        const std::optional<Outcome> outcome = load(source, &calls);
        QVERIFY(outcome);
        QCOMPARE(calls, 1);
        QVERIFY(outcome->ok());
        QCOMPARE(outcome->value().days, 30);
        // Counts beyond the range of a 32-bit integer are read as they are.
        QCOMPARE(outcome->value().total(UsageEvent::linksSaved), Q_INT64_C(3000000004));
        // All three rows are kept, including the unknown event, while the linksSaved total above
        // sums only its two rows: 4 + 3000000000.
        QCOMPARE(outcome->value().rows.size(), 3);

        QCOMPARE(server.requests().size(), 1);
        const auto request = server.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, QByteArray("/svc/api/usage/report"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer owner-token"));
        // The credential travels only in the Authorization header, and no cookie is sent.
        QVERIFY(request.header("Cookie").isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<UsageReportError::Kind>("kind");
        QTest::addColumn<QString>("message");
        // The service's error text is passed on as written, markup included, up to 400 characters.
        // At 401 characters, or when the text is missing, is not a string, or the body is not
        // JSON, the generic unavailable message replaces it. A 401 status means not signed in
        // whatever its text.
        const QString unavailable = OwnerReportSource::unavailableMessage();
        QTest::newRow("401 with error text") << 401 << QByteArray(R"({"error":"Token expired"})")
                                             << UsageReportError::Kind::notSignedIn << OwnerReportSource::notSignedInMessage();
        QTest::newRow("500 short error") << 500 << QByteArray(R"({"error":"Database <b>down</b>"})")
                                         << UsageReportError::Kind::serviceMessage << "Database <b>down</b>";
        QTest::newRow("500 error of 400") << 500 << ("{\"error\":\"" + QByteArray(400, 'x') + "\"}")
                                          << UsageReportError::Kind::serviceMessage << QString(400, QLatin1Char('x'));
        QTest::newRow("500 error of 401") << 500 << ("{\"error\":\"" + QByteArray(401, 'x') + "\"}")
                                          << UsageReportError::Kind::serviceMessage << unavailable;
        QTest::newRow("500 empty body") << 500 << QByteArray() << UsageReportError::Kind::serviceMessage << unavailable;
        QTest::newRow("503 not json") << 503 << QByteArray("<html>busy</html>") << UsageReportError::Kind::serviceMessage << unavailable;
        QTest::newRow("404 error not text") << 404 << QByteArray(R"({"error":7})") << UsageReportError::Kind::serviceMessage << unavailable;
        // A 200 answer that does not parse into a report, such as a row without a count or a body
        // that is not JSON, counts as an unverifiable answer rather than a service message.
        QTest::newRow("200 rows without count") << 200 << QByteArray(R"({"days":30,"rows":[{"day":"d","event":"app_opened"}]})")
                                                << UsageReportError::Kind::unverifiableAnswer << OwnerReportSource::unverifiableAnswerMessage();
        QTest::newRow("200 not json") << 200 << QByteArray("ok") << UsageReportError::Kind::unverifiableAnswer
                                      << OwnerReportSource::unverifiableAnswerMessage();
    }

    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(UsageReportError::Kind, kind);
        QFETCH(QString, message);
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        server.route("/api/usage/report", LoopbackHttpServer::Response::text(body, "application/json", status));
        OwnerReportSource source(configuration(server.url("/")));
        const std::optional<Outcome> outcome = load(source);
        QVERIFY(outcome);
        QVERIFY(!outcome->ok());
        QCOMPARE(outcome->error().kind, kind);
        QCOMPARE(outcome->error().message, message);
    }

    void noCredentialSendsNothing()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        // With no credential, the source answers notSignedIn without making any request.
        OwnerReportSource source(configuration(server.url("/"), std::nullopt));
        const std::optional<Outcome> outcome = load(source);
        QVERIFY(outcome);
        QCOMPARE(outcome->error().kind, UsageReportError::Kind::notSignedIn);
        QVERIFY(server.requests().isEmpty());
    }

    void credentialNeverFollowsARedirectOrTravelsInTheClear()
    {
        LoopbackHttpServer service, elsewhere;
        // The two servers listen on different loopback addresses, so the redirect leads to another
        // host.
        QVERIFY(service.listen(QHostAddress::LocalHost));
        QVERIFY(elsewhere.listen(QHostAddress(QStringLiteral("127.0.0.2"))));
        elsewhere.route("/api/usage/report", LoopbackHttpServer::Response::text(R"({"days":1,"rows":[]})"));
        service.route("/api/usage/report", LoopbackHttpServer::Response::redirect(elsewhere.url("/api/usage/report").toEncoded(), 307));
        OwnerReportSource source(configuration(service.url("/")));
        const std::optional<Outcome> outcome = load(source);
        QVERIFY(outcome);
        QVERIFY(!outcome->ok());
        // The 307 redirect is not followed: the answer is the unavailable failure. The wait gives
        // a late request time to reach the other host before checking that none arrived.
        QCOMPARE(outcome->error().message, OwnerReportSource::unavailableMessage());
        QTest::qWait(100);
        QVERIFY(elsewhere.requests().isEmpty());

        // A plain-HTTP address whose host is not a loopback address ends in a transport error.
        OwnerReportSource plain(configuration(QUrl("http://usage.invalid/")));
        const std::optional<Outcome> refused = load(plain);
        QVERIFY(refused);
        QCOMPARE(refused->error().kind, UsageReportError::Kind::transport);
    }

    void transportFailure()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        LoopbackHttpServer::Response drop;
        drop.dropConnection = true;
        // Closing the connection without answering gives a transport error. Its message names the
        // cause but never contains the credential.
        server.route("/api/usage/report", drop);
        OwnerReportSource source(configuration(server.url("/")));
        const std::optional<Outcome> outcome = load(source);
        QVERIFY(outcome);
        QCOMPARE(outcome->error().kind, UsageReportError::Kind::transport);
        QVERIFY(outcome->error().message.startsWith(QStringLiteral("The usage service couldn’t be reached: ")));
        QVERIFY(!outcome->error().message.contains(QStringLiteral("owner-token")));
    }

    void goneReceiverGetsNothing()
    {
        LoopbackHttpServer server;
        QVERIFY(server.listen());
        LoopbackHttpServer::Response slow = LoopbackHttpServer::Response::text(R"({"days":1,"rows":[]})");
        slow.delayMs = 200;
        server.route("/api/usage/report", slow);
        OwnerReportSource source(configuration(server.url("/")));
        int calls = 0;
        // The receiver is heap-allocated so that it can be deleted while the answer, delayed by
        // 200 ms, is still on its way. The 500 ms wait then gives that answer time to arrive, and
        // the callback must still not run.
        auto* context = new QObject;
        source.loadUsageReport(context, [&](const Outcome&) { ++calls; });
        QVERIFY(server.waitForRequests(1));
        delete context;
        QTest::qWait(500);
        QCOMPARE(calls, 0);
    }

    void credentialComesFromTheEnvironmentOnly()
    {
        qputenv("TUCKERY_USAGE_IDENTITY", "me@example.com");
        qputenv("TUCKERY_USAGE_OWNER", "ME@example.com");
        qputenv("TUCKERY_USAGE_OWNER_TOKEN", "secret-token");
        const OwnerReportSource::Configuration c = OwnerReportSource::Configuration::fromEnvironment();
        QCOMPARE(c.credential, QStringLiteral("secret-token"));
        // The owner variable is given with upper-case letters but reads back lower-cased.
        QCOMPARE(c.ownerIdentity, QStringLiteral("me@example.com"));
        QVERIFY(OwnerReportSource(c).isUsageOwner());
        // Programs started later do not inherit it.
        QVERIFY(!qEnvironmentVariableIsSet("TUCKERY_USAGE_OWNER_TOKEN"));
        qunsetenv("TUCKERY_USAGE_IDENTITY");
        qunsetenv("TUCKERY_USAGE_OWNER");
        // With the identity and owner variables unset, no credential is read; the token variable
        // was already removed by the first read.
        QVERIFY(!OwnerReportSource::Configuration::fromEnvironment().credential);
    }
};

QTEST_GUILESS_MAIN(OwnerReportSourceTest)
#include "tst_OwnerReportSource.moc"
