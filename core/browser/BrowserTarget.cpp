/*
 * Picks the browser a capture acts on from facts the caller gathers, with no system calls of its
 * own.
 */
#include "browser/BrowserTarget.h"

namespace BrowserTarget {

std::optional<QString> resolve(const std::optional<QString>& front, const QSet<QString>& supported,
                               const QSet<QString>& running,
                               const std::optional<QString>& remembered, const QStringList& visible)
{
    const auto usable = [&](const QString& id) {
        return supported.contains(id) && running.contains(id);
    };
    // Example: a supported frontmost browser that is not running is skipped, and the remembered
    // one is tried next.
    if (front && usable(*front))
        return front;
    if (remembered && usable(*remembered))
        return remembered;
    for (const QString& owner : visible) {
        if (usable(owner))
            return owner;
    }
    // Copied before intersecting; the fallback applies only when exactly one browser qualifies,
    // and two or more give nothing.
    const QSet<QString> candidates = QSet<QString>(supported).intersect(running);
    if (candidates.size() == 1)
        return *candidates.cbegin();
    return std::nullopt;
}

} // namespace BrowserTarget
