// Whole numbers in JSON. A number written with a fraction or an exponent is
// read as a double, which holds a whole number exactly only within the safe
// integer range |n| <= SAFE_INTEGER_MAX (the page reads every number so); one
// written as an integer is exact as long as it fits 64 bits. This one reader
// decides what counts as a whole number; the rules keep their amounts within
// the safe range with their own texts.
#pragma once

#include <cstdint>
#include <optional>

#include "kavrol/boundary/json.hpp"
#include "kavrol/money/money.hpp"

namespace kavrol {

// The whole number a JSON value holds: an integer that fits 64 bits, or a
// double with no fraction in the safe range (the page may write 5 as 5.0);
// none for anything else.
std::optional<std::int64_t> exactInteger(const Json& v);

}  // namespace kavrol
