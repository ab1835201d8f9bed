// Splits, mixed tender and the refund plan at the JSON boundary. Order states,
// checks, payments and plans keep the store's camelCase shape; the hub's order
// detail, the totals and refund amounts and the events keep the hub's
// snake_case shape. "Nothing to plan" answers null.
#include <cmath>
#include <limits>

#include "boundary/event_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/money/refund_plan.hpp"
#include "kavrol/money/split_plan.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "money/check_calc_json.hpp"
#include "orders/order_json.hpp"

namespace kavrol::wire {

// Gives the JSON name of each SplitState member in the store's camelCase shape.
template <>
struct Schema<SplitState> {
  using T = SplitState;
  static constexpr std::tuple fields{field("on", &T::on), field("people", &T::people)};
};

template <>
struct Schema<PerPerson> {
  using T = PerPerson;
  static constexpr std::tuple fields{field("people", &T::people), field("amount", &T::amount)};
};

template <>
struct Schema<PartPlan> {
  using T = PartPlan;
  // The seven members of a part plan, in camelCase.
  static constexpr std::tuple fields{field("tender", &T::tender),      field("amount", &T::amount),
                                     field("rounding", &T::rounding),  field("received", &T::received),
                                     field("change", &T::change),      field("final", &T::final),
                                     field("splitPart", &T::splitPart)};
};

template <>
struct Schema<RefundSource> {
  using T = RefundSource;
  // The payment a refund is taken from, with its tender and refundable amount.
  static constexpr std::tuple fields{field("paymentId", &T::paymentId), field("tender", &T::tender),
                                     field("refundable", &T::refundable)};
};

template <>
struct Schema<RefundLine> {
  using T = RefundLine;
  // One row of the refund list, including whether the line is already refunded.
  static constexpr std::tuple fields{field("id", &T::id), field("name", &T::name), field("qty", &T::qty),
                                     field("total", &T::total), field("refunded", &T::refunded)};
};

}  // namespace kavrol::wire

namespace kavrol::api {

namespace {

using api::toJson;

// A number as typed, or NaN for anything else: the rules decide what a
// missing or broken value means.
double anyNumber(const Json& a, std::size_t i) {
  // A missing argument or a non-number becomes NaN, and the rule it is passed to decides what that
  // means.
  return given(a, i) && a[i].is_number() ? a[i].get<double>() : std::numeric_limits<double>::quiet_NaN();
}

template <class T>
Json orNull(const std::optional<T>& value) {
  // An empty optional answers JSON null, the "nothing to plan" answer.
  return value ? wire::writeValue(*value) : Json(nullptr);
}

CheckState checkArg(const Json& a, std::size_t i) { return valueArg<CheckState>(a, i); }

std::vector<PaymentPart> paymentsArg(const Json& a, std::size_t i) { return valueArg<std::vector<PaymentPart>>(a, i); }

// {"method": "equal", "n"} or {"method": "amount", "amounts"}.
SplitRequest splitRequestArg(const Json& a, std::size_t i) {
  // An absent n becomes 0 and absent amounts become an empty list. The method decides which of
  // them counts.
  const CheckSplitPayload payload = valueArg<CheckSplitPayload>(a, i);
  return {
      .method = payload.method, .n = payload.n.value_or(0), .amounts = payload.amounts.value_or(std::vector<Tiyin>{})};
}

// ---- The hub's order detail, read as the hub sends it --------------------------------

const Json* member(const Json& v, const char* key) {
  // A null member counts as absent. The pointer is null in both cases.
  const auto found = v.find(key);
  return found == v.end() || found->is_null() ? nullptr : &*found;
}

// Calls `read(item, path)` for each object of the list member `key` (absent
// or null: none).
template <class Read>
void eachObject(const Json& v, const char* key, const std::string& at, Read read) {
  // An absent or null list calls read for nothing. A non-list, or an element that is not an
  // object, fails through wire::fail with a path such as "<at>.lines[2]".
  const Json* list = member(v, key);
  if (!list) return;
  if (!list->is_array()) wire::fail(at + "." + key, "a list");
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string here = at + "." + key + "[" + std::to_string(i) + "]";
    if (!(*list)[i].is_object()) wire::fail(here, "an object");
    read((*list)[i], here);
  }
}

// The member is required. A present value is converted by wire::readValue under the member's path.
std::string textIn(const Json& v, const char* key, const std::string& at) {
  std::string out;
  const Json* found = member(v, key);
  if (!found) wire::fail(at + "." + key, "given");
  wire::readValue(*found, out, at + "." + key);
  return out;
}

// Absent or null gives nullopt. A present value of the wrong type still fails in textIn.
std::optional<std::string> optionalTextIn(const Json& v, const char* key, const std::string& at) {
  if (!member(v, key)) return std::nullopt;
  return textIn(v, key, at);
}

// The fallback is used only when the member is absent or null. A present value must still convert.
std::int64_t intIn(const Json& v, const char* key, const std::string& at, std::optional<std::int64_t> fallback = {}) {
  const Json* found = member(v, key);
  if (!found) {
    if (fallback) return *fallback;
    wire::fail(at + "." + key, "given");
  }
  std::int64_t out = 0;
  wire::readValue(*found, out, at + "." + key);
  return out;
}

// A number the hub may send as a numeric text ("1.5").
double numericIn(const Json& v, const char* key, const std::string& at) {
  // Accepts a JSON number, or a non-empty string that strtod reads to its end as a finite value.
  // For example, "1.5" gives 1.5, while "1.5kg", "" and "inf" fail.
  const Json* found = member(v, key);
  if (found && found->is_number()) return found->get<double>();
  if (found && found->is_string()) {
    const std::string& s = found->get_ref<const std::string&>();
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end == s.c_str() + s.size() && std::isfinite(d)) return d;
  }
  // Absent members, null members, unreadable text and every other type all end in this failure, so
  // qty and a discount's value are required.
  wire::fail(at + "." + key, "a number or a numeric text");
}

// An order.calc_settings object, when present, fills d.calc, which checkCalc then prefers to the
// tenant config.
OrderDetail orderDetailFrom(const Json& v, const std::string& at) {
  if (!v.is_object()) wire::fail(at, "an order detail object");
  OrderDetail d;
  if (const Json* order = member(v, "order")) {
    if (const Json* settings = member(*order, "calc_settings"))
      d.calc = calcFromSettings(tenantSettingsFrom(*settings));
  }
  eachObject(v, "lines", at, [&](const Json& l, const std::string& here) {
    DetailLine line;
    line.id = textIn(l, "id", here);
    line.checkId = textIn(l, "check_id", here);
    line.menuItemId = optionalTextIn(l, "menu_item_id", here).value_or("");
    line.name = optionalTextIn(l, "name", here).value_or("");
    line.qty = numericIn(l, "qty", here);
    line.unitPrice = intIn(l, "unit_price", here);
    // Any non-null void_status marks the line voided, whatever its value.
    line.voided = member(l, "void_status") != nullptr;
    line.refundId = optionalTextIn(l, "refund_id", here);
    // tax_rate_bp is set only when present, so checkCalc falls back to the config's rate.
    if (member(l, "tax_rate_bp")) line.taxRateBp = intIn(l, "tax_rate_bp", here);
    eachObject(l, "modifiers", here,
               [&](const Json& m, const std::string& each) { line.modifierPrices.push_back(intIn(m, "price", each)); });
    d.lines.push_back(std::move(line));
  });
  eachObject(v, "payments", at, [&](const Json& p, const std::string& here) {
    DetailPayment payment;
    payment.id = textIn(p, "id", here);
    payment.checkId = textIn(p, "check_id", here);
    payment.tenderType = optionalTextIn(p, "tender_type", here).value_or("");
    payment.amount = intIn(p, "amount", here);
    payment.refundOf = optionalTextIn(p, "refund_of", here);
    // refundable is set only when given. refundSource skips payments without it.
    if (member(p, "refundable")) payment.refundable = intIn(p, "refundable", here);
    d.payments.push_back(std::move(payment));
  });
  eachObject(v, "discounts", at, [&](const Json& x, const std::string& here) {
    // value may be a number or a numeric text, rounded to a whole number by llround, for example
    // "12.5" to 13.
    const auto value = static_cast<std::int64_t>(std::llround(numericIn(x, "value", here)));
    // An absent type compares unequal to "percent", so any type other than "percent" gives an
    // amount discount.
    const bool percent = optionalTextIn(x, "type", here) == "percent";
    d.discounts.push_back({.checkId = textIn(x, "check_id", here),
                           .lineId = optionalTextIn(x, "line_id", here),
                           .discount = percent ? percentOff(value) : amountOff(value)});
  });
  eachObject(v, "refunds", at, [&](const Json& r, const std::string& here) {
    d.refunds.push_back({.id = textIn(r, "id", here),
                         .checkId = textIn(r, "check_id", here),
                         .amount = intIn(r, "amount", here),
                         .netSales = intIn(r, "net_sales", here),
                         .taxAmount = intIn(r, "tax_amount", here),
                         .serviceCharge = intIn(r, "service_charge", here, 0)});
  });
  return d;
}

// Error paths start with argName(i), the name of the argument at that index.
OrderDetail detailArg(const Json& a, std::size_t i) { return orderDetailFrom(arg(a, i), argName(i)); }

Json detailLineJson(const DetailLine& l) {
  // Written in the hub's snake_case shape. An absent refund_id or tax_rate_bp is written as null.
  // The voided flag is not written.
  Json out = {{"id", l.id},
              {"check_id", l.checkId},
              {"menu_item_id", l.menuItemId},
              {"name", l.name},
              {"qty", wire::writeValue(l.qty)},
              {"unit_price", l.unitPrice},
              {"refund_id", l.refundId ? Json(*l.refundId) : Json(nullptr)}};
  Json modifiers = Json::array();
  for (const Tiyin price : l.modifierPrices) modifiers.push_back({{"price", price}});
  out["modifiers"] = modifiers;
  out["tax_rate_bp"] = l.taxRateBp ? Json(*l.taxRateBp) : Json(nullptr);
  return out;
}

// Maps each exported split, tender and refund name to a lambda over the positional argument list
// `a`.
const Entry SPLIT[] = {
    {"clampPeople", [](const Json& a) -> Json { return clampPeople(anyNumber(a, 0)); }},
    {"initialSplit", [](const Json& a) -> Json { return wire::writeValue(initialSplit(anyNumber(a, 0))); }},
    {"perPerson",
     [](const Json& a) -> Json { return orNull(perPerson(valueArg<SplitState>(a, 0), valueArg<std::int64_t>(a, 1))); }},
    {"splitPlanFor",
     [](const Json& a) -> Json {
       // An empty optional from splitPlanFor answers null.
       return orNull(splitPlanFor(stateArg(a, 0), valueArg<std::string>(a, 1), splitRequestArg(a, 2)));
     }},
    {"planSplit",
     [](const Json& a) -> Json {
       const auto next = planSplit(stateArg(a, 0), valueArg<std::string>(a, 1), splitRequestArg(a, 2));
       // When there is no next state, the answer is null; otherwise it is the state written by
       // toJson.
       return next ? toJson(*next) : Json(nullptr);
     }},
    {"proposedFirstPart", [](const Json& a) -> Json { return proposedFirstPart(valueArg<std::int64_t>(a, 0)); }},
    {"freshSplitPlan",
     [](const Json& a) -> Json { return orNull(freshSplitPlan(checkArg(a, 0), valueArg<std::int64_t>(a, 1))); }},
    {"splitPartLeft",
     [](const Json& a) -> Json {
       // The plan is read by splitPlanFrom, with errors named "argument 1".
       return splitPartLeft(splitPlanFrom(arg(a, 0), "argument 1"), paymentsArg(a, 1), valueArg<std::int64_t>(a, 2));
     }},
    {"isMixedTender", [](const Json& a) -> Json { return isMixedTender(valueArg<TenderType>(a, 0)); }},
    {"paidSum", [](const Json& a) -> Json { return paidSum(paymentsArg(a, 0)); }},
    {"roundingSum", [](const Json& a) -> Json { return roundingSum(paymentsArg(a, 0)); }},
    {"remainingOf", [](const Json& a) -> Json { return remainingOf(valueArg<std::int64_t>(a, 0), checkArg(a, 1)); }},
    {"planPart",
     [](const Json& a) -> Json {
       // The second argument goes through anyNumber, so a missing or non-numeric value reaches
       // planPart as NaN.
       return orNull(planPart(valueArg<TenderType>(a, 0), anyNumber(a, 1), valueArg<std::int64_t>(a, 2),
                              valueArg<std::int64_t>(a, 3)));
     }},
    {"planSplitPart",
     [](const Json& a) -> Json {
       // As in planPart, a missing or non-numeric second argument reaches planSplitPart as NaN.
       return orNull(planSplitPart(valueArg<TenderType>(a, 0), anyNumber(a, 1), valueArg<std::int64_t>(a, 2),
                                   valueArg<std::int64_t>(a, 3), valueArg<std::int64_t>(a, 4),
                                   valueArg<std::int64_t>(a, 5)));
     }},
    {"closingTotals",
     [](const Json& a) -> Json {
       return wire::writeValue(closingTotals(stateArg(a, 0), valueArg<std::string>(a, 1)));
     }},
    {"takePart",
     [](const Json& a) -> Json {
       const auto taken = takePart(stateArg(a, 0), valueArg<std::string>(a, 1), valueArg<std::string>(a, 2),
                                   valueArg<PartPlan>(a, 3), contextArg(a, 4));
       // Nothing taken answers null. Otherwise the answer holds the new state and each event
       // written by kavrol::toJson.
       if (!taken) return nullptr;
       Json events = Json::array();
       for (const PosEvent& e : taken->events) events.push_back(kavrol::toJson(e));
       return {{"state", toJson(taken->state)}, {"events", events}};
     }},
    {"billable",
     [](const Json& a) -> Json {
       Json out = Json::array();
       for (const DetailLine& l : billable(detailArg(a, 0), valueArg<std::string>(a, 1)))
         out.push_back(detailLineJson(l));
       return out;
     }},
    {"checkCalc",
     [](const Json& a) -> Json {
       // The tenant config comes from currentCalc(), and checkCalc uses it only when the order has
       // no calc_settings of its own.
       return toJson(checkCalc(detailArg(a, 0), valueArg<std::string>(a, 1), currentCalc()));
     }},
    {"refundAmounts",
     [](const Json& a) -> Json {
       // The third argument is the list of line ids to refund now.
       return wire::writeValue(refundAmounts(detailArg(a, 0), valueArg<std::string>(a, 1),
                                             valueArg<std::vector<std::string>>(a, 2), currentCalc()));
     }},
    {"refundSource",
     [](const Json& a) -> Json {
       // No payment that covers the amount answers null.
       return orNull(refundSource(detailArg(a, 0), valueArg<std::string>(a, 1), valueArg<std::int64_t>(a, 2)));
     }},
    {"refundLines",
     [](const Json& a) -> Json {
       // One row per billable line, in the same order as the calculation's lines.
       return wire::writeValue(refundLines(detailArg(a, 0), valueArg<std::string>(a, 1), currentCalc()));
     }},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const Entry> splitFunctions() { return SPLIT; }

}  // namespace kavrol::api
