#pragma once

#include <QString>

// The order of names shown to the user (tags, websites, tab titles): ascending, case-insensitive,
// locale-aware, with digits compared by numeric value ("tag2" before "tag10").
namespace NameOrder {

// Negative when `a` comes first, positive when `b` does, 0 when the order cannot tell them apart.
int compare(const QString& a, const QString& b);

inline bool lessThan(const QString& a, const QString& b)
{
    return compare(a, b) < 0;
}

} // namespace NameOrder
