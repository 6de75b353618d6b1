/*
 * Converts an importance label to and from its stored raw text and gives its display title;
 * fromRawValue accepts only the exact lower-case raw texts.
 */
#include "library/LinkImportance.h"

std::optional<LinkImportance> LinkImportance::fromRawValue(QStringView raw)
{
    if (raw == u"important")
        return important;
    if (raw == u"notNeeded")
        return notNeeded;
    return std::nullopt;
}

QString LinkImportance::rawValue() const
{
    // Any value other than important maps to notNeeded.
    return m_value == important ? QStringLiteral("important") : QStringLiteral("notNeeded");
}

QString LinkImportance::title() const
{
    return m_value == important ? QStringLiteral("Important") : QStringLiteral("Not needed");
}
