#pragma once

#include <QList>
#include <QString>

#include <optional>

// Whether a website cleanup shows its review first or closes the tabs at once. Stored as its
// raw value under "tabCleanupApproval".
enum class TabCleanupApproval { ask, immediate };

namespace TabCleanupApprovals {

// Both cases, `ask` first.
QList<TabCleanupApproval> allCases();

// "ask" or "immediate".
QString rawValue(TabCleanupApproval approval);

// The approval for exactly "ask" or "immediate"; nothing for any other text.
std::optional<TabCleanupApproval> fromRawValue(const QString& raw);

} // namespace TabCleanupApprovals
