/*
 * Converts order records to and from JSON, and reads the positional arguments of the order and
 * split calls. Writing puts each member under its key, leaving out unset optionals and empty lists
 * and maps, and turns map keys into text. Reading first rejects any key not in ORDER_KEYS, then
 * reads each member with `take` or `takeMap`, failing with a dotted path such as "argument
 * 1.orderId" when a required member is missing or mistyped. Smaller records go straight through
 * the generic `wire` reader and writer, and argument helpers name argument index 0 as "argument 1"
 * in errors.
 */
#include "orders/order_json.hpp"

#include <algorithm>
#include <charconv>

namespace kavrol::api {

namespace {

// The members of an OrderState, in the order they are written.
constexpr std::string_view ORDER_KEYS[] = {
    "orderId",   "checks",      "tableIds",     "guestCount",     "takeaway",    "openedAt",
    "servers",   "serverRoles", "serverShares", "lines",          "courses",     "courseGaps",
    "discounts", "note",        "guestId",      "banquetPending", "orderNumber", "calc",
};

template <class T>
void put(Json& out, const char* key, const T& value) {
  // Assigns rather than inserts, so writing a key twice keeps the later value.
  out[key] = wire::writeValue(value);
}

template <class T>
void putIf(Json& out, const char* key, const std::optional<T>& value) {
  // An empty optional leaves the key out instead of writing null; on reading, a missing key leaves
  // the optional empty, so the round trip holds.
  if (value) put(out, key, *value);
}

template <class T>
void putIfAny(Json& out, const char* key, const std::vector<T>& list) {
  // An empty list is left out; `banquetPending` is read with `required` false, so reading gives
  // back the empty default.
  if (!list.empty()) put(out, key, list);
}

// A map as a JSON object; `keyText` writes the key.
template <class K, class V, class KeyText>
void putMap(Json& out, const char* key, const std::map<K, V>& map, KeyText keyText) {
  // An empty map is left out entirely; `takeMap` returns early on a missing key and leaves the map
  // empty, which is the same value.
  if (map.empty()) return;
  Json object = Json::object();
  for (const auto& [k, v] : map) object[keyText(k)] = wire::writeValue(v);
  out[key] = std::move(object);
}

// Employee and check ids are already text and pass through unchanged.
std::string textKey(const std::string& k) { return k; }
// Course 12 becomes the key "12", which `courseKey` reads back as 12.
std::string numberKey(std::int64_t k) { return std::to_string(k); }

const Json* memberOf(const Json& object, const char* key) {
  const auto found = object.find(key);
  // A member that is null counts as missing, so {"note": null} reads as no note and a null
  // required member fails as not given.
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

template <class T>
void take(const Json& object, const char* key, T& into, const std::string& at, bool required) {
  // The path grows one key per level, e.g. `at` "argument 1" and key "orderId" give "argument
  // 1.orderId".
  const Json* v = memberOf(object, key);
  if (!v) {
    if (required) wire::fail(at + "." + key, "given");
    return;
  }
  // For an optional member, a fresh default value is emplaced and then read in place, so a present
  // key always sets the optional.
  if constexpr (wire::IS_OPTIONAL<T>) {
    wire::readValue(*v, into.emplace(), at + "." + key);
  } else {
    wire::readValue(*v, into, at + "." + key);
  }
}

// A course number written as a JSON key: "1".."9" and the like, nothing else.
std::int64_t courseKey(const std::string& text, const std::string& at) {
  std::int64_t n = 0;
  // The whole text must parse: "2" gives 2, "2a" fails because parsing stops before the 'a', and a
  // number too large for int64 fails with an error code.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    wire::fail(at + "." + text, "keyed by a course number");
  }
  return n;
}

template <class K, class V, class KeyOf>
void takeMap(const Json& object, const char* key, std::map<K, V>& into, const std::string& at, KeyOf keyOf) {
  const Json* v = memberOf(object, key);
  if (!v) return;
  const std::string here = at + "." + key;
  if (!v->is_object()) wire::fail(here, "an object");
  for (const auto& [k, value] : v->items()) {
    V item{};
    wire::readValue(value, item, here + "." + k);
    // Keys that differ as text can name the same course, e.g. "2" and "02" both give 2; the entry
    // read later replaces the earlier one.
    into.insert_or_assign(keyOf(k, here), std::move(item));
  }
}

template <class T>
T record(const Json& v, const std::string& at) {
  return wire::readRecord<T>(v, at);
}

}  // namespace

// Members are written in ORDER_KEYS order; `checks`, `tableIds`, `servers` and `lines` are always
// written, even when empty.
Json toJson(const OrderState& s) {
  Json out = Json::object();
  put(out, "orderId", s.orderId);
  put(out, "checks", s.checks);
  put(out, "tableIds", s.tableIds);
  put(out, "guestCount", s.guestCount);
  putIf(out, "takeaway", s.takeaway);
  put(out, "openedAt", s.openedAt);
  put(out, "servers", s.servers);
  putMap(out, "serverRoles", s.serverRoles, textKey);
  putMap(out, "serverShares", s.serverShares, textKey);
  put(out, "lines", s.lines);
  putMap(out, "courses", s.courses, numberKey);
  putMap(out, "courseGaps", s.courseGaps, numberKey);
  putMap(out, "discounts", s.discounts, textKey);
  putIf(out, "note", s.note);
  putIf(out, "guestId", s.guestId);
  putIfAny(out, "banquetPending", s.banquetPending);
  putIf(out, "orderNumber", s.orderNumber);
  putIf(out, "calc", s.calc);
  return out;
}

OrderState orderStateFrom(const Json& v, const std::string& at) {
  if (!v.is_object()) wire::fail(at, "an order state object");
  for (const auto& [key, value] : v.items()) {
    // Runs before anything is read, so a misspelled key fails even when every required member is
    // present.
    if (std::find(std::begin(ORDER_KEYS), std::end(ORDER_KEYS), key) == std::end(ORDER_KEYS)) {
      wire::failUnknown(at + "." + key);
    }
  }
  // Text-keyed maps need no key check, so the path argument is ignored.
  const auto text = [](const std::string& k, const std::string&) { return k; };
  OrderState s;
  // Required here: orderId, checks, tableIds, guestCount, openedAt, servers and lines; every other
  // member may be missing.
  take(v, "orderId", s.orderId, at, true);
  take(v, "checks", s.checks, at, true);
  take(v, "tableIds", s.tableIds, at, true);
  take(v, "guestCount", s.guestCount, at, true);
  take(v, "takeaway", s.takeaway, at, false);
  take(v, "openedAt", s.openedAt, at, true);
  take(v, "servers", s.servers, at, true);
  takeMap(v, "serverRoles", s.serverRoles, at, text);
  takeMap(v, "serverShares", s.serverShares, at, text);
  take(v, "lines", s.lines, at, true);
  takeMap(v, "courses", s.courses, at, courseKey);
  takeMap(v, "courseGaps", s.courseGaps, at, courseKey);
  takeMap(v, "discounts", s.discounts, at, text);
  take(v, "note", s.note, at, false);
  take(v, "guestId", s.guestId, at, false);
  take(v, "banquetPending", s.banquetPending, at, false);
  take(v, "orderNumber", s.orderNumber, at, false);
  take(v, "calc", s.calc, at, false);
  return s;
}

Json toJson(const OrderMap& orders) {
  Json out = Json::object();
  for (const auto& [id, state] : orders) out[id] = toJson(state);
  return out;
}

// Each state is read with its id in the path, so an error inside order "o1" names "x.o1....".
OrderMap orderMapFrom(const Json& v, const std::string& at) {
  if (!v.is_object()) wire::fail(at, "an object of order states by order id");
  OrderMap orders;
  for (const auto& [id, value] : v.items()) {
    OrderState state = orderStateFrom(value, at + "." + id);
    // A state stored under "o1" whose `orderId` is "o2" fails at "x.o1.orderId".
    if (state.orderId != id) wire::fail(at + "." + id + ".orderId", "\"" + id + "\" (its key)");
    orders.emplace(id, std::move(state));
  }
  return orders;
}

Json toJson(const OrderLine& line) { return wire::writeValue(line); }
OrderLine orderLineFrom(const Json& v, const std::string& at) { return record<OrderLine>(v, at); }
Json toJson(const CheckState& check) { return wire::writeValue(check); }
Json toJson(const PaymentPart& part) { return wire::writeValue(part); }
PaymentPart paymentPartFrom(const Json& v, const std::string& at) { return record<PaymentPart>(v, at); }
Json toJson(const SplitPlanState& plan) { return wire::writeValue(plan); }
SplitPlanState splitPlanFrom(const Json& v, const std::string& at) { return record<SplitPlanState>(v, at); }
Json toJson(const BanquetPendingItem& item) { return wire::writeValue(item); }
Json toJson(const CheckRow& row) { return wire::writeValue(row); }
// Written by hand with just these two fields rather than through the generic writer.
Json toJson(const StoppedDish& dish) { return {{"orderId", dish.orderId}, {"name", dish.name}}; }
OrderTakeaway orderTakeawayFrom(const Json& v, const std::string& at) { return record<OrderTakeaway>(v, at); }
Json toJson(const CheckConfig& config) { return wire::writeValue(config); }
CheckConfig checkConfigFrom(const Json& v, const std::string& at) { return record<CheckConfig>(v, at); }

CheckDiscount checkDiscountFrom(const Json& v, const std::string& at) {
  CheckDiscount d;
  wire::readValue(v, d, at);
  return d;
}

// Index 0 gives "argument 1", matching how a caller counts arguments.
std::string argName(std::size_t index) { return "argument " + std::to_string(index + 1); }

// An index past the end counts as not given, just like an explicit null.
bool given(const Json& args, std::size_t index) { return index < args.size() && !args[index].is_null(); }

OrderState stateArg(const Json& args, std::size_t index) { return orderStateFrom(arg(args, index), argName(index)); }

std::optional<std::string> optionalText(const Json& args, std::size_t index) {
  // A missing or null argument gives no text; a present argument of another type fails as a read
  // error.
  if (!given(args, index)) return std::nullopt;
  return valueArg<std::string>(args, index);
}

std::optional<CheckConfig> configArg(const Json& args, std::size_t index) {
  // Same rule as `optionalText`: missing or null gives no config, otherwise the record must read
  // fully.
  if (!given(args, index)) return std::nullopt;
  return checkConfigFrom(args[index], argName(index));
}

LineItem lineItemFrom(const Json& v, const std::string& at) { return record<LineItem>(v, at); }
CustomLineItem customLineItemFrom(const Json& v, const std::string& at) { return record<CustomLineItem>(v, at); }

}  // namespace kavrol::api
