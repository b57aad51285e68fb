#pragma once
// A number that may be absent, in eight bytes. std::optional<double> takes sixteen (the flag is
// padded to the double's alignment), and a station holds nineteen of them: for data sets of
// millions of stations that padding alone is hundreds of megabytes.
//
// Absence is one particular NaN bit pattern that no arithmetic produces from numbers (a NaN result
// of arithmetic carries the default quiet-NaN payload or the payload of a NaN operand, and no
// operand ever holds this one: the absent value is never computed with). A NaN that is a value
// stays a value: storing any NaN, this pattern included, stores the default quiet NaN.
// The interface is that of std::optional<double>, and both convert into each other.

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace ostrel {

class OptionalNumber {
public:
    constexpr OptionalNumber() noexcept : bits_(kAbsent) {}
    constexpr OptionalNumber(std::nullopt_t) noexcept : bits_(kAbsent) {}
    constexpr OptionalNumber(double v) noexcept : bits_(encode(v)) {}
    constexpr OptionalNumber(const std::optional<double>& v) noexcept : bits_(v ? encode(*v) : kAbsent) {}

    constexpr operator std::optional<double>() const noexcept {
        return has_value() ? std::optional<double>(value_unchecked()) : std::nullopt;
    }

    constexpr bool has_value() const noexcept { return bits_ != kAbsent; }
    constexpr explicit operator bool() const noexcept { return has_value(); }
    // As with std::optional, `*` on an absent number is a fault of the caller; here it reads NaN.
    constexpr double operator*() const noexcept { return value_unchecked(); }
    constexpr double value() const {
        if (!has_value()) throw std::bad_optional_access();
        return value_unchecked();
    }
    constexpr double value_or(double fallback) const noexcept { return has_value() ? value_unchecked() : fallback; }
    constexpr void reset() noexcept { bits_ = kAbsent; }

    // Equal when both are absent or both hold equal numbers (a NaN equals nothing), as for
    // std::optional<double>.
    friend constexpr bool operator==(const OptionalNumber& a, const OptionalNumber& b) noexcept {
        if (!a.has_value() || !b.has_value()) return a.has_value() == b.has_value();
        return a.value_unchecked() == b.value_unchecked();
    }
    friend constexpr bool operator==(const OptionalNumber& a, const std::optional<double>& b) noexcept {
        return a == OptionalNumber(b);
    }
    friend constexpr bool operator==(const OptionalNumber& a, double b) noexcept {
        return a.has_value() && a.value_unchecked() == b;
    }
    friend constexpr bool operator==(const OptionalNumber& a, std::nullopt_t) noexcept { return !a.has_value(); }

private:
    // A quiet NaN with a payload of its own (the default quiet NaN is 0x7ff8000000000000).
    static constexpr std::uint64_t kAbsent = 0x7ff8'dead'0000'a5a5ULL;
    static constexpr std::uint64_t kQuietNaN = 0x7ff8'0000'0000'0000ULL;

    static constexpr std::uint64_t encode(double v) noexcept {
        return v != v ? kQuietNaN : std::bit_cast<std::uint64_t>(v);
    }
    constexpr double value_unchecked() const noexcept { return std::bit_cast<double>(bits_); }

    std::uint64_t bits_;
};

static_assert(sizeof(OptionalNumber) == sizeof(double));

// Declares, inside a record class, the accessors `name()` and `setter(value)` of its OptionalNumber
// member `name_`.
#define OSTREL_NUMBER_ACCESSORS(name, setter)              \
    const OptionalNumber& name() const { return name##_; } \
    void setter(OptionalNumber v) { name##_ = v; }

}  // namespace ostrel
