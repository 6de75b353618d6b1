#pragma once

#include <QDateTime>

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC (the reference date). Every
// conversion between that number and QDateTime goes through here.
namespace ReferenceTime {

// Seconds from the Unix epoch to the reference date.
inline constexpr qint64 unixOffsetSeconds = 978307200;

// Seconds since the reference date, with sub-millisecond precision kept as far as a double can.
double fromDateTime(const QDateTime& dateTime);

// The instant `seconds` after the reference date, in UTC, to the millisecond.
QDateTime toDateTime(double seconds);

// Seconds since the reference date for a count of milliseconds since the Unix epoch.
inline double fromUnixMilliseconds(qint64 ms)
{
    return double(ms - unixOffsetSeconds * 1000) / 1000.0;
}

} // namespace ReferenceTime
