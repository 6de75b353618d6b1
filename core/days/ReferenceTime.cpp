/*
 * Converts between QDateTime and seconds since the reference date, going through Unix
 * milliseconds.
 */
#include "days/ReferenceTime.h"

#include <cmath>

namespace ReferenceTime {

double fromDateTime(const QDateTime& dateTime)
{
    return fromUnixMilliseconds(dateTime.toMSecsSinceEpoch());
}

QDateTime toDateTime(double seconds)
{
    // Rounded, because QDateTime holds whole milliseconds and truncation would drift values
    // downward.
    const double ms = std::round((seconds + double(unixOffsetSeconds)) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

} // namespace ReferenceTime
