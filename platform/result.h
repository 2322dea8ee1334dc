// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one way a fallible function of the core says how it went: a CResult<T, E> holds either a
// value T or an error code E (an enum of the layer that failed). CResult<void, E> holds only
// whether it failed and why. Both must be looked at ([[nodiscard]]); the words a user reads are
// made from the code in one place per layer, never at the failure.
//
//     CResult<size_t, EFileCode> ReadAll(int fd, std::span<uint8_t> into);
//     if (auto read = ReadAll(fd, buffer); !read)
//         return Fail(read.Error());
//     else
//         use(*read);
//
// A small stand-in for C++23's std::expected, which the compilers this builds with do not all
// give in C++20.

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>

// The failure half of a result, made by Fail(code); converts to any CResult with that code type.
template <typename E> class [[nodiscard]] CFailure
{
public:
    static_assert(std::is_enum_v<E>, "an error is a code of its layer");
    constexpr explicit CFailure(E code) : m_code(code) {}
    constexpr E Code() const { return m_code; }

private:
    E m_code;
};

template <typename E> constexpr CFailure<E> Fail(E code)
{
    return CFailure<E>(code);
}

template <typename T, typename E> class [[nodiscard]] CResult
{
public:
    static_assert(std::is_enum_v<E>, "an error is a code of its layer");
    using ValueType = T;
    using ErrorType = E;

    // NOLINTNEXTLINE(google-explicit-constructor): a value converts to its success.
    constexpr CResult(T value) : m_value(std::move(value)) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a failure converts to any result of its code.
    constexpr CResult(CFailure<E> failure) : m_error(failure.Code()) {}

    [[nodiscard]] constexpr bool Ok() const { return m_value.has_value(); }
    constexpr explicit operator bool() const { return Ok(); }

    // The value; only of a result that is Ok().
    constexpr T& Value() &
    {
        assert(Ok());
        return *m_value;
    }
    [[nodiscard]] constexpr const T& Value() const&
    {
        assert(Ok());
        return *m_value;
    }
    constexpr T&& Value() &&
    {
        assert(Ok());
        return std::move(*m_value);
    }
    constexpr T& operator*() & { return Value(); }
    constexpr const T& operator*() const& { return Value(); }
    constexpr T* operator->() { return &Value(); }
    constexpr const T* operator->() const { return &Value(); }
    [[nodiscard]] constexpr T ValueOr(T fallback) const&
    {
        return Ok() ? *m_value : std::move(fallback);
    }

    // The code; only of a result that is not Ok().
    constexpr E Error() const
    {
        assert(!Ok());
        return m_error;
    }

private:
    std::optional<T> m_value;
    E m_error{};
};

template <typename E> class [[nodiscard]] CResult<void, E>
{
public:
    static_assert(std::is_enum_v<E>, "an error is a code of its layer");
    using ValueType = void;
    using ErrorType = E;

    constexpr CResult() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a failure converts to any result of its code.
    constexpr CResult(CFailure<E> failure) : m_bFailed(true), m_error(failure.Code()) {}

    [[nodiscard]] constexpr bool Ok() const { return !m_bFailed; }
    constexpr explicit operator bool() const { return Ok(); }
    constexpr E Error() const
    {
        assert(!Ok());
        return m_error;
    }

private:
    bool m_bFailed = false;
    E m_error{};
};

// The success of a result that carries no value: `return Success();`
struct CSuccess
{
    template <typename E>
    // NOLINTNEXTLINE(google-explicit-constructor)
    constexpr operator CResult<void, E>() const
    {
        return {};
    }
};
constexpr CSuccess Success()
{
    return {};
}

template <typename E> using CStatus = CResult<void, E>;
