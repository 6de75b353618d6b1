#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// The nine anonymous usage events. No link, title, URL or other content ever enters a count.
enum class UsageEvent {
    appOpened,
    linksSaved,
    clipboardSaved,
    noteSaved,
    tagsSaved,
    linkOpened,
    linkCopied,
    linksArchived,
    importanceLabeled,
};

inline size_t qHash(UsageEvent event, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(event), seed);
}

namespace UsageEvents {
// Every event, in order (the owner report lists them in this order).
const QList<UsageEvent>& allCases();
// "app_opened" … "importance_labeled".
QString rawValue(UsageEvent event);
// Exactly the nine raw values; nothing for any other text.
std::optional<UsageEvent> fromRawValue(const QString& text);
// The raw value with "_" as spaces, capitalised word by word: "Importance Labeled".
QString title(UsageEvent event);
} // namespace UsageEvents

// One batch on the wire: a new random id and the counts above zero by event raw value.
struct UsageBatch {
    QUuid batchID;
    QMap<QString, int> counts;

    // A new id; only counts above zero, keyed by raw value.
    explicit UsageBatch(const QHash<UsageEvent, int>& counts);
    UsageBatch(QUuid batchID, QMap<QString, int> counts)
        : batchID(batchID), counts(std::move(counts))
    {
    }

    bool operator==(const UsageBatch&) const = default;

    // Compact JSON: {"batchID":"<UPPER-CASE UUID>","counts":{"app_opened":1,…}}.
    QByteArray toJson() const;
    // Requires both members, with an id that is a UUID and whole-number counts.
    static std::optional<UsageBatch> fromJson(const QByteArray& data);
};

// The counts of the batch being gathered. Each event counts at most 1000 per batch.
class UsageAccumulator {
public:
    static constexpr int maximumCount = 1000;

    bool enabled() const { return m_enabled; }
    // Stores the flag; switching off drops every count.
    void configure(bool enabled);
    // Adds min(count, 1000) to the event, capped at 1000; nothing unless enabled and count ≥ 1.
    void record(UsageEvent event, int count = 1);
    // The counts so far as one batch, starting a new empty one; nothing when disabled or empty.
    std::optional<UsageBatch> drain();

    // The current count of an event (0 when it has none).
    int count(UsageEvent event) const { return m_counts.value(event, 0); }

private:
    bool m_enabled = false;
    QHash<UsageEvent, int> m_counts;
};
