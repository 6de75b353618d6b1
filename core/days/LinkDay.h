#pragma once

#include "library/SavedLink.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <iterator>

// One day group of the library list: the links made on one calendar day, newest first, under
// a heading ("Today", "Yesterday" or the date in the locale's own words). Fixed once made.
//
// A group refers to the list it was made from (shared, not copied) and keeps the order of its
// links as positions in it, so grouping a large library copies no link.
class LinkDay {
public:
    // A group of the given links, in the given order (the library list's single group of
    // search results, for one).
    LinkDay(const QDateTime& id, const QString& label, const QList<SavedLink>& links);

    // The first moment of the day in the grouping time zone (midnight, or the first moment
    // that exists when a clock change skips midnight).
    const QDateTime& id() const { return m_id; }
    const QString& label() const { return m_label; }

    qsizetype count() const { return m_order.isEmpty() ? m_source.size() : m_order.size(); }
    const SavedLink& link(qsizetype i) const { return m_source[position(i)]; }
    // Where the group's i-th link stands in the list the group was made from.
    qsizetype position(qsizetype i) const { return m_order.isEmpty() ? i : m_order[i]; }
    // The links as a list of their own.
    QList<SavedLink> links() const;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = SavedLink;
        using difference_type = qsizetype;
        using pointer = const SavedLink*;
        using reference = const SavedLink&;

        const_iterator() = default;
        reference operator*() const { return m_day->link(m_index); }
        pointer operator->() const { return &m_day->link(m_index); }
        const_iterator& operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_index; return old; }
        bool operator==(const const_iterator& other) const { return m_index == other.m_index; }

    private:
        friend class LinkDay;
        const_iterator(const LinkDay* day, qsizetype index) : m_day(day), m_index(index) {}
        const LinkDay* m_day = nullptr;
        qsizetype m_index = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count()); }

    // Groups `links` by the calendar day of their creation in `timeZone`, newest day first;
    // inside a day the links go newest first (equal times keep their input order). `locale`
    // chooses the calendar system and the wording of the date headings. Nothing is read from
    // the machine: the caller passes the current instant, the zone and the locale.
    static QList<LinkDay> group(const QList<SavedLink>& links, const QDateTime& now,
                                const QTimeZone& timeZone, const QLocale& locale);
    // The same for the links of `links` at `positions` (in that order), without copying them:
    // the groups' positions are positions in `links`.
    static QList<LinkDay> group(const QList<SavedLink>& links, const QList<qsizetype>& positions,
                                const QDateTime& now, const QTimeZone& timeZone, const QLocale& locale);

    // The calendar day of `instant` in `timeZone`, in the locale's abbreviated date style and
    // without a time (US English: "Jan 5, 2025").
    static QString abbreviatedDate(const QDateTime& instant, const QTimeZone& timeZone, const QLocale& locale);

private:
    LinkDay(const QDateTime& id, const QString& label, const QList<SavedLink>& source, QList<qsizetype> order);
    // Groups the links at positions[0 … count) (every link in order when `positions` is null).
    static QList<LinkDay> group(const QList<SavedLink>& links, const qsizetype* positions,
                                qsizetype count, const QDateTime& now, const QTimeZone& timeZone,
                                const QLocale& locale);

    QDateTime m_id;
    QString m_label;
    QList<SavedLink> m_source;
    QList<qsizetype> m_order; // positions in m_source; empty: all of m_source as it stands
};
