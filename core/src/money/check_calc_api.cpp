// Check calculation and its settings at the JSON boundary. The calculation's
// shapes use the hub's snake_case names; CheckConfig keeps its camelCase names
// (see check_config.hpp).
#include <cmath>
#include <limits>

#include "kavrol/boundary/api.hpp"
#include "kavrol/money/check_calc.hpp"
#include "kavrol/money/check_config.hpp"
#include "money/check_calc_json.hpp"

namespace kavrol::api {

namespace {

// An equal split larger than this is bad input, not a plan (the hub takes 2..50).
constexpr std::int64_t SPLIT_PARTS_LIMIT = 10'000;

// Readers of object members. `at` names the object in messages ("lines[2]");
// an absent member and a null one are the same.
const Json NONE;

// Returns the shared null NONE when the key is absent, so callers test absent and explicit null
// with one is_null check. NONE lives at namespace scope, so the returned reference stays valid.
const Json& member(const Json& obj, const char* key) {
  const auto found = obj.find(key);
  return found == obj.end() ? NONE : *found;
}

// An empty `at` gives the bare key: path("", "lines") is "lines", and path("tax", "rate_bp") is
// "tax.rate_bp".
std::string path(const std::string& at, const char* key) { return at.empty() ? key : at + "." + key; }

// Returns its argument unchanged, so the check can sit inline inside another call, as in the
// modifiers loop of lineFrom.
const Json& object(const Json& v, const std::string& at) {
  if (!v.is_object()) throw InputError(at + " must be an object");
  return v;
}

const Json& array(const Json& v, const std::string& at) {
  if (!v.is_array()) throw InputError(at + " must be a list");
  return v;
}

// An absent and a null member both fail with "<path> is missing".
const Json& required(const Json& obj, const char* key, const std::string& at) {
  const Json& v = member(obj, key);
  if (v.is_null()) throw InputError(path(at, key) + " is missing");
  return v;
}

// Absent or null gives nullopt. A present value goes to intValue, with the member's full path for
// its messages.
std::optional<std::int64_t> optionalInt(const Json& obj, const char* key, const std::string& at) {
  const Json& v = member(obj, key);
  if (v.is_null()) return std::nullopt;
  return intValue(v, path(at, key));
}

// The fallback replaces only an absent or null member. A present member that intValue rejects
// still throws.
std::int64_t intOr(const Json& obj, const char* key, std::int64_t fallback, const std::string& at) {
  return optionalInt(obj, key, at).value_or(fallback);
}

std::int64_t requiredInt(const Json& obj, const char* key, const std::string& at) {
  return intValue(required(obj, key, at), path(at, key));
}

// There is no coercion: 0, 1 or "true" fail just as any other non-boolean does.
std::optional<bool> optionalBool(const Json& obj, const char* key, const std::string& at) {
  const Json& v = member(obj, key);
  if (v.is_null()) return std::nullopt;
  if (!v.is_boolean()) throw InputError(path(at, key) + " must be true or false");
  return v.get<bool>();
}

// Rates, rounding units and the service charge are never below zero: a
// negative one is a broken input, never a rule.
std::int64_t nonNegative(std::int64_t value, const std::string& where) {
  // Returns the value, so a read can be wrapped inline.
  if (value < 0) throw InputError(where + " must not be negative");
  return value;
}

// array() runs inside the reserve call, so a non-list fails before any element is read. Each
// element is named "at[i]" in messages.
std::vector<std::int64_t> intList(const Json& v, const std::string& at) {
  std::vector<std::int64_t> out;
  out.reserve(array(v, at).size());
  for (std::size_t i = 0; i < v.size(); ++i) out.push_back(intValue(v[i], at + "[" + std::to_string(i) + "]"));
  return out;
}

// ---- CalcInput ----

std::optional<Discount> discountFrom(const Json& obj, const char* key, const std::string& at) {
  // The type chooses which member is read: "percent" reads value_bp and "amount" reads value, and
  // the other member is ignored. A missing type is NONE, which equals neither string, so it ends
  // in the error. A missing value counts as 0. For example, {"type":"percent","value_bp":1500}
  // gives a Percent discount with valueBp 1500.
  const Json& v = member(obj, key);
  if (v.is_null()) return std::nullopt;
  const std::string here = path(at, key);
  object(v, here);
  const Json& type = member(v, "type");
  Discount d;
  if (type == "percent") {
    d.type = Discount::Type::Percent;
    d.valueBp = intOr(v, "value_bp", 0, here);
  } else if (type == "amount") {
    d.type = Discount::Type::Amount;
    d.value = intOr(v, "value", 0, here);
  } else {
    throw InputError(here + ".type must be \"percent\" or \"amount\"");
  }
  return d;
}

// qty is the only member of a line read as a double, so it may be fractional, such as 0.5.
// unit_price and each modifier price must pass intValue.
CalcLine lineFrom(const Json& v, const std::string& at) {
  object(v, at);
  CalcLine line;
  const Json& qty = required(v, "qty", at);
  if (!qty.is_number()) throw InputError(path(at, "qty") + " must be a number");
  line.qty = qty.get<double>();
  line.unitPrice = requiredInt(v, "unit_price", at);
  const Json& modifiers = member(v, "modifiers");
  if (!modifiers.is_null()) {
    const std::string here = path(at, "modifiers");
    line.modifiers.reserve(array(modifiers, here).size());
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
      const std::string each = here + "[" + std::to_string(i) + "]";
      // Each modifier must be an object with a price. A missing price in the second modifier of
      // the first line reports "lines[0].modifiers[1].price is missing".
      line.modifiers.push_back(requiredInt(object(modifiers[i], each), "price", each));
    }
  }
  line.discount = discountFrom(v, "discount", at);
  line.taxBp = optionalInt(v, "tax_bp", at);
  // The sign is checked only when tax_bp is present; an absent tax_bp stays nullopt in the line.
  if (line.taxBp) nonNegative(*line.taxBp, path(at, "tax_bp"));
  // A line is not exempt unless the member is given as true.
  line.serviceExempt = optionalBool(v, "service_exempt", at).value_or(false);
  return line;
}

}  // namespace

// `at` is empty, so top-level members are named plainly ("lines", "tax.rate_bp"). "input" appears
// only in the error for a non-object. The service charge and delivery fee default to 0. tax,
// config and payment change the input only when they are present.
CalcInput calcInputFrom(const Json& v) {
  const std::string at;  // members of the input are named plainly
  object(v, "input");
  CalcInput input;
  const Json& lines = array(required(v, "lines", at), path(at, "lines"));
  input.lines.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    input.lines.push_back(lineFrom(lines[i], "lines[" + std::to_string(i) + "]"));
  input.checkDiscount = discountFrom(v, "check_discount", at);
  // A negative service charge is rejected. delivery_fee on the next line has no sign check.
  input.serviceChargeBp = nonNegative(intOr(v, "service_charge_bp", 0, at), "service_charge_bp");
  input.deliveryFee = intOr(v, "delivery_fee", 0, at);
  // Inside a given tax object, an absent rate counts as 0 and an absent inclusive counts as true.
  // An absent tax object leaves input.tax as CalcInput builds it.
  if (const Json& tax = member(v, "tax"); !tax.is_null()) {
    object(tax, "tax");
    input.tax.rateBp = nonNegative(intOr(tax, "rate_bp", 0, "tax"), "tax.rate_bp");
    input.tax.inclusive = optionalBool(tax, "inclusive", "tax").value_or(true);
  }
  if (const Json& config = member(v, "config"); !config.is_null()) {
    object(config, "config");
    // Both flags default to true, but only when a config object is given. Otherwise input.config
    // is left as constructed.
    input.config.serviceChargeTaxable = optionalBool(config, "service_charge_taxable", "config").value_or(true);
    input.config.deliveryFeeTaxable = optionalBool(config, "delivery_fee_taxable", "config").value_or(true);
  }
  if (const Json& payment = member(v, "payment"); !payment.is_null()) {
    object(payment, "payment");
    CalcPayment pay;
    if (const Json& tender = member(payment, "tender"); !tender.is_null()) {
      // A tender that is given must be a string. An absent tender leaves pay.tender as CalcPayment
      // builds it.
      if (!tender.is_string()) throw InputError("payment.tender must be a text");
      pay.tender = tender.get<std::string>();
    }
    // The rounding unit defaults to 0 and must not be negative. tip is read with no sign check.
    pay.roundingUnit = nonNegative(intOr(payment, "rounding_unit", 0, "payment"), "payment.rounding_unit");
    pay.tip = intOr(payment, "tip", 0, "payment");
    input.payment = pay;
  }
  return input;
}

// ---- CalcResult ----

Json toJson(const CalcResult& r) {
  // One object per breakdown entry, kept in the result's order.
  Json breakdown = Json::array();
  for (const TaxBreakdownEntry& e : r.taxBreakdown) {
    breakdown.push_back({{"rate_bp", e.rateBp}, {"base", e.base}, {"tax", e.tax}});
  }
  // line_final_net and line_service_exempt are the per-line lists that refundBasisFrom reads back,
  // along with five of these totals.
  return {
      {"subtotal", r.subtotal},
      {"line_discounts", r.lineDiscounts},
      {"check_discount_total", r.checkDiscountTotal},
      {"check_discount_shares", r.checkDiscountShares},
      {"discount_total", r.discountTotal},
      {"net_sales", r.netSales},
      {"service_charge", r.serviceCharge},
      {"service_charge_base", r.serviceChargeBase},
      {"delivery_fee", r.deliveryFee},
      {"pre_tax_total", r.preTaxTotal},
      {"tax_amount", r.taxAmount},
      {"tax_breakdown", breakdown},
      {"grand_total", r.grandTotal},
      {"rounding_amount", r.roundingAmount},
      {"payable", r.payable},
      {"tip", r.tip},
      {"total_collected", r.totalCollected},
      {"line_final_net", r.lineFinalNet},
      {"line_service_exempt", r.lineServiceExempt},
      {"calc_version", r.calcVersion},
  };
}

namespace {

using api::toJson;

// The figures of a calculated check that a refund reads; the other members
// of a CalcResult are not needed and not checked.
CalcResult refundBasisFrom(const Json& v) {
  // Only these seven members are read and checked. Every other member of r keeps its default.
  // Error paths start with "calc.".
  const std::string at = "calc";
  object(v, at);
  CalcResult r;
  r.lineFinalNet = intList(required(v, "line_final_net", at), path(at, "line_final_net"));
  const std::string exemptAt = path(at, "line_service_exempt");
  // Each flag must be a boolean. The error names the whole list, not the index.
  for (const Json& flag : array(required(v, "line_service_exempt", at), exemptAt)) {
    if (!flag.is_boolean()) throw InputError(exemptAt + " must hold true or false");
    r.lineServiceExempt.push_back(flag.get<bool>());
  }
  r.serviceCharge = requiredInt(v, "service_charge", at);
  r.serviceChargeBase = requiredInt(v, "service_charge_base", at);
  r.taxAmount = requiredInt(v, "tax_amount", at);
  r.preTaxTotal = requiredInt(v, "pre_tax_total", at);
  r.grandTotal = requiredInt(v, "grand_total", at);
  return r;
}

// Written in snake_case, like the other calculation shapes in this file.
Json toJson(const RefundAmounts& r) {
  return {
      {"refund_net_sales", r.refundNetSales},
      {"refund_service_charge", r.refundServiceCharge},
      {"refund_tax", r.refundTax},
      {"refund_grand_total", r.refundGrandTotal},
  };
}

// ---- Settings ----

Json toJson(const CheckConfig& c) {
  // Uses the same camelCase names that checkConfigFrom reads, so a written config can be read
  // back.
  return {
      {"taxRateBp", c.taxRateBp},
      {"taxInclusive", c.taxInclusive},
      {"serviceChargeBp", c.serviceChargeBp},
      {"cashRoundingUnit", c.cashRoundingUnit},
  };
}

// All four members are required. Unlike calcInputFrom, there is no sign check here.
CheckConfig checkConfigFrom(const Json& v) {
  const std::string at = "config";
  object(v, at);
  const auto inclusive = optionalBool(v, "taxInclusive", at);
  // taxInclusive is read through optionalBool, so a non-boolean fails with "must be true or
  // false", and an absent one fails here with the same "missing" wording that requiredInt uses.
  if (!inclusive) throw InputError("config.taxInclusive is missing");
  return {
      .taxRateBp = requiredInt(v, "taxRateBp", at),
      .taxInclusive = *inclusive,
      .serviceChargeBp = requiredInt(v, "serviceChargeBp", at),
      .cashRoundingUnit = requiredInt(v, "cashRoundingUnit", at),
  };
}

// A number as the hub sent it, or NaN for anything else (it then counts as no
// valid rate).
double anyNumber(const Json& v) { return v.is_number() ? v.get<double>() : std::numeric_limits<double>::quiet_NaN(); }

}  // namespace

// Keeps each level optional: an absent tax or service_charge leaves that member of s unset, and
// calcFromSettings supplies the defaults later. Integers and booleans are still checked strictly.
TenantCalcSettings tenantSettingsFrom(const Json& v) {
  object(v, "settings");
  TenantCalcSettings s;
  if (const Json& tax = member(v, "tax"); !tax.is_null()) {
    const std::string at = "settings.tax";
    object(tax, at);
    // rate_bp and inclusive are each optional on their own.
    s.tax = TenantCalcSettings::Tax{optionalInt(tax, "rate_bp", at), optionalBool(tax, "inclusive", at)};
  }
  if (const Json& service = member(v, "service_charge"); !service.is_null()) {
    const std::string at = "settings.service_charge";
    object(service, at);
    const Json& takeaway = member(service, "takeaway_rate_bp");
    // An absent or null takeaway_rate_bp gives nullopt. A present non-number gives NaN rather than
    // an error, so it stays "given but not a valid rate".
    s.serviceCharge = TenantCalcSettings::ServiceCharge{
        optionalBool(service, "enabled", at), optionalInt(service, "rate_bp", at),
        takeaway.is_null() ? std::nullopt : std::optional<double>(anyNumber(takeaway))};
  }
  return s;
}

namespace {

// Maps each exported name to a lambda over the positional argument list `a`, read by index through
// arg and intArg.
const Entry CHECK_CALC[] = {
    {"calcCheck", [](const Json& a) -> Json { return toJson(calcCheck(calcInputFrom(arg(a, 0)))); }},
    {"splitEqual",
     [](const Json& a) -> Json {
       const auto total = intArg(a, 0), n = intArg(a, 1);
       // Only the upper bound is checked here. For example, n = 10001 is rejected before
       // splitEqual runs, and smaller or negative values are left to splitEqual.
       if (n > SPLIT_PARTS_LIMIT) throw InputError("argument 2: at most 10000 parts");
       return splitEqual(total, n);
     }},
    {"splitAmount",
     [](const Json& a) -> Json {
       const auto total = intArg(a, 0);
       // The amounts list is named "argument 2" in messages.
       return splitAmount(total, intList(arg(a, 1), "argument 2"));
     }},
    {"calcRefund",
     [](const Json& a) -> Json {
       // The calculated check is read and checked before the list of line indexes.
       const CalcResult basis = refundBasisFrom(arg(a, 0));
       return toJson(calcRefund(basis, intList(arg(a, 1), "argument 2")));
     }},
    {"calcFromSettings", [](const Json& a) -> Json { return toJson(calcFromSettings(tenantSettingsFrom(arg(a, 0)))); }},
    {"takeawayBpFrom",
     [](const Json& a) -> Json {
       const double bp = takeawayBpFrom(tenantSettingsFrom(arg(a, 0)));
       // A whole rate is answered as an integer, anything else as sent.
       return std::trunc(bp) == bp && std::fabs(bp) <= 1e15 ? Json(static_cast<std::int64_t>(bp)) : Json(bp);
     }},
    {"currentCalc", [](const Json&) -> Json { return toJson(currentCalc()); }},
    {"setTenantCalc", [](const Json& a) -> Json { return setTenantCalc(checkConfigFrom(arg(a, 0))); }},
    {"takeawayServiceBp", [](const Json&) -> Json { return takeawayServiceBp(); }},
    {"setTakeawayServiceBp",
     [](const Json& a) -> Json {
       // A non-number argument arrives as NaN, which setTakeawayServiceBp rejects by storing 0.
       // The call answers null.
       setTakeawayServiceBp(anyNumber(arg(a, 0)));
       return nullptr;
     }},
};

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const Entry> checkCalcFunctions() { return CHECK_CALC; }

}  // namespace kavrol::api
