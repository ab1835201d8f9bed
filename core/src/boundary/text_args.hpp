// Argument readers for the language and printing functions at the JSON
// boundary: texts, languages, and the value of a refused argument as the page
// would write it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "kavrol/boundary/api.hpp"
#include "kavrol/boundary/json_number.hpp"
#include "kavrol/text/locale.hpp"

namespace kavrol::api {

inline std::string argName(std::size_t index) { return "argument " + std::to_string(index + 1); }

inline const std::string& stringArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_string()) throw InputError(argName(index) + " must be a text");
  return v.get_ref<const std::string&>();
}

// A language code; absent or null means the default language.
inline Locale localeArg(const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return DEFAULT_LOCALE;
  const Json& v = args[index];
  const auto locale = v.is_string() ? localeFromCode(v.get<std::string>()) : std::nullopt;
  if (!locale) throw InputError(argName(index) + " must be a language: uz, ru or en");
  return *locale;
}

// A value as a page would print it: texts bare, numbers as numbers.
inline std::string displayValue(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  return v.dump();
}

}  // namespace kavrol::api
