/*
 * Validates command arguments value by value, throwing BadArguments whose message starts with the
 * dotted path of the bad value. JsonFields wraps one object and derives each field's path from its
 * own prefix through where(); the free functions check single values and are reused by the field
 * readers. Nested objects and arrays are read by building a new JsonFields, or calling
 * stringsFrom, with a path from where() or elementOf.
 */
#include "json_args.hpp"

#include <limits>

namespace kavrol::host {

namespace {

const char* typeName(const Json& value) { return value.type_name(); }

}  // namespace

std::string elementOf(const std::string& where, std::size_t index) { return where + "[" + std::to_string(index) + "]"; }

std::string stringFrom(const Json& value, const std::string& where) {
  if (!value.is_string()) throw BadArguments(where, std::string("expected a string, got ") + typeName(value));
  return value.get<std::string>();
}

std::int64_t integerFrom(const Json& value, const std::string& where) {
  // Values above INT64_MAX, such as 9223372036854775808, arrive as unsigned and are refused
  // instead of wrapping to a negative number.
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw BadArguments(where, "integer out of range");
    }
    return static_cast<std::int64_t>(value.get<std::uint64_t>());
  }
  // A fractional number like 1.5, or a numeric string, is rejected here.
  if (!value.is_number_integer()) throw BadArguments(where, std::string("expected an integer, got ") + typeName(value));
  return value.get<std::int64_t>();
}

std::vector<std::string> stringsFrom(const Json& value, const std::string& where) {
  if (!value.is_array()) throw BadArguments(where, std::string("expected an array, got ") + typeName(value));
  std::vector<std::string> out;
  out.reserve(value.size());
  // Each element is checked under its own path, so a bad second element of tags reports tags[1].
  for (std::size_t i = 0; i < value.size(); ++i) out.push_back(stringFrom(value[i], elementOf(where, i)));
  return out;
}

// Only a reference to the object is kept, so the JSON must outlive this JsonFields.
JsonFields::JsonFields(const Json& value, std::string where) : object_(value), where_(std::move(where)) {
  if (!value.is_object()) throw BadArguments(where_, std::string("expected an object, got ") + typeName(value));
}

std::string JsonFields::where(std::string_view key) const {
  // An empty prefix gives the bare key; prefix menu and key items give menu.items.
  return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
}

const Json* JsonFields::find(std::string_view key) const {
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

const Json& JsonFields::require(std::string_view key) const {
  const Json* found = find(key);
  if (found == nullptr) throw BadArguments(where(key), "missing required field");
  return *found;
}

const Json& JsonFields::value(std::string_view key) const { return require(key); }

std::string JsonFields::string(std::string_view key) const { return stringFrom(require(key), where(key)); }

std::int64_t JsonFields::integer(std::string_view key) const { return integerFrom(require(key), where(key)); }

// The sign check comes after the integer check, so -3 reports expected a non-negative integer, got
// -3.
std::int64_t JsonFields::nonNegativeInteger(std::string_view key) const {
  const std::int64_t n = integer(key);
  if (n < 0) throw BadArguments(where(key), "expected a non-negative integer, got " + std::to_string(n));
  return n;
}

bool JsonFields::boolean(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_boolean()) throw BadArguments(where(key), std::string("expected a boolean, got ") + typeName(v));
  return v.get<bool>();
}

const Json& JsonFields::array(std::string_view key) const {
  const Json& v = require(key);
  if (!v.is_array()) throw BadArguments(where(key), std::string("expected an array, got ") + typeName(v));
  return v;
}

std::optional<std::string> JsonFields::stringOrNull(std::string_view key) const {
  // Unlike optionalString, an absent key is an error here; only a present null yields nullopt.
  const Json& v = require(key);
  if (v.is_null()) return std::nullopt;
  return stringFrom(v, where(key));
}

std::optional<std::string> JsonFields::optionalString(std::string_view key) const {
  const Json* v = find(key);
  // Absent and null both yield nullopt; any other non-string value still throws.
  if (v == nullptr || v->is_null()) return std::nullopt;
  return stringFrom(*v, where(key));
}

std::optional<std::int64_t> JsonFields::optionalInteger(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  return integerFrom(*v, where(key));
}

std::optional<bool> JsonFields::optionalBoolean(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) throw BadArguments(where(key), std::string("expected a boolean, got ") + typeName(*v));
  return v->get<bool>();
}

std::optional<Json> JsonFields::optionalValue(std::string_view key) const {
  const Json* v = find(key);
  if (v == nullptr || v->is_null()) return std::nullopt;
  // Returns a copy, independent of the wrapped object's lifetime.
  return *v;
}

}  // namespace kavrol::host
