// Whole numbers in JSON. The page reads every JSON number as a double, which
// holds a whole number exactly only within the safe integer range
// |n| <= 2^53 - 1; the core reads and writes whole numbers within it, and one
// reader decides what counts as one.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace kavrol {

inline constexpr std::int64_t SAFE_INTEGER_MAX = (std::int64_t{1} << 53) - 1;

constexpr bool isSafeInteger(std::int64_t n) { return n >= -SAFE_INTEGER_MAX && n <= SAFE_INTEGER_MAX; }

// A double that is a whole number in the safe range.
bool isSafeWhole(double d);

// The whole number a JSON value holds: an integer in the safe range, or a
// double with no fraction in it (the page may write 5 as 5.0); none for
// anything else.
std::optional<std::int64_t> exactInteger(const nlohmann::json& v);

}  // namespace kavrol
