#pragma once

#include <QJsonValue>

#include <limits>
#include <optional>
#include <type_traits>

namespace JsonNumber {

// A JSON number read as a whole number of type Int: nothing when the value is not a number,
// has a fraction, or lies outside Int's range (converting such a value would be undefined).
// Numbers written as integers are read exactly, beyond 2^53 too.
template <typename Int> std::optional<Int> whole(const QJsonValue& value)
{
    static_assert(std::is_integral_v<Int> && std::is_signed_v<Int> && sizeof(Int) <= sizeof(qint64));
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its default for a fraction or a number beyond the range of qint64.
    const qint64 number = value.toInteger(0);
    if (number == 0 && value.toDouble() != 0)
        return std::nullopt;
    if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
        return std::nullopt;
    return Int(number);
}

} // namespace JsonNumber
