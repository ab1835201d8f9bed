/*
 * Implements the lenient readers declared in the header. Every member reader goes through present,
 * so a missing member, a null, or a row that is not an object all read as none instead of
 * throwing. Whole numbers are limited to ±(2^53 − 1) whether they arrive as integers or as whole
 * floats. Numeric texts must be plain decimals, and times are read with the hub time parser.
 */
#include "staff/snapshot_wire.hpp"

#include <cmath>
#include <cstdlib>

#include "kavrol/sync/hub_time.hpp"
#include "kavrol/text/trim.hpp"

namespace kavrol::snapshot {

namespace {

// 2^53 − 1, the largest integer a page's number holds exactly.
constexpr std::int64_t SAFE_LIMIT = 9'007'199'254'740'991;

// A static empty list, so rowsOf can return a reference even when the section is missing.
const Json EMPTY_LIST = Json::array();

}  // namespace

const Json* present(const Json& row, std::string_view key) {
  if (!row.is_object()) return nullptr;
  const auto found = row.find(key);
  return found == row.end() || found->is_null() ? nullptr : &*found;
}

const Json& rowsOf(const Json& sections, std::string_view key) {
  const Json* rows = present(sections, key);
  return rows && rows->is_array() ? *rows : EMPTY_LIST;
}

std::optional<std::int64_t> safeInteger(const Json* v) {
  if (!v) return std::nullopt;
  // Unsigned values are checked first, because one above the int64 range would not survive
  // get<std::int64_t>; for example, 2^63 sent unsigned gives none.
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(SAFE_LIMIT))
      return std::nullopt;
    const auto n = v->get<std::int64_t>();
    if (n > SAFE_LIMIT || n < -SAFE_LIMIT) return std::nullopt;
    return n;
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    // For example, 3.0 gives 3, while 3.5, NaN, infinity and 1e300 give none.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > static_cast<double>(SAFE_LIMIT)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<std::int64_t> safeInteger(const Json& row, std::string_view key) {
  return safeInteger(present(row, key));
}

std::optional<double> numberOrText(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number()) {
    const double d = v->get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (!v->is_string()) return std::nullopt;
  const std::string_view s = trimText(v->get_ref<const std::string&>());
  if (s.empty()) return std::nullopt;
  // Plain decimal notation only: digits, an optional sign and one point.
  std::size_t digits = 0, points = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9')
      ++digits;
    else if (c == '.')
      ++points;
    else if (!((c == '-' || c == '+') && i == 0))
      return std::nullopt;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  // strtod needs a null-terminated string, and a string_view does not guarantee one.
  const std::string copy(s);
  const double d = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<std::string> text(const Json& row, std::string_view key) {
  const Json* v = present(row, key);
  return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

std::optional<std::string> trimmedText(const Json& row, std::string_view key) {
  const auto t = text(row, key);
  if (!t) return std::nullopt;
  const std::string_view trimmed = trimText(*t);
  return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed));
}

std::optional<bool> flag(const Json& row, std::string_view key) {
  const Json* v = present(row, key);
  return v && v->is_boolean() ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<std::int64_t> timeMs(const Json& row, std::string_view key) {
  const auto t = text(row, key);
  return t ? parseHubTime(*t) : std::nullopt;
}

void copyIfPresent(const Json& row, std::string_view from, Json& out, std::string_view to) {
  if (!row.is_object()) return;
  const auto found = row.find(from);
  // Unlike present, a null member is copied too, and a missing one leaves `out` untouched.
  if (found != row.end()) out[std::string(to)] = *found;
}

}  // namespace kavrol::snapshot
