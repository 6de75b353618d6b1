#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The user-facing message of a failure: a complete sentence, ready to show.
struct ErrorMessage {
    QString message;
    bool operator==(const ErrorMessage&) const = default;
};

// A value or the error that prevented it. Failures are values, never exceptions thrown
// across the event loop. `E` is ErrorMessage unless a subsystem has a richer error type
// (which should still carry its complete message).
template <typename T, typename E = ErrorMessage>
class Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : m_state(std::in_place_index<1>, std::move(error)) {}

    static Result failure(E error) { return Result(std::move(error)); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { return std::get<1>(m_state); }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> m_state;
};

// Success with nothing to return, or the error.
template <typename E = ErrorMessage>
class Status {
public:
    Status() = default;
    Status(E error) : m_error(std::move(error)) {}

    static Status success() { return Status(); }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const E& error() const { return *m_error; }

    bool operator==(const Status&) const = default;

private:
    std::optional<E> m_error;
};
