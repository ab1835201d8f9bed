/*
 * Gives a JSON number as int64 only when it is exactly whole and representable: unsigned values
 * above INT64_MAX, and floats isSafeWhole rejects, give nullopt.
 */
#include "kavrol/boundary/json_number.hpp"

namespace kavrol {

std::optional<std::int64_t> exactInteger(const Json& v) {
  if (v.is_number_unsigned()) {
    const std::uint64_t n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  if (v.is_number_float() && isSafeWhole(v.get<double>())) return static_cast<std::int64_t>(v.get<double>());
  return std::nullopt;
}

}  // namespace kavrol
