#pragma once

#include "SavedLink.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

// One day group of the library list: the links made on one calendar day, newest first, under
// a heading ("Today", "Yesterday" or the date in the locale's own words).
struct LinkDay {
    // The first moment of the day in the grouping time zone (midnight, or the first moment
    // that exists when a clock change skips midnight).
    QDateTime id;
    QString label;
    QList<SavedLink> links;

    // Groups `links` by the calendar day of their creation in `timeZone`, newest day first.
    // `locale` chooses the calendar system and the wording of the date headings. Nothing is
    // read from the machine: the caller passes the current instant, the zone and the locale.
    static QList<LinkDay> group(const QList<SavedLink>& links, const QDateTime& now,
                                const QTimeZone& timeZone, const QLocale& locale);
};
