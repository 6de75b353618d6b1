#pragma once

#include "usage/UsageEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The owner's usage report as the usage service answers it: the period's length in days and
// one row per day and event.
struct UsageReport {
    struct Row {
        QString day;   // a UTC day label set by the service
        QString event; // an event raw value; unknown events are kept, not shown
        qint64 count = 0;

        QString id() const { return day + event; }
        bool operator==(const Row&) const = default;
    };

    int days = 0;
    QList<Row> rows;

    bool operator==(const UsageReport&) const = default;

    // Every member required with its type (whole numbers for "days" and "count"); other
    // members ignored. Nothing when any is missing or mistyped.
    static std::optional<UsageReport> fromJson(const QByteArray& data);

    // The sum of the counts of the rows for this event.
    qint64 total(UsageEvent event) const;
};
