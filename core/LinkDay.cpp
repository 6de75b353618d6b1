#include "LinkDay.h"

#include "ReferenceTime.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace {

constexpr double unixOffsetMs = double(ReferenceTime::unixOffsetSeconds) * 1000.0;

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

icu::TimeZone* icuTimeZone(const QTimeZone& zone, const QDateTime& now)
{
    if (!zone.isValid())
        return icu::TimeZone::getGMT()->clone();
    const QByteArray id = zone.id();
    icu::TimeZone* result = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id.toStdString()));
    if (*result != icu::TimeZone::getUnknown())
        return result;
    // A zone ICU does not know by name (such as a fixed "UTC+02:00"): keep its offset.
    delete result;
    return new icu::SimpleTimeZone(zone.offsetFromUtc(now) * 1000, icu::UnicodeString::fromUTF8(id.toStdString()));
}

// Calendar-day arithmetic in one time zone and calendar system. Days already seen are
// remembered as [start, next start) intervals, so a large library costs one lookup per link
// and one calendar computation per distinct day.
class DayCalendar {
public:
    DayCalendar(const QTimeZone& zone, const QLocale& locale, const QDateTime& now)
        : m_locale(icuLocale(locale))
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar.reset(icu::Calendar::createInstance(icuTimeZone(zone, now), m_locale, status));
        if (U_FAILURE(status) || !m_calendar) {
            status = U_ZERO_ERROR;
            m_calendar.reset(icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(),
                                                           icu::Locale("en_US"), status));
        }
        // Where a clock change skips midnight the day starts at the first moment that exists;
        // where midnight repeats, at its first occurrence.
        m_calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        m_calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    }

    const icu::Calendar& calendar() const { return *m_calendar; }
    const icu::Locale& locale() const { return m_locale; }

    // The first moment of the day holding `t` (milliseconds since the Unix epoch).
    std::optional<UDate> startOfDay(UDate t)
    {
        if (t >= m_lastStart && t < m_lastEnd)
            return m_lastStart;
        auto it = m_days.upper_bound(t);
        if (it != m_days.begin()) {
            --it;
            if (t < it->second) {
                m_lastStart = it->first;
                m_lastEnd = it->second;
                return it->first;
            }
        }
        const std::optional<UDate> start = computeStartOfDay(t);
        if (!start)
            return std::nullopt;
        const std::optional<UDate> next = addDays(*start, 1);
        if (next && *next > t && *start <= t) {
            m_days.emplace(*start, *next);
            m_lastStart = *start;
            m_lastEnd = *next;
        }
        return start;
    }

    // The start of the day `days` calendar days after the day starting at `start`.
    std::optional<UDate> addDays(UDate start, int days)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar->setTime(start, status);
        m_calendar->add(UCAL_DATE, days, status);
        const UDate moved = m_calendar->getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return computeStartOfDay(moved);
    }

    std::optional<int> year(UDate t)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar->setTime(t, status);
        const int32_t year = m_calendar->get(UCAL_YEAR, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return year;
    }

private:
    std::optional<UDate> computeStartOfDay(UDate t)
    {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar->setTime(t, status);
        m_calendar->set(UCAL_HOUR_OF_DAY, 0);
        m_calendar->set(UCAL_MINUTE, 0);
        m_calendar->set(UCAL_SECOND, 0);
        m_calendar->set(UCAL_MILLISECOND, 0);
        const UDate start = m_calendar->getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return start;
    }

    icu::Locale m_locale;
    std::unique_ptr<icu::Calendar> m_calendar;
    std::map<UDate, UDate> m_days;
    UDate m_lastStart = 0;
    UDate m_lastEnd = 0;
};

// A date heading formatter for one skeleton: the locale's best pattern for it, in the
// grouping calendar and time zone.
class DayFormatter {
public:
    DayFormatter(icu::DateTimePatternGenerator* generator, const char* skeleton,
                 const DayCalendar& days)
    {
        if (!generator)
            return;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status))
            return;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, days.locale(), status);
        if (U_FAILURE(status))
            return;
        format->setCalendar(days.calendar());
        m_format = std::move(format);
    }

    QString format(UDate t) const
    {
        if (!m_format)
            return QDateTime::fromMSecsSinceEpoch(qint64(t), Qt::UTC).toString(Qt::ISODate);
        icu::UnicodeString text;
        m_format->format(t, text);
        return toQString(text);
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> m_format;
};

} // namespace

QList<LinkDay> LinkDay::group(const QList<SavedLink>& links, const QDateTime& now,
                              const QTimeZone& timeZone, const QLocale& locale)
{
    if (links.isEmpty())
        return {};

    DayCalendar days(timeZone, locale, now);
    const UDate nowMs = UDate(now.toMSecsSinceEpoch());
    const std::optional<UDate> today = days.startOfDay(nowMs);
    const std::optional<UDate> yesterday = today ? days.addDays(*today, -1) : std::nullopt;

    // Day start -> indices of its links. A link whose day cannot be computed (an instant far
    // outside the calendar's range) keeps its own instant as its day.
    std::map<UDate, QList<qsizetype>, std::greater<UDate>> byDay;
    for (qsizetype i = 0; i < links.size(); ++i) {
        const UDate created = links[i].createdAt * 1000.0 + unixOffsetMs;
        byDay[days.startOfDay(created).value_or(created)].append(i);
    }

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(days.locale(), status));
    if (U_FAILURE(status))
        generator.reset();
    const DayFormatter thisYear(generator.get(), "EEEEMMMd", days);
    const DayFormatter otherYear(generator.get(), "MMMdyyyy", days);
    const std::optional<int> nowYear = days.year(nowMs);

    QList<LinkDay> result;
    result.reserve(qsizetype(byDay.size()));
    for (auto& [start, indices] : byDay) {
        LinkDay day;
        day.id = QDateTime::fromMSecsSinceEpoch(qint64(start), Qt::UTC);
        if (today && start == *today)
            day.label = QStringLiteral("Today");
        else if (yesterday && start == *yesterday)
            day.label = QStringLiteral("Yesterday");
        else if (nowYear && days.year(start) == nowYear)
            day.label = thisYear.format(start);
        else
            day.label = otherYear.format(start);

        std::stable_sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
            return links[a].createdAt > links[b].createdAt;
        });
        day.links.reserve(indices.size());
        for (qsizetype i : indices)
            day.links.append(links[i]);
        result.append(std::move(day));
    }
    return result;
}
