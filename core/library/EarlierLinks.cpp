#include "library/EarlierLinks.h"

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
    // Before the first earlier link: a link put in at the front (a link moved there from
    // further down is taken for a new one, which only costs working out its facts again).
    if (earlier < 0)
        return -1;
    // One link put in or taken out just before this one.
    for (const qsizetype near : {earlier + 1, earlier - 1}) {
        if (near >= 0 && near < m_earlierSize && m_earlierID(near) == id) {
            m_shift = position - near;
            return near;
        }
    }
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
