// The wire names of every record the event catalogue sends, in one place, and
// the two generic directions over them: writing a typed record as JSON (what
// the constructors put into a payload) and reading JSON into a typed record
// (the boundary, where the page hands records in).
//
// A field is written when it has a value: an empty std::optional or an
// optional empty text is left out (or written as null where the record says
// so), and a field marked OMIT_EMPTY is left out while it holds false, 0 or an
// empty list. Reading is strict: a
// missing required field, a wrong type or an unknown key is an InputError
// naming the path, so a typo in the page never sends a half-filled event.
#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "kavrol/boundary/api.hpp"
#include "kavrol/boundary/json_number.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/money/check_calc.hpp"
#include "kavrol/orders/order_line.hpp"

namespace kavrol::wire {

using api::InputError;

enum class Presence {
  REQUIRED,    // always written; must be given
  OMIT_EMPTY,  // left out while false / 0 / empty; absent reads as that
  DEFAULTED,   // always written; absent reads as the record's default
  NULLABLE,    // an empty optional is written as null
};

template <class T, class M>
struct Field {
  std::string_view name;
  M T::*member;
  Presence presence;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member, Presence presence = Presence::REQUIRED) {
  return {name, member, presence};
}

// The Discount value fields written into the record itself ("type" with
// "value_bp" or "value"), as the discount events carry them.
template <class T>
struct InlineDiscount {
  Discount T::*member;
};

// Specialised once per record: `static constexpr std::tuple fields`.
template <class T>
struct Schema;

template <class T>
concept Record = requires {
  Schema<T>::fields;
};

template <class T>
inline constexpr bool IS_OPTIONAL = false;
template <class T>
inline constexpr bool IS_OPTIONAL<std::optional<T>> = true;

// ---- The records -------------------------------------------------------------

#define KAVROL_SCHEMA(Type, ...)                     \
  template <>                                        \
  struct Schema<Type> {                              \
    using T = Type;                                  \
    static constexpr std::tuple fields{__VA_ARGS__}; \
  }

constexpr auto OPT = Presence::OMIT_EMPTY;

KAVROL_SCHEMA(OrderCreatedPayload, field("check_id", &T::checkId), field("table_ids", &T::tableIds),
              field("guest_count", &T::guestCount), field("channel", &T::channel), field("channel_id", &T::channelId),
              field("server_id", &T::serverId), field("section_id", &T::sectionId),
              field("order_number", &T::orderNumber), field("service_charge_bp", &T::serviceChargeBp),
              field("note", &T::note));
KAVROL_SCHEMA(LineModifier, field("modifier_id", &T::modifierId), field("group_id", &T::groupId),
              field("name", &T::name), field("price", &T::price));
KAVROL_SCHEMA(LineAddedPayload, field("line_id", &T::lineId), field("menu_item_id", &T::menuItemId),
              field("name", &T::name), field("qty", &T::qty), field("unit_price", &T::unitPrice),
              field("tax_rate_bp", &T::taxRateBp), field("modifiers", &T::modifiers, OPT),
              field("check_id", &T::checkId), field("course_no", &T::courseNo), field("seat_no", &T::seatNo),
              field("prep_station_id", &T::prepStationId), field("note", &T::note),
              field("takeaway", &T::takeaway, OPT));
KAVROL_SCHEMA(LineVoidedPayload, field("line_id", &T::lineId), field("stage", &T::stage), field("reason", &T::reason),
              field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(OrderFiredPayload, field("line_ids", &T::lineIds), field("course_no", &T::courseNo));
KAVROL_SCHEMA(CourseScheduledPayload, field("course_no", &T::courseNo), field("fire_at", &T::fireAt),
              field("gap_min", &T::gapMin));
KAVROL_SCHEMA(CourseFiredPayload, field("course_no", &T::courseNo), field("line_ids", &T::lineIds, OPT),
              field("printed_locally", &T::printedLocally, OPT));
KAVROL_SCHEMA(LineCourseChangedPayload, field("line_id", &T::lineId), field("course_no", &T::courseNo));
KAVROL_SCHEMA(ServerAddedPayload, field("employee_id", &T::employeeId), field("role", &T::role));
KAVROL_SCHEMA(ServerShare, field("employee_id", &T::employeeId), field("share_bp", &T::shareBp));
KAVROL_SCHEMA(ServerSharesSetPayload, field("shares", &T::shares, Presence::NULLABLE), field("reason", &T::reason),
              field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(OrderDiscountedPayload, field("check_id", &T::checkId), InlineDiscount<T>{&T::discount},
              field("name", &T::name), field("reason", &T::reason), field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(LineDiscountedPayload, field("line_id", &T::lineId), InlineDiscount<T>{&T::discount},
              field("name", &T::name), field("reason", &T::reason), field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(LineNoteChangedPayload, field("line_id", &T::lineId), field("note", &T::note));
KAVROL_SCHEMA(LineTakeawaySetPayload, field("line_id", &T::lineId), field("takeaway", &T::takeaway));
KAVROL_SCHEMA(LineMovedPayload, field("line_id", &T::lineId), field("to_order_id", &T::toOrderId),
              field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(LinesMovedPayload, field("line_ids", &T::lineIds), field("to_order_id", &T::toOrderId),
              field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(LineQtyChangedPayload, field("line_id", &T::lineId), field("qty", &T::qty));
KAVROL_SCHEMA(LineCompedPayload, field("line_id", &T::lineId), field("comped", &T::comped), field("reason", &T::reason),
              field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(OrderNoteChangedPayload, field("note", &T::note));
KAVROL_SCHEMA(GuestSetPayload, field("guest_id", &T::guestId));
KAVROL_SCHEMA(GuestsChangedPayload, field("guest_count", &T::guestCount));
KAVROL_SCHEMA(OrderMergedPayload, field("from_order_id", &T::fromOrderId), field("into_order_id", &T::intoOrderId));
KAVROL_SCHEMA(CustomLineAddedPayload, field("line_id", &T::lineId), field("name", &T::name), field("qty", &T::qty),
              field("unit_price", &T::unitPrice), field("tax_rate_bp", &T::taxRateBp), field("check_id", &T::checkId),
              field("ikpu_code", &T::ikpuCode), field("note", &T::note), field("custom_ref", &T::customRef));
KAVROL_SCHEMA(OrderCancelledPayload, field("reason", &T::reason), field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(TablePayload, field("table_id", &T::tableId));
KAVROL_SCHEMA(CheckCreatedPayload, field("check_id", &T::checkId), field("line_ids", &T::lineIds));
KAVROL_SCHEMA(CheckSplitPayload, field("method", &T::method), field("n", &T::n), field("amounts", &T::amounts));
KAVROL_SCHEMA(PaymentCapturedPayload, field("check_id", &T::checkId), field("tender_type", &T::tenderType),
              field("amount", &T::amount), field("rounding_amount", &T::roundingAmount, Presence::DEFAULTED),
              field("tip", &T::tip), field("change_amount", &T::changeAmount, OPT), field("split_part", &T::splitPart),
              field("house_account_id", &T::houseAccountId));
KAVROL_SCHEMA(PaymentVoidedPayload, field("reason", &T::reason));
KAVROL_SCHEMA(CheckTotals, field("subtotal", &T::subtotal), field("discount_total", &T::discountTotal),
              field("net_sales", &T::netSales), field("service_charge", &T::serviceCharge),
              field("tax_amount", &T::taxAmount), field("grand_total", &T::grandTotal),
              field("rounding_amount", &T::roundingAmount), field("payable", &T::payable), field("tip", &T::tip),
              field("calc_version", &T::calcVersion));
KAVROL_SCHEMA(CheckClosedPayload, field("totals", &T::totals));
KAVROL_SCHEMA(RefundAmounts, field("refund_net_sales", &T::refundNetSales),
              field("refund_service_charge", &T::refundServiceCharge), field("refund_tax", &T::refundTax),
              field("refund_grand_total", &T::refundGrandTotal));
KAVROL_SCHEMA(RefundIssuedPayload, field("check_id", &T::checkId), field("line_ids", &T::lineIds),
              field("amounts", &T::amounts), field("reason", &T::reason), field("payment_id", &T::paymentId),
              field("authorized_by", &T::authorizedBy));
KAVROL_SCHEMA(CheckReopenedPayload, field("check_id", &T::checkId), field("reason", &T::reason),
              field("authorized_by", &T::authorizedBy));

// The order line in the store's camelCase shape, as the page holds it.
KAVROL_SCHEMA(OrderModifier, field("modifierId", &T::modifierId), field("groupId", &T::groupId),
              field("name", &T::name), field("price", &T::price));
KAVROL_SCHEMA(OrderLine, field("lineId", &T::lineId), field("menuItemId", &T::menuItemId), field("name", &T::name),
              field("unitPrice", &T::unitPrice), field("taxRateBp", &T::taxRateBp), field("qty", &T::qty),
              field("status", &T::status), field("voidStage", &T::voidStage), field("modifiers", &T::modifiers, OPT),
              field("checkId", &T::checkId), field("prepStationId", &T::prepStationId), field("courseNo", &T::courseNo),
              field("fireStatus", &T::fireStatus), field("note", &T::note), field("discount", &T::discount),
              field("takeaway", &T::takeaway, OPT), field("comped", &T::comped, OPT), field("custom", &T::custom, OPT),
              field("customRef", &T::customRef));

#undef KAVROL_SCHEMA

// ---- Writing -------------------------------------------------------------------

void writeDiscount(Json& out, const Discount& discount, const char* bpKey);

inline Json writeValue(const std::string& v) { return v; }
inline Json writeValue(std::int64_t v) { return v; }
inline Json writeValue(bool v) { return v; }
// Whole quantities go out as integers (2, not 2.0).
inline Json writeValue(double v) {
  if (isSafeWhole(v)) return static_cast<std::int64_t>(v);
  return v;
}
// A discount kept with an order line, in the store's camelCase shape.
inline Json writeValue(const Discount& v) {
  Json out = Json::object();
  writeDiscount(out, v, "valueBp");
  return out;
}
template <class E>
requires std::is_enum_v<E> Json writeValue(E v) { return std::string(nameOf(v)); }
template <Record T>
Json writeValue(const T& record);
template <class T>
Json writeValue(const std::vector<T>& list) {
  Json out = Json::array();
  for (const T& item : list) out.push_back(writeValue(item));
  return out;
}

template <class M>
bool isEmptyValue(const M& v) {
  if constexpr (requires { v.empty(); }) {
    return v.empty();
  } else if constexpr (std::equality_comparable<M>) {
    return v == M{};
  } else {
    return false;  // records are never left out
  }
}

// An optional text that is empty has no value: it is left out like an absent one.
template <class M>
bool isEmptyText(const M& v) {
  if constexpr (std::is_same_v<M, std::string>) {
    return v.empty();
  } else {
    return false;
  }
}

template <class T, class M>
void writeField(Json& out, const T& record, const Field<T, M>& f) {
  const M& v = record.*(f.member);
  const std::string name(f.name);
  if constexpr (IS_OPTIONAL<M>) {
    if (v && !isEmptyText(*v)) {
      out[name] = writeValue(*v);
    } else if (f.presence == Presence::NULLABLE) {
      out[name] = nullptr;
    }
  } else {
    if (f.presence == Presence::OMIT_EMPTY && isEmptyValue(v)) return;
    out[name] = writeValue(v);
  }
}

template <class T>
void writeField(Json& out, const T& record, const InlineDiscount<T>& f) {
  writeDiscount(out, record.*(f.member), "value_bp");
}

template <Record T>
Json writeValue(const T& record) {
  Json out = Json::object();
  std::apply([&](const auto&... f) { (writeField(out, record, f), ...); }, Schema<T>::fields);
  return out;
}

// ---- Reading -------------------------------------------------------------------

// "<path> must be <expected>".
[[noreturn]] void fail(const std::string& path, const std::string& expected);
[[noreturn]] void failUnknown(const std::string& path);
void readValue(const Json& j, std::string& v, const std::string& path);
void readValue(const Json& j, std::int64_t& v, const std::string& path);
void readValue(const Json& j, double& v, const std::string& path);
void readValue(const Json& j, bool& v, const std::string& path);
void readValue(const Json& j, Discount& v, const std::string& path);
// The discount fields of `object` (keys "type" and `bpKey` or "value").
Discount readDiscount(const Json& object, const char* bpKey, const std::string& path);

template <class E>
requires std::is_enum_v<E>
void readValue(const Json& j, E& v, const std::string& path) {
  const auto found = j.is_string() ? enumFrom<E>(j.get<std::string>()) : std::nullopt;
  if (!found) {
    std::string names;
    for (std::string_view n : EnumNames<E>::names) names += (names.empty() ? "\"" : ", \"") + std::string(n) + "\"";
    fail(path, "one of " + names);
  }
  v = *found;
}

template <Record T>
void readValue(const Json& j, T& record, const std::string& path);

template <class T>
void readValue(const Json& j, std::vector<T>& list, const std::string& path) {
  if (!j.is_array()) fail(path, "a list");
  list.clear();
  for (std::size_t i = 0; i < j.size(); ++i) readValue(j[i], list.emplace_back(), path + "[" + std::to_string(i) + "]");
}

template <class T, class M>
void readField(const Json& object, T& record, const Field<T, M>& f, const std::string& path) {
  const std::string name(f.name);
  const std::string at = path + "." + name;
  const auto found = object.find(name);
  const bool absent = found == object.end() || found->is_null();
  M& v = record.*(f.member);
  if constexpr (IS_OPTIONAL<M>) {
    if (absent) {
      v.reset();
    } else {
      readValue(*found, v.emplace(), at);
    }
  } else {
    if (!absent) {
      readValue(*found, v, at);
    } else if (f.presence == Presence::REQUIRED) {
      fail(at, "given");
    }
  }
}

template <class T>
void readField(const Json& object, T& record, const InlineDiscount<T>& f, const std::string& path) {
  record.*(f.member) = readDiscount(object, "value_bp", path);
}

template <class T, class M>
void addKnownKeys(std::vector<std::string_view>& keys, const Field<T, M>& f) {
  keys.push_back(f.name);
}
template <class T>
void addKnownKeys(std::vector<std::string_view>& keys, const InlineDiscount<T>&) {
  keys.insert(keys.end(), {"type", "value_bp", "value"});
}

// Reads the record's fields; `strict` also refuses keys the record does not
// know (off where a larger record is read for a part of it).
template <Record T>
T readRecord(const Json& j, const std::string& path, bool strict = true) {
  if (!j.is_object()) fail(path, "an object");
  T record{};
  std::vector<std::string_view> known;
  std::apply(
      [&](const auto&... f) {
        (readField(j, record, f, path), ...);
        (addKnownKeys(known, f), ...);
      },
      Schema<T>::fields);
  if (strict) {
    for (const auto& [key, value] : j.items()) {
      if (std::find(known.begin(), known.end(), key) == known.end()) failUnknown(path + "." + key);
    }
  }
  return record;
}

template <Record T>
void readValue(const Json& j, T& record, const std::string& path) {
  record = readRecord<T>(j, path);
}

}  // namespace kavrol::wire
