/*
 * Parses the usage service's report into a period length and rows of day, event and count, and
 * sums the counts per event. Parsing is all or nothing.
 */
#include "usage/UsageReport.h"

#include "common/JsonNumber.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<UsageReport> UsageReport::fromJson(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<int> days = JsonNumber::whole<int>(object.value(QStringLiteral("days")));
    const QJsonValue rowsValue = object.value(QStringLiteral("rows"));
    if (!days || !rowsValue.isArray())
        return std::nullopt;

    UsageReport report;
    report.days = *days;
    // One bad row, whether a non-object or one with a missing or mistyped member, discards the
    // whole report. Rows keep the array's order.
    for (const QJsonValue& rowValue : rowsValue.toArray()) {
        if (!rowValue.isObject())
            return std::nullopt;
        const QJsonObject row = rowValue.toObject();
        const QJsonValue day = row.value(QStringLiteral("day"));
        const QJsonValue event = row.value(QStringLiteral("event"));
        const std::optional<qint64> count = JsonNumber::whole<qint64>(row.value(QStringLiteral("count")));
        if (!day.isString() || !event.isString() || !count)
            return std::nullopt;
        report.rows.append(Row{day.toString(), event.toString(), *count});
    }
    return report;
}

qint64 UsageReport::total(UsageEvent event) const
{
    // Matches on the raw string, so rows with unknown events add to no total. Example: rows (d1,
    // app_opened, 3) and (d2, app_opened, 4) give 7; no rows give 0.
    const QString raw = UsageEvents::rawValue(event);
    qint64 sum = 0;
    for (const Row& row : rows) {
        if (row.event == raw)
            sum += row.count;
    }
    return sum;
}
