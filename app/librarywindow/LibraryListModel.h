#pragma once

#include "library/LibraryChange.h"
#include "library/SavedLink.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimer>
#include <QUuid>

class AppModel;

// The rows of the library list: a heading per day group ("Today", "Yesterday", a date) or the
// one "Best matches" heading while a query is typed, each followed by its links. A row holds
// only the link's position in the model's library (8 bytes), so a large library costs little
// and nothing is copied.
//
// The rows depend on the library, the scope, the refinements, the query and the day; they are
// rebuilt only when one of those changes, and a burst of changes (clearing the filters publishes
// five) makes one rebuild, on the next turn of the event loop. After a change of the library the
// old rows name positions that may have moved, so they are rebuilt at the latest when next read. The day comes from the model's clock and is read again by one timer at
// the next midnight, so the headings roll over ("Today" becomes "Yesterday") without polling.
class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LinkPositionRole = Qt::UserRole + 1, IsHeadingRole };

    struct Group {
        QString label;
        qsizetype count = 0;
        int headingRow = 0;
    };

    explicit LibraryListModel(AppModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Row facts. Reading them first applies waiting changes (see ensureCurrent).
    bool isHeading(int row) const;
    // The link of a link row, or an empty link for any other row.
    const SavedLink& link(int row) const;
    qsizetype linkPosition(int row) const;
    int groupIndex(int row) const;
    const Group& group(int index) const { return m_groups.at(index); }
    const QList<Group>& groups() const { return m_groups; }
    bool isFirstInGroup(int row) const;
    bool isLastInGroup(int row) const;
    // The row showing the link with this id, or -1.
    int rowOfLink(const QUuid& id) const;
    // The number of links listed (headings not counted).
    qsizetype linkCount() const { return m_linkCount; }
    // True while a query is typed: one "Best matches" group.
    bool isRanked() const { return m_ranked; }

    // Rebuilds now when the library changed since the rows were built. Called before the rows
    // are painted or hit.
    void ensureCurrent() const;
    // Rebuilds now when any change is waiting.
    void refreshNow();
    bool isRefreshPending() const { return m_pending; }
    // How many times the rows were rebuilt (tests).
    int refreshCount() const { return m_refreshCount; }
    // How many times the whole library was grouped by day (tests).
    int dayIndexBuildCount() const { return m_dayIndexBuilds; }

    // The instant the day groups are computed against: the model's clock when the list is
    // entered and at each midnight.
    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& now);
    // Reads the model's clock again.
    void readClock();

Q_SIGNALS:
    // The rows were rebuilt. `keepsPlace` when the library or the day changed since the last
    // rebuild (the list then stays where it was); false when the scope, the refinements or the
    // query did (the list starts from its top).
    void refreshed(bool keepsPlace);

private:
    void schedule(bool libraryChanged);
    void refresh();
    void groupByDay(const QList<SavedLink>& links, const QList<qsizetype>& positions, QList<qint64>& rows,
                    QList<Group>& groups);
    void buildDayIndex(const QList<SavedLink>& links);
    // Makes the day index follow a change of the library; false when it cannot (it must then
    // be built again).
    bool followDays(const LibraryChange& change);
    void scheduleMidnight();
    QDateTime clock() const;

    AppModel& m_model;
    // A link position (>= 0) or a heading, -(group index + 1).
    QList<qint64> m_rows;
    QList<Group> m_groups;
    qsizetype m_linkCount = 0;
    bool m_ranked = false;
    bool m_pending = false;
    bool m_libraryChanged = false;
    bool m_listChanged = false; // the scope, a refinement or the query
    int m_refreshCount = 0;
    int m_dayIndexBuilds = 0;
    QDateTime m_now;
    QTimer m_midnight;

    // The whole library grouped by day, kept while the day stays the same and following each
    // change of the library: a scope or a refinement that leaves many links then takes its
    // groups from here in one pass instead of grouping them again.
    struct DayIndex {
        bool valid = false;
        QDate date;                // the local day it was made on
        QByteArray zone;           // and the time zone
        QList<qint32> order;       // every position, as the groups list them
        QList<qint32> groupStarts; // where each group starts in `order`, then order's size
        QStringList labels;
        QList<qint64> dayStarts;   // each group's LinkDay::id, in ms since 1970
    };
    DayIndex m_days;
};
