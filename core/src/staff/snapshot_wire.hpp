// Reading the hub's snapshot rows leniently: a row is a JSON object whose
// members may be missing, null or of a type an older or newer hub sends. The
// conversion never fails on a bad row; it asks these readers and drops what
// does not fit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"

namespace kavrol::snapshot {

using Json = kavrol::Json;

// The member `key` of an object when present and not null; nullptr otherwise
// (also when `row` is not an object).
const Json* present(const Json& row, std::string_view key);

// The rows of a section: the list `key` of `sections`, or an empty list when
// it is absent or not a list. Rows that are not objects are skipped by callers.
const Json& rowsOf(const Json& sections, std::string_view key);

// A whole number that a page's number holds exactly (|n| ≤ 2^53 − 1); a
// fractional, non-numeric or larger value is none.
std::optional<std::int64_t> safeInteger(const Json* v);
std::optional<std::int64_t> safeInteger(const Json& row, std::string_view key);

// A number as sent, or as a numeric text ("2.5"); none for anything else.
std::optional<double> numberOrText(const Json* v);

std::optional<std::string> text(const Json& row, std::string_view key);
// A text that is not empty after trimming, trimmed.
std::optional<std::string> trimmedText(const Json& row, std::string_view key);
std::optional<bool> flag(const Json& row, std::string_view key);
// An ISO time member in milliseconds; none when absent or unparseable.
std::optional<std::int64_t> timeMs(const Json& row, std::string_view key);

// The member copied as it is (null included) when the row has it.
void copyIfPresent(const Json& row, std::string_view from, Json& out, std::string_view to);

}  // namespace kavrol::snapshot
