#pragma once

#include <QList>
#include <QString>

#include <optional>

// The user's importance label of a saved link, stored as its raw value.
// Used like an enumeration: LinkImportance::important, switch (importance) { … }.
class LinkImportance {
public:
    enum Value { important, notNeeded };

    constexpr LinkImportance(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // Both labels, important first.
    static QList<LinkImportance> allCases() { return {important, notNeeded}; }

    // The label for "important" or "notNeeded"; nothing for any other text (case counts).
    static std::optional<LinkImportance> fromRawValue(QStringView raw);

    // "important" or "notNeeded".
    QString rawValue() const;

    // The display text: "Important" or "Not needed".
    QString title() const;

private:
    Value m_value;
};

// A suggested label (or none) with the sentence that explains it.
struct ImportanceSuggestion {
    std::optional<LinkImportance> importance;
    QString reason;

    bool operator==(const ImportanceSuggestion& other) const
    {
        return importance == other.importance && reason == other.reason;
    }
};
