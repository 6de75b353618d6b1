/*
 * Tests LinkDay::group, which sorts saved links into days as seen in a given time zone and names
 * each day for a given locale. Most tests build links from wall times (Berlin unless stated) and
 * call group with a fixed "now". They check the order of days, the order of links inside each day,
 * each day's id (the instant the day began) and its heading. Later tests cover clock changes,
 * impossible timestamps, and many locales checked against ICU's own formatter; abbreviatedDate is
 * tested on its own.
 */
#include <QTest>

#include "days/LinkDay.h"
#include "days/ReferenceTime.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <limits>
#include <memory>

namespace {

// Defaults for most tests: wall times and grouping in Berlin, headings in US English.
const QTimeZone berlin("Europe/Berlin");
const QLocale english(QLocale::English, QLocale::UnitedStates);

// An instant written as local wall time in `zone`.
QDateTime at(const QString& wallTime, const QTimeZone& zone = berlin)
{
    // fromString gives a time with no zone. setTimeZone then reads the same wall clock in zone
    // without converting it, so "12:00" means noon there.
    QDateTime dt = QDateTime::fromString(wallTime, Qt::ISODate);
    dt.setTimeZone(zone);
    return dt;
}

SavedLink linkAt(const QDateTime& when, const QString& title = QString())
{
    SavedLink link;
    link.url = QStringLiteral("https://example.com/") + title;
    link.title = title;
    // createdAt holds the ReferenceTime seconds, the form that the impossible-dates test
    // overwrites directly.
    link.createdAt = ReferenceTime::fromDateTime(when);
    return link;
}

// labels and titles flatten a result so that a whole grouping can be checked with one QCOMPARE.
QStringList labels(const QList<LinkDay>& days)
{
    QStringList result;
    for (const LinkDay& day : days)
        result << day.label();
    return result;
}

QStringList titles(const LinkDay& day)
{
    QStringList result;
    // A LinkDay iterates over its links in the order group gave them.
    for (const SavedLink& link : day)
        result << link.title;
    return result;
}

} // namespace

class LinkDayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noLinksNoGroups()
    {
        QVERIFY(LinkDay::group({}, at("2026-01-05T12:00:00"), berlin, english).isEmpty());
    }

    void dayBoundaries()
    {
        const QDateTime now = at("2026-01-10T12:00:00");
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(at("2026-01-05T00:00:00"), "first"), linkAt(at("2026-01-05T23:59:59"), "last"),
             linkAt(at("2026-01-06T00:00:01"), "next")},
            now, berlin, english);
        // The links at 00:00:00 and 23:59:59 on Jan 5 share a day, and the one at 00:00:01 on Jan
        // 6 starts the next. Days run newest first, and so do the links inside a day.
        QCOMPARE(days.size(), 2);
        QCOMPARE(titles(days[0]), QStringList{"next"});
        QCOMPARE(titles(days[1]), (QStringList{"last", "first"}));
        // The id of a day is the instant it began, here Berlin midnight.
        QCOMPARE(days[0].id(), at("2026-01-06T00:00:00"));
        QCOMPARE(days[1].id(), at("2026-01-05T00:00:00"));
        // Relative to Jan 10, Jan 5 is neither today nor yesterday but is in the same year, so the
        // heading has weekday, month and day but no year.
        QCOMPARE(days[1].label(), QStringLiteral("Monday, Jan 5"));
    }

    void todayYesterdayAndDates()
    {
        const QDateTime now = at("2026-03-04T00:30:00");
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(at("2026-03-04T00:10:00"), "today"), linkAt(at("2026-03-03T23:50:00"), "late"),
             linkAt(at("2026-03-02T23:59:59"), "older")},
            now, berlin, english);
        // Forty minutes into 4 March, a link from twenty minutes earlier is Today. One from ten
        // minutes before midnight is Yesterday, and anything older gets a dated heading.
        QCOMPARE(labels(days), (QStringList{"Today", "Yesterday", "Monday, Mar 2"}));
    }

    void otherYearsCarryTheYear()
    {
        const QDateTime now = at("2026-01-01T09:00:00");
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(at("2025-12-31T08:00:00")), linkAt(at("2025-12-30T08:00:00")),
             linkAt(at("2024-01-05T08:00:00"))},
            now, berlin, english);
        // Dec 31, 2025 is still Yesterday across the change of year. Older days outside 2026 carry
        // the year and no weekday.
        QCOMPARE(labels(days), (QStringList{"Yesterday", "Dec 30, 2025", "Jan 5, 2024"}));
    }

    void futureLinksAboveToday()
    {
        const QDateTime now = at("2026-05-10T12:00:00");
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(at("2026-05-10T08:00:00"), "now"), linkAt(at("2026-05-10T20:00:00"), "later today"),
             linkAt(at("2026-05-12T08:00:00"), "future")},
            now, berlin, english);
        // A later link on today's date stays in Today, while a link on a later date gets its own
        // day above Today, headed by its date.
        QCOMPARE(labels(days), (QStringList{"Tuesday, May 12", "Today"}));
        QCOMPARE(titles(days[1]), (QStringList{"later today", "now"}));
    }

    void newestFirstAndStableWithinADay()
    {
        const QDateTime now = at("2026-05-10T23:00:00");
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(at("2026-05-10T08:00:00"), "old"), linkAt(at("2026-05-10T18:00:00"), "new"),
             linkAt(at("2026-05-10T12:00:00"), "middle"), linkAt(at("2026-05-10T12:00:00"), "middle twin")},
            now, berlin, english);
        QCOMPARE(days.size(), 1);
        // Links with the same timestamp keep their input order ("middle" before "middle twin");
        // links with different times go newest first.
        QCOMPARE(titles(days[0]), (QStringList{"new", "middle", "middle twin", "old"}));
    }

    void groupingPositionsMatchesGroupingTheLinksThemselves()
    {
        const QDateTime now = at("2026-05-10T23:00:00");
        const QList<SavedLink> library{
            linkAt(at("2026-05-10T08:00:00"), "old"),   linkAt(at("2026-05-09T18:00:00"), "left out"),
            linkAt(at("2026-05-10T18:00:00"), "new"),   linkAt(at("2026-05-08T12:00:00"), "earlier"),
            linkAt(at("2026-05-10T12:00:00"), "middle"), linkAt(at("2026-05-10T12:00:00"), "middle twin")};
        // The positions pick five of the six links in shuffled order and leave out index 1.
        const QList<qsizetype> positions{5, 0, 3, 2, 4};
        QList<SavedLink> copied;
        for (qsizetype p : positions)
            copied << library[p];

        // The overload that takes positions must group exactly as grouping copies of the chosen
        // links does.
        const QList<LinkDay> byPosition = LinkDay::group(library, positions, now, berlin, english);
        const QList<LinkDay> byCopy = LinkDay::group(copied, now, berlin, english);
        QCOMPARE(labels(byPosition), labels(byCopy));
        QCOMPARE(labels(byPosition), (QStringList{"Today", "Friday, May 8"}));
        for (qsizetype d = 0; d < byPosition.size(); ++d)
            QCOMPARE(titles(byPosition[d]), titles(byCopy[d]));
        // The positions name the links in the list that was grouped.
        QCOMPARE(byPosition[0].position(0), 2);
        // "middle twin" comes before "middle" here because tied links keep the order of positions,
        // where 5 comes before 4.
        QCOMPARE(titles(byPosition[0]), (QStringList{"new", "middle twin", "middle", "old"}));
        // "earlier" sits at index 3 of library.
        QCOMPARE(byPosition[1].position(0), 3);
    }

    void groupingFollowsTheGivenTimeZone()
    {
        // 23:30 UTC is still the 5th in London but already the 6th in Tokyo.
        const QDateTime instant = QDateTime(QDate(2026, 1, 5), QTime(23, 30), Qt::UTC);
        const QDateTime now = QDateTime(QDate(2026, 1, 6), QTime(0, 10), Qt::UTC);
        // The second link is twelve hours earlier, at 11:30 UTC on the 5th.
        const QList<SavedLink> links{linkAt(instant), linkAt(instant.addSecs(-3600 * 12))};

        const QList<LinkDay> london = LinkDay::group(links, now, QTimeZone("Europe/London"), english);
        // In London, now is 00:10 on the 6th and both links fall on the 5th, so there is one
        // Yesterday group.
        QCOMPARE(labels(london), (QStringList{"Yesterday"}));

        const QTimeZone tokyo("Asia/Tokyo");
        const QList<LinkDay> inTokyo = LinkDay::group(links, now, tokyo, english);
        // In Tokyo (UTC+9), now is 09:10 on the 6th. The first link is at 08:30 on the 6th
        // (Today), the second at 20:30 on the 5th (Yesterday).
        QCOMPARE(labels(inTokyo), (QStringList{"Today", "Yesterday"}));
        // The day starts at Tokyo midnight, not UTC midnight.
        QCOMPARE(inTokyo[0].id(), at("2026-01-06T00:00:00", tokyo));
    }

    void yesterdayIsACalendarDayAcrossAClockChange()
    {
        // 29 March 2026 has 23 hours in Berlin: 24 hours before 00:30 on the 30th is still
        // the 28th, yet the 29th is yesterday.
        const QDateTime now = at("2026-03-30T00:30:00");
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(at("2026-03-29T00:20:00")), linkAt(at("2026-03-28T23:50:00"))}, now, berlin, english);
        QCOMPARE(labels(days), (QStringList{"Yesterday", "Saturday, Mar 28"}));
        // The day began at midnight on the 29th. With the hour lost that day, 00:30 on the 30th is
        // 23.5 hours later, not 24.5.
        QCOMPARE(days[0].id().secsTo(now), qint64(23 * 3600 + 30 * 60));
    }

    void dayStartsAtTheFirstMomentWhenMidnightIsSkipped()
    {
        // Clocks in São Paulo jumped from 00:00 to 01:00 on 4 November 2018.
        const QTimeZone saoPaulo("America/Sao_Paulo");
        const QDateTime now(QDate(2018, 11, 4), QTime(15, 0), Qt::UTC);
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(QDateTime(QDate(2018, 11, 4), QTime(12, 0), Qt::UTC))}, now, saoPaulo, english);
        QCOMPARE(days.size(), 1);
        // At UTC-2, now is 13:00 local and the link is at 10:00 local, both on 4 November.
        QCOMPARE(days[0].label(), QStringLiteral("Today"));
        // 01:00 at UTC-2 is the first moment of that day.
        QCOMPARE(days[0].id(), QDateTime(QDate(2018, 11, 4), QTime(3, 0), Qt::UTC));
    }

    void dayStartsAtTheFirstOccurrenceWhenMidnightRepeats()
    {
        // Havana turned its clocks back from 01:00 to 00:00 on 3 November 2024: midnight came
        // twice, at 04:00 and at 05:00 UTC. A link from the second 00:30 belongs to that day,
        // which began at the first midnight.
        const QTimeZone havana("America/Havana");
        const QDateTime now(QDate(2024, 11, 3), QTime(18, 0), Qt::UTC);
        const QList<LinkDay> days = LinkDay::group(
            {linkAt(QDateTime(QDate(2024, 11, 3), QTime(5, 30), Qt::UTC)),
             linkAt(QDateTime(QDate(2024, 11, 3), QTime(3, 59), Qt::UTC))},
            now, havana, english);
        // 05:30 UTC is 00:30 after the clocks went back, still 3 November. 03:59 UTC is 23:59 on
        // the 2nd at UTC-4.
        QCOMPARE(labels(days), (QStringList{"Today", "Yesterday"}));
        QCOMPARE(days[0].id(), QDateTime(QDate(2024, 11, 3), QTime(4, 0), Qt::UTC));
        // The 2nd began at 00:00 at UTC-4, which is also 04:00 UTC.
        QCOMPARE(days[1].id(), QDateTime(QDate(2024, 11, 2), QTime(4, 0), Qt::UTC));
    }

    void impossibleDatesStillGroup()
    {
        SavedLink notANumber = linkAt(at("2026-01-05T12:00:00"), "nan");
        // Times that cannot be real dates must not be dropped. Each still gets a day, and 1e300 is
        // ordered before NaN.
        notANumber.createdAt = std::numeric_limits<double>::quiet_NaN();
        SavedLink far = linkAt(at("2026-01-05T12:00:00"), "far");
        far.createdAt = 1e300;
        const QList<LinkDay> days = LinkDay::group({notANumber, far}, at("2026-01-10T12:00:00"), berlin, english);
        QCOMPARE(days.size(), 2);
        QCOMPARE(titles(days[0]), QStringList{"far"});
        QCOMPARE(titles(days[1]), QStringList{"nan"});
    }

    void headingsFollowTheLocale()
    {
        const QDateTime now = at("2026-01-10T12:00:00");
        const QList<SavedLink> links{linkAt(at("2026-01-05T12:00:00")), linkAt(at("2024-03-07T12:00:00"))};
        const QList<LinkDay> german = LinkDay::group(links, now, berlin, QLocale(QLocale::German, QLocale::Germany));
        // German headings put the weekday first, then the day with a dot and the short month; days
        // in other years show no weekday.
        QCOMPARE(labels(german), (QStringList{"Montag, 5. Jan.", "7. März 2024"}));
        // The C locale reads like US English.
        QCOMPARE(labels(LinkDay::group(links, now, berlin, QLocale::c())),
                 (QStringList{"Monday, Jan 5", "Mar 7, 2024"}));
    }

    void headingsMatchTheLocaleFormatterDayByDay_data()
    {
        QTest::addColumn<QString>("locale");
        // Each locale reaches ICU with its own calendar, so the year, month and digits in the
        // headings follow that calendar and script.
        for (const char* name : {"en_US", "de_DE", "ru_RU", "ja_JP", "ar_EG", "he_IL", "hi_IN", "fa_IR", "th_TH",
                                 "zh_Hant_TW", "fr_CA", "pt_BR"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void headingsMatchTheLocaleFormatterDayByDay()
    {
        // Every heading over eight years, in calendars and scripts of all kinds, is what the
        // locale's own formatter writes for that day in that calendar.
        QFETCH(QString, locale);
        const QLocale qtLocale(locale);
        const QTimeZone zone("America/New_York");
        const QDateTime now = at("2026-12-31T18:00:00", zone);
        QList<SavedLink> links;
        // There is one link every three days from 2019 through 2026, at 09:30 New York time. No
        // two links share a day, so each must get its own group.
        for (QDate date(2019, 1, 1); date < QDate(2027, 1, 1); date = date.addDays(3))
            links << linkAt(QDateTime(date, QTime(9, 30), zone));
        const QList<LinkDay> days = LinkDay::group(links, now, zone, qtLocale);
        QCOMPARE(days.size(), links.size());

        UErrorCode status = U_ZERO_ERROR;
        // ICU receives the same locale through its BCP 47 tag, so both sides agree on language,
        // region and calendar.
        const icu::Locale icuLocale = icu::Locale::forLanguageTag(qtLocale.bcp47Name().toStdString(), status);
        std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone("America/New_York"));
        std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(icuZone->clone(), icuLocale, status));
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        // The same-year heading uses weekday, month and day; other years use month, day and year.
        // getBestPattern orders these and adds punctuation the way each locale does.
        icu::SimpleDateFormat thisYear(generator->getBestPattern(u"EEEEMMMd", status), icuLocale, status);
        icu::SimpleDateFormat otherYear(generator->getBestPattern(u"MMMdyyyy", status), icuLocale, status);
        thisYear.setCalendar(*calendar);
        otherYear.setCalendar(*calendar);
        // status collects errors across all the setup calls, so one check here covers every one of
        // them.
        QVERIFY(U_SUCCESS(status));
        calendar->setTime(UDate(now.toMSecsSinceEpoch()), status);
        // nowYear is counted in the locale's calendar, so "this year" is judged in that calendar,
        // not in the Gregorian one.
        const int nowYear = calendar->get(UCAL_YEAR, status);

        for (const LinkDay& day : days) {
            // Every day starts at local midnight (New York changes its clocks at 2 a.m.).
            const QDateTime start = day.id().toTimeZone(zone);
            // New York changes its clocks at 2 a.m., so each day starts at 00:00 local. With the
            // date check below, the id must be the local midnight of that day's links.
            QCOMPARE(start.time(), QTime(0, 0));
            QCOMPARE(start.date(), ReferenceTime::toDateTime(day.link(0).createdAt).toTimeZone(zone).date());
            if (day.label() == QLatin1String("Today") || day.label() == QLatin1String("Yesterday"))
                continue;
            // createdAt counts seconds from the reference date. Adding unixOffsetSeconds makes it
            // Unix time, and multiplying by 1000 gives ICU's milliseconds.
            const UDate instant = UDate(day.link(0).createdAt * 1000.0 + ReferenceTime::unixOffsetSeconds * 1000.0);
            calendar->setTime(instant, status);
            icu::UnicodeString expected;
            (calendar->get(UCAL_YEAR, status) == nowYear ? thisYear : otherYear).format(instant, expected);
            // ICU's UTF-16 buffer is read as QChars, both being 16-bit units, and compared with
            // the heading.
            QCOMPARE(day.label(), QString(reinterpret_cast<const QChar*>(expected.getBuffer()), expected.length()));
        }
    }

    void abbreviatedDateIsTheDayInTheLocalesWords_data()
    {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("US English") << "2025-01-05T12:00:00Z" << "UTC" << QLocale(QLocale::English, QLocale::UnitedStates) << "Jan 5, 2025";
        QTest::newRow("the C locale reads like US English") << "2025-01-05T12:00:00Z" << "UTC" << QLocale::c() << "Jan 5, 2025";
        // The German short date is numeric and zero-padded, unlike the English one with its short
        // month name.
        QTest::newRow("German") << "2025-03-07T12:00:00Z" << "UTC" << QLocale(QLocale::German, QLocale::Germany) << "07.03.2025";
        // 03:00 UTC is still 4 January at New York's UTC-5, and the date follows the given zone.
        QTest::newRow("the day of the given zone, not of UTC")
            << "2025-01-05T03:00:00Z" << "America/New_York" << QLocale(QLocale::English, QLocale::UnitedStates) << "Jan 4, 2025";
    }
    void abbreviatedDateIsTheDayInTheLocalesWords()
    {
        QFETCH(QString, instant);
        QFETCH(QString, zone);
        QFETCH(QLocale, locale);
        QFETCH(QString, text);
        const QDateTime when = QDateTime::fromString(instant, Qt::ISODate);
        // The zone name goes in as bytes, the form the QTimeZone constructor takes for an IANA id.
        QCOMPARE(LinkDay::abbreviatedDate(when, QTimeZone(zone.toLatin1()), locale), text);
    }
};

QTEST_GUILESS_MAIN(LinkDayTest)
#include "tst_LinkDay.moc"
