/*
 * Turns the model's visible or best-matching link positions into flat rows of qint64, where
 * negative entries are group headings. Change signals only record what changed and queue one
 * refreshNow on the event loop; ensureCurrent rebuilds sooner when the library itself changed,
 * because old positions may be stale. Without a query, groupByDay either groups a few links
 * directly or filters a cached day index of the whole library. followDays patches that index in
 * place for small library changes, and buildDayIndex rebuilds it otherwise. A single-shot timer
 * rereads the clock just after local midnight so day labels roll over.
 */
#include "LibraryListModel.h"

#include "LibraryControls.h"

#include "model/AppModel.h"

#include "days/LinkDay.h"
#include "days/ReferenceTime.h"
#include "search/TextRules.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// A change that moves more links than this is followed by building the day index again.
constexpr qsizetype kMostLinksFollowed = 64;

// A static default lets link() return a reference for heading rows and out-of-range rows that
// stays valid for the life of the program.
const SavedLink& emptyLink()
{
    static const SavedLink none;
    return none;
}

// Day boundaries are taken in the system time zone, so "today" follows the local calendar.
QDate localDate(const QDateTime& instant)
{
    return instant.toTimeZone(QTimeZone::systemTimeZone()).date();
}

} // namespace

LibraryListModel::LibraryListModel(AppModel& model, QObject* parent)
    : QAbstractListModel(parent), m_model(model)
{
    m_now = clock();
    m_midnight.setSingleShot(true);
    // A precise timer keeps the long wait to millisecond accuracy rather than a few percent of it,
    // so the timeout lands just after midnight.
    m_midnight.setTimerType(Qt::PreciseTimer);
    connect(&m_midnight, &QTimer::timeout, this, &LibraryListModel::readClock);

    connect(&model, &AppModel::libraryChanged, this, [this] {
        const LibraryChange* change = m_model.libraryChangeBeingReported();
        // A valid index is patched through the reported change if possible. When no change is
        // reported, or the patch fails, the index is invalidated so the next large grouping
        // rebuilds it.
        if (m_days.valid && (!change || !followDays(*change)))
            m_days.valid = false;
        schedule(true);
    });
    for (auto changed : {&AppModel::filterChanged, &AppModel::queryChanged, &AppModel::searchEverywhereChanged,
                         &AppModel::selectedTagChanged, &AppModel::selectedDomainChanged,
                         &AppModel::notesOnlyChanged}) {
        // Scope and query changes set m_listChanged so the next refreshed signal carries
        // keepsPlace false.
        connect(&model, changed, this, [this] {
            m_listChanged = true;
            schedule(false);
        });
    }
    refresh();
    scheduleMidnight();
}

QDateTime LibraryListModel::clock() const
{
    const auto& now = m_model.environment().now;
    // The environment's now hook, when set, replaces the system clock; otherwise the current UTC
    // time is used.
    return now ? ReferenceTime::toDateTime(now()) : QDateTime::currentDateTimeUtc();
}

void LibraryListModel::readClock()
{
    setNow(clock());
}

void LibraryListModel::setNow(const QDateTime& now)
{
    // Only a change of local date queues a rebuild, and it is not marked as a library change, so
    // ensureCurrent does not force it early.
    const bool newDay = localDate(now) != localDate(m_now);
    m_now = now;
    if (newDay)
        schedule(false);
    scheduleMidnight();
}

void LibraryListModel::scheduleMidnight()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime local = m_now.toTimeZone(zone);
    const QDateTime midnight(local.date().addDays(1), QTime(0, 0), zone);
    // A little after midnight, so the clock read then is surely in the new day.
    const qint64 wait = std::clamp<qint64>(m_now.msecsTo(midnight) + 20, 20, 24 * 3600 * 1000);
    m_midnight.start(int(wait));
}

void LibraryListModel::schedule(bool libraryChanged)
{
    // The library flag accumulates across a burst of calls; only the first call queues a rebuild.
    m_libraryChanged = m_libraryChanged || libraryChanged;
    if (m_pending)
        return;
    m_pending = true;
    // Queuing the rebuild lets every signal emitted in the same turn of the event loop share one
    // rebuild.
    QMetaObject::invokeMethod(this, &LibraryListModel::refreshNow, Qt::QueuedConnection);
}

void LibraryListModel::refreshNow()
{
    // This does nothing when ensureCurrent has already rebuilt and cleared m_pending.
    if (m_pending)
        refresh();
}

void LibraryListModel::ensureCurrent() const
{
    // Rows of an earlier library name positions that may have moved: they are rebuilt before
    // anyone reads them. Rows of an earlier scope or query are still rows of this library and
    // wait for the coalesced rebuild.
    if (m_pending && m_libraryChanged)
        const_cast<LibraryListModel*>(this)->refresh();
}

void LibraryListModel::refresh()
{
    m_pending = false;
    // The place is kept unless a scope, refinement or query change is part of this rebuild;
    // std::exchange also clears that flag.
    const bool keepsPlace = !std::exchange(m_listChanged, false);
    m_libraryChanged = false;
    const QList<SavedLink>& links = m_model.library().links();

    QList<qint64> rows;
    QList<Group> groups;
    qsizetype linkCount = 0;
    const bool ranked = !TextRules::isBlank(m_model.query());
    if (ranked) {
        const QList<qsizetype> positions = m_model.bestMatchPositions();
        if (!positions.isEmpty()) {
            // The heading value -1 means group 0, and its headingRow is 0. With no matches, the
            // rows and groups stay empty.
            rows.reserve(positions.size() + 1);
            groups.append(Group{QStringLiteral("Best matches"), positions.size(), 0});
            rows.append(-1);
            rows.append(positions.begin(), positions.end());
            linkCount = positions.size();
        }
    } else {
        const QList<qsizetype> positions = m_model.visibleLinkPositions();
        groupByDay(links, positions, rows, groups);
        linkCount = positions.size();
    }

    // The rows are replaced wholesale, so views get a reset rather than per-row signals.
    beginResetModel();
    m_rows = std::move(rows);
    m_groups = std::move(groups);
    m_linkCount = linkCount;
    m_ranked = ranked;
    ++m_refreshCount;
    endResetModel();
    Q_EMIT refreshed(keepsPlace);
}

void LibraryListModel::groupByDay(const QList<SavedLink>& links, const QList<qsizetype>& positions,
                                  QList<qint64>& rows, QList<Group>& groups)
{
    // A few links are grouped on their own. Many are picked out of the whole library's groups,
    // which gives the same groups in the same order as long as the positions come in library
    // order (links made at the same instant then keep that order in both).
    const bool many = positions.size() >= links.size() / 8 && links.size() < std::numeric_limits<qint32>::max()
                      && std::is_sorted(positions.cbegin(), positions.cend());
    if (!many) {
        const QList<LinkDay> days = LinkDay::group(links, positions, m_now, QTimeZone::systemTimeZone(), QLocale());
        rows.reserve(positions.size() + days.size());
        groups.reserve(days.size());
        for (const LinkDay& day : days) {
            // headingRow is taken before the heading is appended, and the heading's value
            // -(groups.size()) after the append equals -(index + 1).
            groups.append(Group{day.label(), day.count(), int(rows.size())});
            rows.append(-qint64(groups.size()));
            for (qsizetype i = 0; i < day.count(); ++i)
                rows.append(day.position(i));
        }
        return;
    }

    const QDate today = localDate(m_now);
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // The index is rebuilt when it is invalid or was made on another local day or in another zone,
    // since its labels and groups would then differ.
    if (!m_days.valid || m_days.date != today || m_days.zone != zone)
        buildDayIndex(links);
    // A mask over the whole library makes each index entry's visibility check constant time.
    QList<bool> shown(links.size(), false);
    for (qsizetype position : positions)
        shown[position] = true;
    rows.reserve(positions.size() + m_days.labels.size());
    for (qsizetype g = 0; g + 1 < m_days.groupStarts.size(); ++g) {
        qsizetype count = 0;
        for (qsizetype k = m_days.groupStarts[g]; k < m_days.groupStarts[g + 1]; ++k) {
            const qint32 position = m_days.order[k];
            if (!shown[position])
                continue;
            // The heading is added only at a group's first shown link, so groups with nothing
            // shown get no row; the count is filled in afterwards.
            if (count++ == 0) {
                groups.append(Group{m_days.labels[g], 0, int(rows.size())});
                rows.append(-qint64(groups.size()));
            }
            rows.append(position);
        }
        if (count > 0)
            groups.last().count = count;
    }
}

void LibraryListModel::buildDayIndex(const QList<SavedLink>& links)
{
    const QList<LinkDay> days = LinkDay::group(links, m_now, QTimeZone::systemTimeZone(), QLocale());
    DayIndex index;
    index.valid = true;
    index.date = localDate(m_now);
    index.zone = QTimeZone::systemTimeZoneId();
    index.order.reserve(links.size());
    index.groupStarts.reserve(days.size() + 1);
    index.labels.reserve(days.size());
    index.dayStarts.reserve(days.size());
    for (const LinkDay& day : days) {
        index.groupStarts.append(qint32(index.order.size()));
        index.labels.append(day.label());
        index.dayStarts.append(day.id().toMSecsSinceEpoch());
        for (qsizetype i = 0; i < day.count(); ++i)
            index.order.append(qint32(day.position(i)));
    }
    // A closing entry equal to the order size lets group g span groupStarts[g] to groupStarts[g +
    // 1] for every g, including the last.
    index.groupStarts.append(qint32(index.order.size()));
    m_days = std::move(index);
    ++m_dayIndexBuilds;
}

bool LibraryListModel::followDays(const LibraryChange& change)
{
    const QList<SavedLink>& links = m_model.library().links();
    const qsizetype inserted = change.insertedAtFront.size();
    // The index is abandoned for a whole-library change, for more than 64 inserted and replaced
    // links, for an index from another day or zone, for a size that does not add up from the
    // change, or for a library beyond qint32.
    if (change.whole || inserted + change.replaced.size() > kMostLinksFollowed
        || m_days.date != localDate(m_now) || m_days.zone != QTimeZone::systemTimeZoneId()
        || m_days.order.size() - change.removed.size() + inserted != links.size()
        || links.size() >= std::numeric_limits<qint32>::max())
        return false;
    DayIndex& days = m_days;

    // The links taken out leave their groups; the others move up past them and down past the
    // links put in at the front.
    if (!change.removed.isEmpty() || inserted > 0) {
        // Each old position maps to its new one, or to -1 if it was removed. With removed {1} and
        // 2 inserted: 0→2, 1→-1, 2→3. A single cursor walks removed, so it must be in ascending
        // order.
        QList<qint32> renumbered(days.order.size());
        qsizetype gone = 0;
        for (qsizetype p = 0; p < renumbered.size(); ++p) {
            const bool removed = gone < change.removed.size() && change.removed[gone] == p;
            gone += removed;
            renumbered[p] = removed ? -1 : qint32(p - gone + inserted);
        }
        qsizetype kept = 0;
        // The groups are compacted in place: kept never passes k, so no unread entry is
        // overwritten, and each group's end is read before its start is rewritten.
        for (qsizetype g = 0; g + 1 < days.groupStarts.size(); ++g) {
            const qsizetype from = days.groupStarts[g];
            const qsizetype to = days.groupStarts[g + 1];
            days.groupStarts[g] = qint32(kept);
            for (qsizetype k = from; k < to; ++k) {
                if (const qint32 position = renumbered[days.order[k]]; position >= 0)
                    days.order[kept++] = position;
            }
        }
        days.order.resize(kept);
        days.groupStarts.last() = qint32(kept);
    }

    // groupStarts is ascending, so the scan from the end stops at the first group starting at or
    // before k.
    const auto takeOut = [&days](qsizetype k) {
        days.order.removeAt(k);
        for (qsizetype g = days.groupStarts.size() - 1; g >= 0 && days.groupStarts[g] > k; --g)
            --days.groupStarts[g];
    };
    // A replaced link may have another date: it is taken out and put in again.
    QList<qsizetype> placed(inserted);
    std::iota(placed.begin(), placed.end(), qsizetype(0));
    for (const auto& entry : change.replaced) {
        const qsizetype position = entry.first;
        if (placed.contains(position))
            continue;
        const qsizetype k = days.order.indexOf(qint32(position));
        if (k < 0)
            return false;
        takeOut(k);
        placed.append(position);
    }
    // Sorting puts the positions in library order, which LinkDay::group needs for same-instant
    // ties.
    std::sort(placed.begin(), placed.end());

    // Each placed link goes into the group of its day (made when there is none yet), where the
    // day's newer links and its links of the same instant that come earlier in the library
    // stay before it, as LinkDay::group orders them.
    for (const LinkDay& day : LinkDay::group(links, placed, m_now, QTimeZone::systemTimeZone(), QLocale())) {
        const qint64 start = day.id().toMSecsSinceEpoch();
        // dayStarts is newest first, so the comparator a > b finds the first group not newer than
        // this day.
        const auto after = std::lower_bound(days.dayStarts.cbegin(), days.dayStarts.cend(), start,
                                            [](qint64 a, qint64 b) { return a > b; });
        const qsizetype g = after - days.dayStarts.cbegin();
        if (g == days.dayStarts.size() || days.dayStarts[g] != start) {
            days.dayStarts.insert(g, start);
            days.labels.insert(g, day.label());
            // The new group copies the start of the group it precedes (or the closing entry), so
            // it begins empty.
            days.groupStarts.insert(g, days.groupStarts[g]);
        }
        for (qsizetype i = 0; i < day.count(); ++i) {
            const qint32 position = qint32(day.position(i));
            const double createdAt = links[position].createdAt;
            qsizetype k = days.groupStarts[g];
            const qsizetype end = days.groupStarts[g + 1];
            for (; k < end; ++k) {
                const double other = links[days.order[k]].createdAt;
                // A NaN breaks the ordering comparison, so the index is rebuilt instead.
                if (std::isnan(other) || std::isnan(createdAt))
                    return false; // not an order LinkDay::group keeps
                if (!(other > createdAt || (other == createdAt && days.order[k] < position)))
                    break;
            }
            days.order.insert(k, position);
            // Every later group start moves down one for the inserted entry.
            for (qsizetype h = g + 1; h < days.groupStarts.size(); ++h)
                ++days.groupStarts[h];
        }
    }

    // Groups left without links go.
    for (qsizetype g = days.dayStarts.size() - 1; g >= 0; --g) {
        if (days.groupStarts[g] == days.groupStarts[g + 1]) {
            days.groupStarts.removeAt(g);
            days.labels.removeAt(g);
            days.dayStarts.removeAt(g);
        }
    }
    return true;
}

int LibraryListModel::rowCount(const QModelIndex& parent) const
{
    ensureCurrent();
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const
{
    ensureCurrent();
    // Rows can shrink between a view's read and this call, so the row is bounds-checked.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = index.row();
    const bool heading = isHeading(row);
    switch (role) {
    case Qt::DisplayRole:
        return heading ? group(groupIndex(row)).label : link(row).title;
    case Qt::AccessibleTextRole:
        if (heading)
            return group(groupIndex(row)).label + QStringLiteral(", ")
                   + LibraryText::linkCount(group(groupIndex(row)).count);
        return link(row).title + QStringLiteral(", ") + link(row).domain()
               + (link(row).isArchived ? QStringLiteral(", Archived") : QString());
    case LinkPositionRole:
        return heading ? QVariant() : QVariant::fromValue(linkPosition(row));
    case IsHeadingRole:
        return heading;
    default:
        return {};
    }
}

bool LibraryListModel::isHeading(int row) const
{
    ensureCurrent();
    return row >= 0 && row < m_rows.size() && m_rows.at(row) < 0;
}

qsizetype LibraryListModel::linkPosition(int row) const
{
    ensureCurrent();
    if (row < 0 || row >= m_rows.size() || m_rows.at(row) < 0)
        return -1;
    return qsizetype(m_rows.at(row));
}

const SavedLink& LibraryListModel::link(int row) const
{
    const qsizetype position = linkPosition(row);
    const QList<SavedLink>& links = m_model.library().links();
    // A stored position is checked against the current library size before it is read.
    return position >= 0 && position < links.size() ? links.at(position) : emptyLink();
}

int LibraryListModel::groupIndex(int row) const
{
    ensureCurrent();
    if (row < 0 || row >= m_rows.size() || m_groups.isEmpty())
        return -1;
    if (m_rows.at(row) < 0)
        return int(-m_rows.at(row) - 1);
    // The last group whose heading comes before the row.
    const auto after = std::upper_bound(m_groups.cbegin(), m_groups.cend(), row,
                                        [](int r, const Group& g) { return r < g.headingRow; });
    return int(after - m_groups.cbegin()) - 1;
}

bool LibraryListModel::isFirstInGroup(int row) const
{
    return !isHeading(row) && isHeading(row - 1);
}

bool LibraryListModel::isLastInGroup(int row) const
{
    ensureCurrent();
    // A link row is last when the next row is a heading or the list ends.
    return !isHeading(row) && (row + 1 >= m_rows.size() || m_rows.at(row + 1) < 0);
}

int LibraryListModel::rowOfLink(const QUuid& id) const
{
    ensureCurrent();
    const QList<SavedLink>& links = m_model.library().links();
    // The scan is linear over all rows, so the cost grows with the list.
    for (int row = 0; row < m_rows.size(); ++row) {
        const qint64 position = m_rows.at(row);
        if (position >= 0 && position < links.size() && links.at(position).id == id)
            return row;
    }
    return -1;
}
