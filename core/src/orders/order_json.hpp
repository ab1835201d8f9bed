// The order state at the JSON boundary, in the store's camelCase shape: the
// same object the page keeps per open order. Reading is strict (a missing or
// mistyped field, or an unknown key, is an InputError naming its path), so a
// typo in the page never turns into a silently different order.
//
// Maps are JSON objects: `serverRoles` and `serverShares` by employee id,
// `discounts` by check id, `courses` and `courseGaps` by the course number
// written as text ("2"). Optional members and empty lists and maps are left
// out; `fireAt` of a course is written as null when it has no time, and
// `unitPrice` of a banquet item as null when the cashier must enter it.
#pragma once

#include <string>

#include "events/wire_schema.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_state.hpp"
#include "kavrol/orders/order_views.hpp"

// The records of the order state, by the generic reader and writer.
namespace kavrol::wire {

#define ORDER_SCHEMA(Type, ...)                      \
  template <>                                        \
  struct Schema<Type> {                              \
    using T = Type;                                  \
    static constexpr std::tuple fields{__VA_ARGS__}; \
  }

ORDER_SCHEMA(PaymentPart, field("id", &T::id), field("tender", &T::tender), field("amount", &T::amount),
             field("rounding", &T::rounding), field("received", &T::received), field("change", &T::change),
             field("splitPart", &T::splitPart));
ORDER_SCHEMA(SplitPlanPart, field("seq", &T::seq), field("amount", &T::amount));
ORDER_SCHEMA(SplitPlanState, field("method", &T::method), field("total", &T::total), field("parts", &T::parts));
ORDER_SCHEMA(CheckState, field("checkId", &T::checkId), field("status", &T::status),
             field("payments", &T::payments, OPT), field("splitPlan", &T::splitPlan),
             field("prebill", &T::prebill, OPT));
ORDER_SCHEMA(CourseState, field("status", &T::status), field("gapMin", &T::gapMin),
             field("fireAt", &T::fireAt, Presence::NULLABLE), field("firedAt", &T::firedAt));
ORDER_SCHEMA(BanquetPendingItem, field("ref", &T::ref), field("kind", &T::kind), field("name", &T::name),
             field("qty", &T::qty), field("unitPrice", &T::unitPrice, Presence::NULLABLE),
             field("taxRateBp", &T::taxRateBp));
ORDER_SCHEMA(OrderTakeaway, field("label", &T::label));
ORDER_SCHEMA(CheckConfig, field("taxRateBp", &T::taxRateBp), field("taxInclusive", &T::taxInclusive),
             field("serviceChargeBp", &T::serviceChargeBp), field("cashRoundingUnit", &T::cashRoundingUnit));
ORDER_SCHEMA(LineItem, field("lineId", &T::lineId), field("menuItemId", &T::menuItemId), field("name", &T::name),
             field("unitPrice", &T::unitPrice), field("taxRateBp", &T::taxRateBp),
             field("modifiers", &T::modifiers, OPT), field("checkId", &T::checkId),
             field("prepStationId", &T::prepStationId), field("courseNo", &T::courseNo), field("note", &T::note),
             field("takeaway", &T::takeaway, OPT));
ORDER_SCHEMA(CustomLineItem, field("lineId", &T::lineId), field("name", &T::name), field("qty", &T::qty),
             field("unitPrice", &T::unitPrice), field("taxRateBp", &T::taxRateBp), field("checkId", &T::checkId),
             field("note", &T::note), field("customRef", &T::customRef));
ORDER_SCHEMA(CheckRow, field("key", &T::key), field("lineIds", &T::lineIds), field("menuItemId", &T::menuItemId),
             field("name", &T::name), field("qty", &T::qty), field("amount", &T::amount), field("status", &T::status),
             field("modifiers", &T::modifiers), field("note", &T::note), field("takeaway", &T::takeaway, OPT),
             field("comped", &T::comped, OPT), field("discount", &T::discount), field("courseNo", &T::courseNo),
             field("lastQty", &T::lastQty), field("source", &T::source));

#undef ORDER_SCHEMA

}  // namespace kavrol::wire

namespace kavrol::api {

Json toJson(const OrderState& state);
OrderState orderStateFrom(const Json& v, const std::string& at);

// {order id: OrderState}; each state's `orderId` must equal its key.
Json toJson(const OrderMap& orders);
OrderMap orderMapFrom(const Json& v, const std::string& at);

Json toJson(const OrderLine& line);
OrderLine orderLineFrom(const Json& v, const std::string& at);
Json toJson(const CheckState& check);
Json toJson(const PaymentPart& part);
PaymentPart paymentPartFrom(const Json& v, const std::string& at);
Json toJson(const SplitPlanState& plan);
SplitPlanState splitPlanFrom(const Json& v, const std::string& at);
Json toJson(const BanquetPendingItem& item);
Json toJson(const CheckRow& row);
Json toJson(const StoppedDish& dish);
OrderTakeaway orderTakeawayFrom(const Json& v, const std::string& at);
Json toJson(const CheckConfig& config);
CheckConfig checkConfigFrom(const Json& v, const std::string& at);
// {"type": "percent", "valueBp"} or {"type": "amount", "value"}.
CheckDiscount checkDiscountFrom(const Json& v, const std::string& at);

LineItem lineItemFrom(const Json& v, const std::string& at);
CustomLineItem customLineItemFrom(const Json& v, const std::string& at);

// ---- Argument readers of the order and split tables ----

std::string argName(std::size_t index);
// The argument is there and not null.
bool given(const Json& args, std::size_t index);
OrderState stateArg(const Json& args, std::size_t index);
std::optional<std::string> optionalText(const Json& args, std::size_t index);
std::optional<CheckConfig> configArg(const Json& args, std::size_t index);

// Any value the wire schema reads (texts, numbers, enums, records, lists).
template <class T>
T valueArg(const Json& args, std::size_t index) {
  T value{};
  wire::readValue(arg(args, index), value, argName(index));
  return value;
}

template <class T>
std::optional<T> optionalValue(const Json& args, std::size_t index) {
  if (!given(args, index)) return std::nullopt;
  return valueArg<T>(args, index);
}

}  // namespace kavrol::api
