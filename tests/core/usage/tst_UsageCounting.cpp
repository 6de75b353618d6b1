/*
 * Tests usage counting: the event catalogue and its raw names, the accumulator that gathers counts
 * only while enabled, the batch it drains into and that batch's JSON form, and the report read
 * back as JSON. record has no effect until configure(true), and drain hands over what was gathered
 * and then empties the accumulator. The data-driven rows pin down which JSON numbers a report
 * accepts as 64-bit counts and which a batch accepts as int counts.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

#include "usage/UsageEvent.h"
#include "usage/UsageReport.h"

class UsageCountingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eventsAndTitles()
    {
        // The count and the first and last raw names pin the catalogue's order.
        QCOMPARE(UsageEvents::allCases().size(), 9);
        QCOMPARE(UsageEvents::rawValue(UsageEvents::allCases().first()), QStringLiteral("app_opened"));
        QCOMPARE(UsageEvents::rawValue(UsageEvents::allCases().last()), QStringLiteral("importance_labeled"));
        QCOMPARE(UsageEvents::title(UsageEvent::importanceLabeled), QStringLiteral("Importance Labeled"));
        QCOMPARE(UsageEvents::title(UsageEvent::appOpened), QStringLiteral("App Opened"));
        QCOMPARE(UsageEvents::title(UsageEvent::linksArchived), QStringLiteral("Links Archived"));
        // Every event round-trips through its raw name; lookup is exact, so a changed capital or
        // the camelCase form finds nothing.
        for (UsageEvent event : UsageEvents::allCases())
            QCOMPARE(UsageEvents::fromRawValue(UsageEvents::rawValue(event)), event);
        QVERIFY(!UsageEvents::fromRawValue(QStringLiteral("App_opened")));
        QVERIFY(!UsageEvents::fromRawValue(QStringLiteral("appOpened")));
    }

    void countingRules()
    {
        UsageAccumulator accumulator;
        // Recorded before configure(true), so it is dropped, not kept for later.
        accumulator.record(UsageEvent::appOpened);
        QVERIFY(!accumulator.drain()); // not enabled
        accumulator.configure(true);
        // Zero and negative amounts add nothing, so the drain after them still finds no batch.
        accumulator.record(UsageEvent::linksSaved, 0);
        accumulator.record(UsageEvent::linksSaved, -3);
        QVERIFY(!accumulator.drain());

        // Each event's count is capped at 1000: a single record of 5000 is clamped, and further
        // records leave it there.
        accumulator.record(UsageEvent::linksArchived, 5000);
        QCOMPARE(accumulator.count(UsageEvent::linksArchived), 1000);
        accumulator.record(UsageEvent::linksArchived, 1);
        QCOMPARE(accumulator.count(UsageEvent::linksArchived), 1000);
        // 999 single records plus one of 5 would make 1004, so they also stop at the cap.
        for (int i = 0; i < 999; ++i)
            accumulator.record(UsageEvent::linkCopied);
        accumulator.record(UsageEvent::linkCopied, 5);
        QCOMPARE(accumulator.count(UsageEvent::linkCopied), 1000);

        const std::optional<UsageBatch> batch = accumulator.drain();
        QVERIFY(batch);
        // Keys are raw names, and app_opened, recorded while disabled, is absent.
        QCOMPARE(batch->counts, (QMap<QString, int>{{"links_archived", 1000}, {"link_copied", 1000}}));
        QVERIFY(!accumulator.drain()); // emptied

        // Switching off drops the counts; switching on starts empty.
        accumulator.record(UsageEvent::noteSaved);
        accumulator.configure(false);
        accumulator.configure(true);
        QVERIFY(!accumulator.drain());
    }

    void batchWireForm()
    {
        // Zero counts are left out of the wire map, so only app_opened remains.
        const UsageBatch batch(QHash<UsageEvent, int>{{UsageEvent::appOpened, 1}, {UsageEvent::linkCopied, 0}});
        QCOMPARE(batch.counts, (QMap<QString, int>{{"app_opened", 1}}));
        QVERIFY(!batch.batchID.isNull());
        // Each batch gets its own ID, even an empty one.
        QVERIFY(batch.batchID != UsageBatch(QHash<UsageEvent, int>{}).batchID);

        const QJsonObject object = QJsonDocument::fromJson(batch.toJson()).object();
        const QString id = object.value("batchID").toString();
        // The ID is 36 characters of upper-case text, and the JSON is written with no spaces.
        QCOMPARE(id.size(), 36);
        QCOMPARE(id, id.toUpper());
        QCOMPARE(object.value("counts").toObject(), QJsonObject({{"app_opened", 1}}));
        QVERIFY(!batch.toJson().contains(' '));
        QCOMPARE(UsageBatch::fromJson(batch.toJson()), batch);
        // Both batchID and counts are required; either one alone is refused.
        QVERIFY(!UsageBatch::fromJson(R"({"counts":{}})"));
        QVERIFY(!UsageBatch::fromJson(R"({"batchID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"));
    }

    void reportReading()
    {
        // Unknown keys and unknown events are tolerated: extra is ignored, and the future_thing
        // row is kept among the three rows but adds to no known event.
        const auto report = UsageReport::fromJson(
            R"({"days":30,"extra":true,"rows":[{"day":"2026-12-01","event":"links_saved","count":3},)"
            R"({"day":"2026-12-02","event":"links_saved","count":4},{"day":"2026-12-02","event":"future_thing","count":9}]})");
        QVERIFY(report);
        QCOMPARE(report->days, 30);
        QCOMPARE(report->rows.size(), 3);
        // A row's id joins its day and raw event name with nothing between them.
        QCOMPARE(report->rows.first().id(), QStringLiteral("2026-12-01links_saved"));
        // total sums the matching rows, 3 + 4 = 7; an event with no rows gives 0.
        QCOMPARE(report->total(UsageEvent::linksSaved), 7);
        QCOMPARE(report->total(UsageEvent::appOpened), 0);

        const auto empty = UsageReport::fromJson(R"({"days":30,"rows":[]})");
        QVERIFY(empty);
        QVERIFY(empty->rows.isEmpty());

        // A row without count, days as a string or missing, a numeric day, or text that is not
        // JSON each make the whole report unreadable.
        QVERIFY(!UsageReport::fromJson(R"({"days":30,"rows":[{"day":"d","event":"app_opened"}]})"));
        QVERIFY(!UsageReport::fromJson(R"({"days":"30","rows":[]})"));
        QVERIFY(!UsageReport::fromJson(R"({"rows":[]})"));
        QVERIFY(!UsageReport::fromJson(R"({"days":30,"rows":[{"day":1,"event":"app_opened","count":1}]})"));
        QVERIFY(!UsageReport::fromJson("<html>"));
    }

    // Report counts are 64-bit: a busy service's totals are read exactly; what no 64-bit
    // integer holds, or has a fraction, makes the report unreadable.
    void reportCounts_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("past 32 bits") << QByteArray("2147483648") << true << Q_INT64_C(2147483648);
        // Exponent form is read when its value is a whole number in range: 1e10 gives 10000000000.
        QTest::newRow("ten billion in exponent form") << QByteArray("1e10") << true << Q_INT64_C(10000000000);
        QTest::newRow("largest 64-bit integer, exactly")
            << QByteArray("9223372036854775807") << true << std::numeric_limits<qint64>::max();
        QTest::newRow("negative") << QByteArray("-5") << true << Q_INT64_C(-5);
        QTest::newRow("2 to the 63rd") << QByteArray("9223372036854775808") << false << Q_INT64_C(0);
        QTest::newRow("1e19") << QByteArray("1e19") << false << Q_INT64_C(0);
        QTest::newRow("-1e300") << QByteArray("-1e300") << false << Q_INT64_C(0);
        QTest::newRow("a fraction") << QByteArray("2.5") << false << Q_INT64_C(0);
    }
    void reportCounts()
    {
        QFETCH(QByteArray, count);
        QFETCH(bool, readable);
        QFETCH(qint64, expected);
        const auto report = UsageReport::fromJson(
            R"({"days":30,"rows":[{"day":"d","event":"links_saved","count":)" + count + "}]}");
        QCOMPARE(report.has_value(), readable);
        if (readable) {
            QCOMPARE(report->rows.front().count, expected);
            QCOMPARE(report->total(UsageEvent::linksSaved), expected);
        }
    }

    // A batch read back holds whole counts of type int; anything else is refused, never
    // converted out of range.
    void batchCountsOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<bool>("readable");
        QTest::newRow("largest int") << QByteArray("2147483647") << true;
        QTest::newRow("one past the largest int") << QByteArray("2147483648") << false;
        QTest::newRow("1e10") << QByteArray("1e10") << false;
        QTest::newRow("-1e10") << QByteArray("-1e10") << false;
        QTest::newRow("1e300") << QByteArray("1e300") << false;
        QTest::newRow("a fraction") << QByteArray("1.5") << false;
        // A quoted number is text, not a count, so it is refused.
        QTest::newRow("text") << QByteArray("\"3\"") << false;
    }
    void batchCountsOutOfRange()
    {
        QFETCH(QByteArray, count);
        QFETCH(bool, readable);
        const auto batch = UsageBatch::fromJson(
            R"({"batchID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","counts":{"links_saved":)" + count + "}}");
        QCOMPARE(batch.has_value(), readable);
        if (readable)
            QCOMPARE(batch->counts.value("links_saved"), 2147483647);
    }
};

QTEST_GUILESS_MAIN(UsageCountingTest)
#include "tst_UsageCounting.moc"
