/*
 * Finds where a link at a later position sat in an earlier list: it tries the last known offset
 * between the lists first, and on a miss builds an id-to-position table once, relearns the offset,
 * or returns -1.
 */
#include "EarlierLinks.h"

EarlierLinks::EarlierLinks(qsizetype earlierSize, qsizetype laterSize,
                           std::function<QUuid(qsizetype)> earlierID)
    : m_earlierSize(earlierSize), m_shift(laterSize - earlierSize), m_earlierID(std::move(earlierID))
{
}

qsizetype EarlierLinks::positionOf(qsizetype position, const QUuid& id)
{
    qsizetype earlier = position - m_shift;
    if (earlier >= 0 && earlier < m_earlierSize && m_earlierID(earlier) == id)
        return earlier;
    if (m_positionOfID.isEmpty()) {
        m_positionOfID.reserve(m_earlierSize);
        for (qsizetype k = 0; k < m_earlierSize; ++k)
            m_positionOfID.insert(m_earlierID(k), k);
    }
    earlier = m_positionOfID.value(id, -1);
    if (earlier >= 0)
        m_shift = position - earlier;
    return earlier;
}
