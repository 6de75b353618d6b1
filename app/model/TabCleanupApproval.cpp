/*
 * Converts the tab-cleanup approval to and from the text it is stored as, matching only the two
 * exact texts.
 */
#include "TabCleanupApproval.h"

namespace TabCleanupApprovals {

QList<TabCleanupApproval> allCases()
{
    return {TabCleanupApproval::ask, TabCleanupApproval::immediate};
}

QString rawValue(TabCleanupApproval approval)
{
    // Any value other than immediate yields "ask".
    return approval == TabCleanupApproval::immediate ? QStringLiteral("immediate")
                                                     : QStringLiteral("ask");
}

std::optional<TabCleanupApproval> fromRawValue(const QString& raw)
{
    // Comparison is exact and case-sensitive, so "Ask" or " ask" give nothing.
    if (raw == u"ask")
        return TabCleanupApproval::ask;
    if (raw == u"immediate")
        return TabCleanupApproval::immediate;
    return std::nullopt;
}

} // namespace TabCleanupApprovals
