/*
 * Maps usage events to and from their snake_case raw values and display titles, and carries counts
 * from gathering to the wire. UsageAccumulator collects capped counts per event only after
 * configure(true), since it starts disabled. drain turns those counts into a UsageBatch with a
 * fresh random id and empties the accumulator. The batch writes compact JSON, and fromJson reads
 * that JSON back with string keys, so names of unknown events survive the round trip.
 */
#include "usage/UsageEvent.h"

#include "common/JsonNumber.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace UsageEvents {

// Built once on first use and returned by reference; fromRawValue searches this list, so an event
// left out of it could never be parsed back.
const QList<UsageEvent>& allCases()
{
    static const QList<UsageEvent> cases = {
        UsageEvent::appOpened,   UsageEvent::linksSaved,    UsageEvent::clipboardSaved,
        UsageEvent::noteSaved,   UsageEvent::tagsSaved,     UsageEvent::linkOpened,
        UsageEvent::linkCopied,  UsageEvent::linksArchived, UsageEvent::importanceLabeled,
    };
    return cases;
}

QString rawValue(UsageEvent event)
{
    switch (event) {
    case UsageEvent::appOpened: return QStringLiteral("app_opened");
    case UsageEvent::linksSaved: return QStringLiteral("links_saved");
    case UsageEvent::clipboardSaved: return QStringLiteral("clipboard_saved");
    case UsageEvent::noteSaved: return QStringLiteral("note_saved");
    case UsageEvent::tagsSaved: return QStringLiteral("tags_saved");
    case UsageEvent::linkOpened: return QStringLiteral("link_opened");
    case UsageEvent::linkCopied: return QStringLiteral("link_copied");
    case UsageEvent::linksArchived: return QStringLiteral("links_archived");
    case UsageEvent::importanceLabeled: return QStringLiteral("importance_labeled");
    }
    return {};
}

// Exact, case-sensitive comparison against each of the nine raw values, so "App_Opened" gives
// nothing.
std::optional<UsageEvent> fromRawValue(const QString& text)
{
    for (UsageEvent event : allCases()) {
        if (rawValue(event) == text)
            return event;
    }
    return std::nullopt;
}

QString title(UsageEvent event)
{
    // Example: "importance_labeled" splits into "importance" and "labeled", each is lower-cased
    // and its first letter upper-cased, and they are joined with a space as "Importance Labeled".
    QStringList words = rawValue(event).split(QLatin1Char('_'));
    for (QString& word : words) {
        word = word.toLower();
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}

} // namespace UsageEvents

// Counts of zero or below are dropped. Each construction draws a new UUID, so two batches built
// from equal counts still compare unequal.
UsageBatch::UsageBatch(const QHash<UsageEvent, int>& eventCounts) : batchID(QUuid::createUuid())
{
    for (auto it = eventCounts.cbegin(); it != eventCounts.cend(); ++it) {
        if (it.value() > 0)
            counts.insert(UsageEvents::rawValue(it.key()), it.value());
    }
}

QByteArray UsageBatch::toJson() const
{
    QJsonObject countObject;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        countObject.insert(it.key(), it.value());
    // The id is written without braces and in upper case, a form QUuid::fromString accepts when
    // fromJson reads it back.
    const QJsonObject object{
        {QStringLiteral("batchID"), batchID.toString(QUuid::WithoutBraces).toUpper()},
        {QStringLiteral("counts"), countObject},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// All or nothing: a non-object document, a missing or mistyped member, an id that is not a UUID,
// or any one count that JsonNumber::whole<int> rejects refuses the whole batch. Zero or negative
// counts and unknown keys are kept as given.
std::optional<UsageBatch> UsageBatch::fromJson(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue id = object.value(QStringLiteral("batchID"));
    const QJsonValue countValue = object.value(QStringLiteral("counts"));
    if (!id.isString() || !countValue.isObject())
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(id.toString());
    if (uuid.isNull())
        return std::nullopt;
    QMap<QString, int> counts;
    const QJsonObject countObject = countValue.toObject();
    for (auto it = countObject.constBegin(); it != countObject.constEnd(); ++it) {
        const std::optional<int> count = JsonNumber::whole<int>(it.value());
        if (!count)
            return std::nullopt;
        counts.insert(it.key(), *count);
    }
    return UsageBatch(uuid, counts);
}

void UsageAccumulator::configure(bool enabled)
{
    // Switching off discards pending counts, so nothing gathered before opting out is ever
    // drained.
    m_enabled = enabled;
    if (!enabled)
        m_counts.clear();
}

void UsageAccumulator::record(UsageEvent event, int count)
{
    if (!m_enabled || count < 1)
        return;
    const int old = m_counts.value(event, 0);
    // The inner min keeps the sum at most 2000, so it cannot overflow. Example: old 995, count 20
    // gives min(995 + 20, 1000) = 1000.
    m_counts.insert(event, std::min(old + std::min(count, maximumCount), maximumCount));
}

std::optional<UsageBatch> UsageAccumulator::drain()
{
    // An enabled accumulator with no counts yields no batch rather than an empty one.
    if (!m_enabled || m_counts.isEmpty())
        return std::nullopt;
    UsageBatch batch(m_counts);
    m_counts.clear();
    return batch;
}
