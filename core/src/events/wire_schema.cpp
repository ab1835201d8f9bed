/*
 * Holds the out-of-line parts of the wire schema: the discount writer, the failure helpers that
 * throw InputError with a path-prefixed message, and the readValue overloads for text, integers,
 * numbers, booleans and a standalone discount object. Each reader checks the JSON type before
 * calling get<>, so a mismatch surfaces as a path-named InputError rather than a library
 * exception.
 */
#include "events/wire_schema.hpp"

namespace kavrol::wire {

// Writes only the value key that matches the discount's type. bpKey lets inline event discounts
// use "value_bp" and discounts kept on an order line use "valueBp".
void writeDiscount(Json& out, const Discount& discount, const char* bpKey) {
  if (discount.type == Discount::Type::Percent) {
    out["type"] = "percent";
    out[bpKey] = discount.valueBp;
  } else {
    out["type"] = "amount";
    out["value"] = discount.value;
  }
}

// Gives messages such as "payload.qty must be an integer".
void fail(const std::string& path, const std::string& expected) { throw InputError(path + " must be " + expected); }

void failUnknown(const std::string& path) { throw InputError(path + " is not a field of this record"); }

void readValue(const Json& j, std::string& v, const std::string& path) {
  if (!j.is_string()) fail(path, "text");
  v = j.get<std::string>();
}

void readValue(const Json& j, std::int64_t& v, const std::string& path) {
  // The page may write 5 as 5.0: still the integer 5.
  const auto n = exactInteger(j);
  if (!n) fail(path, "an integer");
  v = *n;
}

// Accepts integer and floating JSON numbers alike.
void readValue(const Json& j, double& v, const std::string& path) {
  if (!j.is_number()) fail(path, "a number");
  v = j.get<double>();
}

void readValue(const Json& j, bool& v, const std::string& path) {
  if (!j.is_boolean()) fail(path, "true or false");
  v = j.get<bool>();
}

Discount readDiscount(const Json& object, const char* bpKey, const std::string& path) {
  const auto type = object.find("type");
  const std::string typePath = path + ".type";
  // A missing "type", or one that is not a string, fails before any value is read.
  if (type == object.end() || !type->is_string()) fail(typePath, "\"percent\" or \"amount\"");
  Discount discount;
  // An absent value counts as 0, as in the check calculation.
  const auto readAmount = [&](const char* key, std::int64_t& into) {
    const auto found = object.find(key);
    // A null value is treated like an absent one and leaves the default in place.
    if (found != object.end() && !found->is_null()) readValue(*found, into, path + "." + key);
  };
  // Only the key that belongs to the type is read; the other value key is ignored if present.
  if (*type == "percent") {
    discount.type = Discount::Type::Percent;
    readAmount(bpKey, discount.valueBp);
  } else if (*type == "amount") {
    discount.type = Discount::Type::Amount;
    readAmount("value", discount.value);
  } else {
    fail(typePath, "\"percent\" or \"amount\"");
  }
  return discount;
}

// Here the keys are camelCase, so {"type":"percent","value_bp":5} fails on ".value_bp" before the
// type is examined.
void readValue(const Json& j, Discount& v, const std::string& path) {
  if (!j.is_object()) fail(path, "an object");
  for (const auto& [key, value] : j.items()) {
    if (key != "type" && key != "valueBp" && key != "value") failUnknown(path + "." + key);
  }
  v = readDiscount(j, "valueBp", path);
}

}  // namespace kavrol::wire
