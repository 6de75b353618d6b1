#pragma once

#include "library/SavedLink.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

// Finds, for each link of a changed list, the position of the link with the same id in the list
// it was changed from. Links mostly keep their order: the position that the previous link's
// match suggests is tried first, and the ids are looked up only when that guess fails. Ask for
// the positions in list order.
class EarlierLinks {
public:
    EarlierLinks(qsizetype earlierSize, qsizetype laterSize,
                 std::function<QUuid(qsizetype)> earlierID);

    // The earlier position of the link with `id` at `position` of the changed list, or -1. A
    // link may be answered -1 though it is in the earlier list (one moved to the front): take
    // -1 as "work it out anew", never as "certainly new".
    qsizetype positionOf(qsizetype position, const QUuid& id);

    // True when both texts are the very same shared data. Holding a copy of a link's text keeps
    // its data shared, so a text that changed since (by assignment or in place) has other data:
    // this tells an unchanged text without comparing it.
    static bool sameData(const QString& a, const QString& b)
    {
        return a.size() == b.size() && a.constData() == b.constData();
    }
    static bool sameData(const QStringList& a, const QStringList& b)
    {
        return a.size() == b.size() && a.constData() == b.constData();
    }

private:
    qsizetype m_earlierSize;
    qsizetype m_shift;
    std::function<QUuid(qsizetype)> m_earlierID;
    QHash<QUuid, qsizetype> m_positionOfID;
};
