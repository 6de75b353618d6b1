#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Which browser a capture acts on, decided from what is frontmost, running, remembered and
// visible. Pure: the caller gathers the facts.
namespace BrowserTarget {

// The first rule that yields an identifier wins: the frontmost application, the remembered
// browser, the first owner of a visible window (front to back) — each only when it is both
// supported and running — and finally the one supported browser that runs, if exactly one does.
std::optional<QString> resolve(const std::optional<QString>& front, const QSet<QString>& supported,
                               const QSet<QString>& running,
                               const std::optional<QString>& remembered,
                               const QStringList& visible);

} // namespace BrowserTarget
