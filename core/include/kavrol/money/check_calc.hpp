// The check calculation: the single source of every total the terminal shows,
// prints or sends, and the splits and refunds built on it. The hub recomputes
// the same functions on the same inputs, so the order of the steps, the
// rounding of each step and every tie-break are a shared contract:
//   line amounts → line discounts → check discount (spread over the lines)
//   → service charge → tax → cash rounding.
//
// At the JSON boundary (check_calc_api.cpp) the input, result, tax breakdown
// and refund amounts use the hub's snake_case names (`unit_price`,
// `check_discount_total`, `refund_net_sales`, ...); inside C++ the same fields
// are lowerCamelCase.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavrol/money/money.hpp"

namespace kavrol {

namespace calc_text {
inline constexpr const char* SPLIT_EQUAL_N = "splitEqual: n < 1";
inline constexpr const char* SPLIT_AMOUNT_SUM = "splitAmount: summa grand_total dan katta";
inline constexpr const char* SPLIT_AMOUNT_NEGATIVE = "splitAmount: a part must not be negative";
// Not a rule of the calculation: inputs whose figures would leave the range a
// JSON number holds exactly (±(2^53 − 1) tiyin, far above any real check).
inline constexpr const char* CALC_RANGE = "calcCheck: amount out of the safe integer range";
inline constexpr const char* REFUND_RANGE = "calcRefund: amount out of the safe integer range";
}  // namespace calc_text

inline constexpr const char* CALC_VERSION = "v1";

// A discount on a line or on the whole check. A comp (gift) is a percent
// discount of 10 000 bp.
struct Discount {
  enum class Type { Percent, Amount };
  Type type = Type::Percent;
  std::int64_t valueBp = 0;  // Percent
  Tiyin value = 0;           // Amount
};

// One billable line.
struct CalcLine {
  double qty = 1;  // whole for menu lines; free-form lines carry decimals
  Tiyin unitPrice = 0;
  std::vector<Tiyin> modifiers{};       // price delta of each chosen modifier, per unit
  std::optional<Discount> discount{};   // none: no line discount
  std::optional<std::int64_t> taxBp{};  // none: the input's default rate; 0 stays 0
  bool serviceExempt = false;           // taken away from a table: no service charge
};

struct CalcTax {
  std::int64_t rateBp = 0;  // the default rate of lines without their own
  bool inclusive = true;    // prices contain the tax; false: tax added on top
};

struct CalcOptions {
  bool serviceChargeTaxable = true;
  bool deliveryFeeTaxable = true;
};

struct CalcPayment {
  std::string tender;      // only "cash" is rounded
  Tiyin roundingUnit = 0;  // 0: no rounding
  Tiyin tip = 0;
};

struct CalcInput {
  std::vector<CalcLine> lines;  // in order: the last line takes the discount remainder
  std::optional<Discount> checkDiscount;
  std::int64_t serviceChargeBp = 0;
  Tiyin deliveryFee = 0;
  CalcTax tax;
  CalcOptions config;
  std::optional<CalcPayment> payment;
};

struct TaxBreakdownEntry {
  std::int64_t rateBp = 0;
  Tiyin base = 0;
  Tiyin tax = 0;
  bool operator==(const TaxBreakdownEntry&) const = default;
};

// Every list holds one entry per input line, in input order, except the tax
// breakdown (one entry per rate, ascending by rate).
struct CalcResult {
  Tiyin subtotal = 0;  // line nets after line discounts, before the check discount
  std::vector<Tiyin> lineDiscounts;
  Tiyin checkDiscountTotal = 0;  // as applied (capped at the subtotal)
  std::vector<Tiyin> checkDiscountShares;
  Tiyin discountTotal = 0;
  Tiyin netSales = 0;
  Tiyin serviceCharge = 0;
  Tiyin serviceChargeBase = 0;
  Tiyin deliveryFee = 0;
  Tiyin preTaxTotal = 0;
  Tiyin taxAmount = 0;
  std::vector<TaxBreakdownEntry> taxBreakdown;
  Tiyin grandTotal = 0;
  Tiyin roundingAmount = 0;  // signed; 0 unless the tender is cash
  Tiyin payable = 0;
  Tiyin tip = 0;
  Tiyin totalCollected = 0;
  std::vector<Tiyin> lineFinalNet;
  std::vector<bool> lineServiceExempt;
  std::string calcVersion = CALC_VERSION;
  bool operator==(const CalcResult&) const = default;
};

struct RefundAmounts {
  Tiyin refundNetSales = 0;
  Tiyin refundServiceCharge = 0;
  Tiyin refundTax = 0;
  Tiyin refundGrandTotal = 0;
  bool operator==(const RefundAmounts&) const = default;
};

// The totals of one check. Does not fail for amounts in the contract range;
// figures beyond ±(2^53 − 1) tiyin throw std::range_error (CALC_RANGE).
CalcResult calcCheck(const CalcInput& input);

// n parts of floor(total ÷ n); the first part also takes the remainder.
// Throws RuleError (SPLIT_EQUAL_N) for n < 1.
std::vector<Tiyin> splitEqual(Tiyin total, std::int64_t n);

// The given amounts followed by the rest of the total (possibly 0). Throws
// RuleError (SPLIT_AMOUNT_SUM) when the amounts exceed the total, and
// (SPLIT_AMOUNT_NEGATIVE) for a negative amount.
std::vector<Tiyin> splitAmount(Tiyin total, std::span<const Tiyin> amounts);

// The share of a calculated check that the chosen whole lines carry. An index
// outside the lines counts 0; a line chosen twice is refunded once.
RefundAmounts calcRefund(const CalcResult& calc, std::span<const std::int64_t> lineIndexes);

}  // namespace kavrol
