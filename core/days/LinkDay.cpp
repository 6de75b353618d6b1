#include "days/LinkDay.h"

#include "days/ReferenceTime.h"

#include <QHash>
#include <QMutex>

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr double unixOffsetMs = double(ReferenceTime::unixOffsetSeconds) * 1000.0;
constexpr double dayMs = 86400000.0;
constexpr double maximumMs = 1.0e15; // about 31,000 years either side of 1970

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale)
{
    // The C locale has no date words of its own; it reads like US English.
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US");
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale("en_US");
}

std::unique_ptr<icu::BasicTimeZone> icuTimeZone(const QTimeZone& zone, const QDateTime& now)
{
    std::unique_ptr<icu::TimeZone> result;
    if (zone.isValid()) {
        const std::string id = zone.id().toStdString();
        result.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
        if (*result == icu::TimeZone::getUnknown()) {
            // A zone ICU does not know by name (such as a fixed "UTC+02:00"): keep its offset.
            result = std::make_unique<icu::SimpleTimeZone>(zone.offsetFromUtc(now) * 1000,
                                                           icu::UnicodeString::fromUTF8(id));
        }
    } else {
        result.reset(icu::TimeZone::getGMT()->clone());
    }
    if (auto* basic = dynamic_cast<icu::BasicTimeZone*>(result.get())) {
        result.release();
        return std::unique_ptr<icu::BasicTimeZone>(basic);
    }
    return std::make_unique<icu::SimpleTimeZone>(0, icu::UnicodeString(u"GMT"));
}

// The locale's best patterns for the two heading skeletons. Finding them is costly (the
// pattern generator loads the locale's data), so they are kept per locale.
struct HeadingPatterns {
    icu::UnicodeString thisYear;  // weekday, abbreviated month, day
    icu::UnicodeString otherYear; // abbreviated month, day, four-digit year
};

HeadingPatterns headingPatterns(const icu::Locale& locale)
{
    static QMutex mutex;
    static QHash<QByteArray, HeadingPatterns> cache;
    const QByteArray key(locale.getName());
    const QMutexLocker lock(&mutex);
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    HeadingPatterns patterns;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        patterns.thisYear = generator->getBestPattern(icu::UnicodeString(u"EEEEMMMd"), status);
        patterns.otherYear = generator->getBestPattern(icu::UnicodeString(u"MMMdyyyy"), status);
    }
    if (U_FAILURE(status) || patterns.thisYear.isEmpty() || patterns.otherYear.isEmpty())
        patterns = {icu::UnicodeString(u"EEEE, MMM d"), icu::UnicodeString(u"MMM d, y")};
    cache.insert(key, patterns);
    return patterns;
}

// Calendar days in one time zone. A day is numbered by its local date (days since 1970-01-01
// in local wall time), so "the day before" is one less whatever the length of the day. The
// zone's offset is kept with the span of time it holds for, so a library costs one offset
// look-up per clock change, not one per link.
class DayClock {
public:
    explicit DayClock(std::unique_ptr<icu::BasicTimeZone> zone) : m_zone(std::move(zone)) {}

    const icu::TimeZone& zone() const { return *m_zone; }

    qint64 dayNumber(UDate t)
    {
        // Far outside any real date (or not a number): kept to a range the arithmetic handles.
        t = std::isfinite(t) ? std::clamp(t, -maximumMs, maximumMs) : 0.0;
        if (!(t >= m_from && t < m_to))
            loadOffset(t);
        return qint64(std::floor((t + m_offset) / dayMs));
    }

    // The first moment of the day: local midnight, or the first moment that exists when a
    // clock change skips midnight; the first occurrence when midnight repeats.
    UDate startOfDay(qint64 day)
    {
        const UDate wallMidnight = double(day) * dayMs;
        // Midnight read with the offset in force then, when it lies well inside one span of
        // that offset: at least a day after the last clock change, so it exists and cannot
        // have occurred before under an earlier offset.
        UDate guess = wallMidnight - m_offset;
        if (!(guess >= m_from && guess < m_to)) {
            loadOffset(guess);
            guess = wallMidnight - m_offset;
        }
        if (guess >= m_from + dayMs && guess < m_to)
            return guess;

        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0;
        int32_t dst = 0;
        // A skipped wall time read with the offset from before the change lands on the first
        // moment after it; a repeated one on its first occurrence.
        m_zone->getOffsetFromLocal(wallMidnight, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst, status);
        if (U_FAILURE(status))
            return wallMidnight;
        return wallMidnight - raw - dst;
    }

private:
    void loadOffset(UDate t)
    {
        UErrorCode status = U_ZERO_ERROR;
        int32_t raw = 0;
        int32_t dst = 0;
        m_zone->getOffset(t, false, raw, dst, status);
        if (U_FAILURE(status)) {
            m_offset = 0;
            m_from = m_to = t; // look it up again next time
            return;
        }
        m_offset = double(raw + dst);
        icu::TimeZoneTransition transition;
        m_from = m_zone->getPreviousTransition(t, true, transition) ? transition.getTime() : -INFINITY;
        m_to = m_zone->getNextTransition(t, false, transition) ? transition.getTime() : INFINITY;
    }

    std::unique_ptr<icu::BasicTimeZone> m_zone;
    double m_offset = 0;
    UDate m_from = 0;
    UDate m_to = 0; // empty span: nothing loaded yet
};

// The days [first, after last) of the calendar year that holds `now`. The year is the
// calendar's own year component, so a Buddhist or Japanese calendar counts its own years.
std::optional<std::pair<qint64, qint64>> yearOf(UDate now, DayClock& days, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(days.zone().clone(), locale, status));
    if (U_FAILURE(status) || !calendar)
        return std::nullopt;
    calendar->setTime(now, status);
    calendar->set(UCAL_DAY_OF_YEAR, 1);
    calendar->set(UCAL_HOUR_OF_DAY, 12);
    const UDate yearStart = calendar->getTime(status);
    calendar->add(UCAL_YEAR, 1, status);
    const UDate nextYearStart = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return std::make_pair(days.dayNumber(yearStart), days.dayNumber(nextYearStart));
}

// A heading formatter in the locale's calendar. Headings hold date fields only, so a day is
// formatted as the instant of its local noon read in GMT: the same fields, without a
// time-zone look-up per heading.
std::unique_ptr<icu::SimpleDateFormat> formatter(const icu::UnicodeString& pattern, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), locale, status));
    if (U_FAILURE(status) || !calendar)
        return nullptr;
    format->adoptCalendar(calendar.release());
    return format;
}

// The year, month (1–12) and day of a count of days since 1970-01-01 in the proleptic
// Gregorian calendar.
struct CivilDate {
    qint64 year;
    int month;
    int day;
};

CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

qint64 daysFromCivil(qint64 year, int month, int day)
{
    year -= month <= 2 ? 1 : 0;
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Headings of one pattern. A long library spans thousands of days, and formatting each from
// scratch is the larger part of grouping it; in the Gregorian calendar every heading of one
// month differs only in its day-of-month field, so the month's heading is formatted once and
// the day's number, as the same formatter writes it, is put in its place. Anything else (other
// calendars, days before the Gregorian reform, a pattern without a day field) is formatted in
// full.
class Headings {
public:
    explicit Headings(std::unique_ptr<icu::SimpleDateFormat> format) : m_format(std::move(format))
    {
        if (!m_format || std::strcmp(m_format->getCalendar()->getType(), "gregorian") != 0
            || !holdsOnlyMonthFields())
            return;
        m_dayTexts.reserve(31);
        for (int day = 1; day <= 31; ++day) {
            const std::optional<Split> parts = split(daysFromCivil(2001, 1, day));
            if (!parts)
                return;
            m_dayTexts.append(parts->field);
        }
        m_splicing = true;
    }

    bool isValid() const { return m_format != nullptr; }

    QString label(qint64 dayNumber)
    {
        if (m_splicing && dayNumber >= firstSplicedDay) {
            const CivilDate date = civilFromDays(dayNumber);
            const qint64 monthKey = date.year * 12 + date.month;
            auto it = m_months.constFind(monthKey);
            if (it == m_months.cend()) {
                std::optional<Split> first = split(daysFromCivil(date.year, date.month, 1));
                if (first && first->field != m_dayTexts[0])
                    first.reset();
                it = m_months.insert(monthKey, first);
            }
            if (*it)
                return (*it)->before + m_dayTexts[date.day - 1] + (*it)->after;
        }
        return full(dayNumber);
    }

private:
    struct Split {
        QString before;
        QString field;
        QString after;
    };

    // Days from 1583 on, safely after the Gregorian reform that the calendar keeps.
    static constexpr qint64 firstSplicedDay = -141714; // 1582-01-01

    // True when the pattern writes nothing but era, year, month and day of month: then the
    // day of month is the only field that differs within a month (a weekday would not be).
    bool holdsOnlyMonthFields()
    {
        m_text.remove();
        icu::FieldPositionIterator fields;
        UErrorCode status = U_ZERO_ERROR;
        m_format->format(noonOf(0), m_text, &fields, status);
        if (U_FAILURE(status))
            return false;
        icu::FieldPosition field;
        while (fields.next(field)) {
            switch (field.getField()) {
            case UDAT_ERA_FIELD:
            case UDAT_YEAR_FIELD:
            case UDAT_EXTENDED_YEAR_FIELD:
            case UDAT_MONTH_FIELD:
            case UDAT_STANDALONE_MONTH_FIELD:
            case UDAT_DATE_FIELD:
                break;
            default:
                return false;
            }
        }
        return true;
    }

    static UDate noonOf(qint64 dayNumber) { return double(dayNumber) * dayMs + dayMs / 2; }

    QString full(qint64 dayNumber)
    {
        m_text.remove();
        m_format->format(noonOf(dayNumber), m_text);
        return toQString(m_text);
    }

    std::optional<Split> split(qint64 dayNumber)
    {
        m_text.remove();
        icu::FieldPosition position(UDAT_DATE_FIELD);
        m_format->format(noonOf(dayNumber), m_text, position);
        const int32_t begin = position.getBeginIndex();
        const int32_t end = position.getEndIndex();
        if (end <= begin)
            return std::nullopt;
        const QString text = toQString(m_text);
        return Split{text.left(begin), text.mid(begin, end - begin), text.mid(end)};
    }

    std::unique_ptr<icu::SimpleDateFormat> m_format;
    icu::UnicodeString m_text;
    bool m_splicing = false;
    QList<QString> m_dayTexts;                      // the day field for days 1 to 31
    QHash<qint64, std::optional<Split>> m_months;   // the heading of each month's first day
};

} // namespace

LinkDay::LinkDay(const QDateTime& id, const QString& label, const QList<SavedLink>& links)
    : m_id(id), m_label(label), m_source(links)
{
}

LinkDay::LinkDay(const QDateTime& id, const QString& label, const QList<SavedLink>& source,
                 QList<qsizetype> order)
    : m_id(id), m_label(label), m_source(source), m_order(std::move(order))
{
}

QList<SavedLink> LinkDay::links() const
{
    if (m_order.isEmpty())
        return m_source;
    QList<SavedLink> result;
    result.reserve(m_order.size());
    for (qsizetype i : m_order)
        result.append(m_source[i]);
    return result;
}

QList<LinkDay> LinkDay::group(const QList<SavedLink>& links, const QDateTime& now,
                              const QTimeZone& timeZone, const QLocale& locale)
{
    return group(links, nullptr, links.size(), now, timeZone, locale);
}

QList<LinkDay> LinkDay::group(const QList<SavedLink>& links, const QList<qsizetype>& positions,
                              const QDateTime& now, const QTimeZone& timeZone, const QLocale& locale)
{
    return group(links, positions.constData(), positions.size(), now, timeZone, locale);
}

QList<LinkDay> LinkDay::group(const QList<SavedLink>& links, const qsizetype* positions,
                              qsizetype count, const QDateTime& now, const QTimeZone& timeZone,
                              const QLocale& locale)
{
    if (count == 0)
        return {};

    DayClock days(icuTimeZone(timeZone, now));

    // Group the links by their day, keeping input order inside each day.
    struct Day {
        qint64 number;
        QList<qsizetype> links;
    };
    QList<Day> groups;
    QHash<qint64, qsizetype> groupOfDay;
    qint64 lastDay = 0;
    qsizetype lastGroup = -1;
    for (qsizetype k = 0; k < count; ++k) {
        const qsizetype i = positions ? positions[k] : k;
        const qint64 day = days.dayNumber(links[i].createdAt * 1000.0 + unixOffsetMs);
        if (lastGroup < 0 || day != lastDay) {
            auto it = groupOfDay.constFind(day);
            if (it == groupOfDay.cend()) {
                it = groupOfDay.insert(day, groups.size());
                groups.append(Day{day, {}});
            }
            lastDay = day;
            lastGroup = *it;
        }
        groups[lastGroup].links.append(i);
    }
    std::sort(groups.begin(), groups.end(), [](const Day& a, const Day& b) { return a.number > b.number; });

    const icu::Locale icuLoc = icuLocale(locale);
    const UDate nowMs = UDate(now.toMSecsSinceEpoch());
    const qint64 today = days.dayNumber(nowMs);
    const qint64 yesterday = today - 1;
    const auto year = yearOf(nowMs, days, icuLoc);
    const HeadingPatterns patterns = headingPatterns(icuLoc);
    Headings thisYearHeadings(formatter(patterns.thisYear, icuLoc));
    Headings otherYearHeadings(formatter(patterns.otherYear, icuLoc));

    QList<LinkDay> result;
    result.reserve(groups.size());
    for (Day& group : groups) {
        const QDateTime id = QDateTime::fromMSecsSinceEpoch(qint64(days.startOfDay(group.number)), Qt::UTC);
        QString label;
        if (group.number == today) {
            label = QStringLiteral("Today");
        } else if (group.number == yesterday) {
            label = QStringLiteral("Yesterday");
        } else {
            const bool sameYear = year && group.number >= year->first && group.number < year->second;
            Headings& headings = sameYear ? thisYearHeadings : otherYearHeadings;
            label = headings.isValid() ? headings.label(group.number) : id.toString(Qt::ISODate);
        }

        std::stable_sort(group.links.begin(), group.links.end(), [&](qsizetype a, qsizetype b) {
            return links[a].createdAt > links[b].createdAt;
        });
        result.append(LinkDay(id, label, links, std::move(group.links)));
    }
    return result;
}

QString LinkDay::abbreviatedDate(const QDateTime& instant, const QTimeZone& timeZone, const QLocale& locale)
{
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale(locale)));
    if (!format)
        return locale.toString(instant.toTimeZone(timeZone).date(), QLocale::ShortFormat);
    format->adoptTimeZone(icuTimeZone(timeZone, instant).release());
    icu::UnicodeString text;
    format->format(UDate(instant.toMSecsSinceEpoch()), text);
    return toQString(text);
}
