// Reading command arguments out of JSON with a clear message for each
// malformed or missing value, naming where it is ("menu.items[2].price").
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/json.hpp"

namespace kavrol::host {

using Json = kavrol::Json;

// An argument the command cannot take; what() is "<where>: <problem>".
class BadArguments : public std::runtime_error {
 public:
  BadArguments(const std::string& where, const std::string& problem) : std::runtime_error(where + ": " + problem) {}
};

// The fields of one JSON object. Optional fields treat null as absent;
// fields the command does not know are ignored.
class JsonFields {
 public:
  // Throws BadArguments when `value` is not an object.
  JsonFields(const Json& value, std::string where);

  const Json& value(std::string_view key) const;
  std::string string(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;
  std::int64_t nonNegativeInteger(std::string_view key) const;
  bool boolean(std::string_view key) const;
  const Json& array(std::string_view key) const;
  // A string or an explicit null; the key itself must be present.
  std::optional<std::string> stringOrNull(std::string_view key) const;

  std::optional<std::string> optionalString(std::string_view key) const;
  std::optional<std::int64_t> optionalInteger(std::string_view key) const;
  std::optional<bool> optionalBoolean(std::string_view key) const;
  std::optional<Json> optionalValue(std::string_view key) const;

  std::string where(std::string_view key) const;

 private:
  const Json* find(std::string_view key) const;
  const Json& require(std::string_view key) const;
  const Json& object_;
  std::string where_;
};

std::string stringFrom(const Json& value, const std::string& where);
std::int64_t integerFrom(const Json& value, const std::string& where);
std::vector<std::string> stringsFrom(const Json& value, const std::string& where);
// Path of an element of an array: "menu.items" and 2 give "menu.items[2]".
std::string elementOf(const std::string& where, std::size_t index);

}  // namespace kavrol::host
