#include "kavrol/money/check_calc.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace kavrol {

namespace {

// A quantity is worked in ten-thousandths of a unit; beyond this it cannot be.
constexpr double QTY_LIMIT = 1e9;

// Keeps the figures of one function inside SAFE_INTEGER_MAX, whatever the inputs: a
// product is first estimated in floating point so that its exact integer step
// never overflows.
class Range {
 public:
  explicit Range(const char* text) : text_(text) {}

  Tiyin safe(Tiyin v) const {
    if (v > SAFE_INTEGER_MAX || v < -SAFE_INTEGER_MAX) throw std::range_error(text_);
    return v;
  }
  Tiyin add(Tiyin a, Tiyin b) const {
    Tiyin r;
    if (__builtin_add_overflow(a, b, &r)) throw std::range_error(text_);
    return safe(r);
  }
  Tiyin sub(Tiyin a, Tiyin b) const {
    Tiyin r;
    if (__builtin_sub_overflow(a, b, &r)) throw std::range_error(text_);
    return safe(r);
  }

  // a × b ÷ den rounded; den may be 0 only to reach rnd's own failure.
  Tiyin product(Tiyin a, std::int64_t b, std::int64_t den) const {
    const double estimate = std::fabs(static_cast<double>(a)) * std::fabs(static_cast<double>(b)) /
                            std::max(1.0, std::fabs(static_cast<double>(den)));
    if (!(estimate <= 2.0 * SAFE_INTEGER_MAX)) throw std::range_error(text_);
    return safe(rndProduct(a, b, den));
  }

  Tiyin lineAmount(double qty, Tiyin price) const {
    safe(price);
    if (!(std::fabs(qty) <= QTY_LIMIT) ||
        !(std::fabs(qty) * std::fabs(static_cast<double>(price)) <= 2.0 * SAFE_INTEGER_MAX)) {
      throw std::range_error(text_);
    }
    return safe(mulQty(qty, static_cast<double>(price)));
  }

 private:
  const char* text_;
};

constexpr std::int64_t BP_WHOLE = 10'000;

// A discount applied to its base, never more than the base.
Tiyin applyDiscount(const std::optional<Discount>& d, Tiyin base, const Range& range) {
  if (!d) return 0;
  const Tiyin amount =
      d->type == Discount::Type::Percent ? range.product(base, d->valueBp, BP_WHOLE) : range.safe(d->value);
  return std::min(amount, base);
}

struct TaxGroup {
  std::int64_t rateBp;
  Tiyin base;
};

// Final nets summed per rate, in order of the first line carrying each rate.
std::vector<TaxGroup> taxGroups(const CalcInput& input, const CalcResult& r, const Range& range) {
  std::vector<TaxGroup> groups;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const std::int64_t rate = input.lines[i].taxBp.value_or(input.tax.rateBp);
    auto found = std::find_if(groups.begin(), groups.end(), [&](const TaxGroup& g) { return g.rateBp == rate; });
    if (found == groups.end()) {
      groups.push_back({rate, r.lineFinalNet[i]});
    } else {
      found->base = range.add(found->base, r.lineFinalNet[i]);
    }
  }
  // The service charge and delivery fee join the largest group (the earliest
  // on a tie); never a tax on the grand total at one rate.
  Tiyin extra = 0;
  if (input.config.serviceChargeTaxable) extra = range.add(extra, r.serviceCharge);
  if (input.config.deliveryFeeTaxable) extra = range.add(extra, r.deliveryFee);
  if (extra != 0) {
    if (groups.empty()) {
      groups.push_back({input.tax.rateBp, extra});
    } else {
      auto largest = groups.begin();
      for (auto g = groups.begin(); g != groups.end(); ++g) {
        if (g->base > largest->base) largest = g;
      }
      largest->base = range.add(largest->base, extra);
    }
  }
  return groups;
}

}  // namespace

CalcResult calcCheck(const CalcInput& input) {
  const Range range(calc_text::CALC_RANGE);
  const std::size_t count = input.lines.size();
  CalcResult r;
  r.lineDiscounts.reserve(count);
  r.lineFinalNet.reserve(count);
  r.lineServiceExempt.reserve(count);

  // Line amounts and line discounts; the final nets hold the line nets until
  // the check discount is spread.
  for (const CalcLine& line : input.lines) {
    Tiyin gross = range.lineAmount(line.qty, line.unitPrice);
    for (const Tiyin price : line.modifiers) gross = range.add(gross, range.lineAmount(line.qty, price));
    const Tiyin discount = applyDiscount(line.discount, gross, range);
    const Tiyin net = range.sub(gross, discount);
    r.lineDiscounts.push_back(discount);
    r.lineFinalNet.push_back(net);
    r.lineServiceExempt.push_back(line.serviceExempt);
    r.subtotal = range.add(r.subtotal, net);
    r.discountTotal = range.add(r.discountTotal, discount);
  }

  // The check discount, spread in proportion to the line nets; the last line
  // takes the remainder so that the shares always sum to the discount.
  r.checkDiscountTotal = applyDiscount(input.checkDiscount, r.subtotal, range);
  r.checkDiscountShares.assign(count, 0);
  if (r.checkDiscountTotal > 0 && r.subtotal > 0) {
    Tiyin spread = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
      r.checkDiscountShares[i] = range.product(r.checkDiscountTotal, r.lineFinalNet[i], r.subtotal);
      spread = range.add(spread, r.checkDiscountShares[i]);
    }
    r.checkDiscountShares[count - 1] = range.sub(r.checkDiscountTotal, spread);
  }
  for (std::size_t i = 0; i < count; ++i) {
    r.lineFinalNet[i] = range.sub(r.lineFinalNet[i], r.checkDiscountShares[i]);
    if (!r.lineServiceExempt[i]) r.serviceChargeBase = range.add(r.serviceChargeBase, r.lineFinalNet[i]);
  }
  r.discountTotal = range.add(r.discountTotal, r.checkDiscountTotal);
  r.netSales = range.sub(r.subtotal, r.checkDiscountTotal);

  r.serviceCharge = range.product(r.serviceChargeBase, input.serviceChargeBp, BP_WHOLE);
  r.deliveryFee = range.safe(input.deliveryFee);
  r.preTaxTotal = range.add(range.add(r.netSales, r.serviceCharge), r.deliveryFee);

  auto groups = taxGroups(input, r, range);
  std::stable_sort(groups.begin(), groups.end(),
                   [](const TaxGroup& a, const TaxGroup& b) { return a.rateBp < b.rateBp; });
  r.taxBreakdown.reserve(groups.size());
  for (const TaxGroup& g : groups) {
    // Inclusive: the tax inside base is base × rate ÷ (10 000 + rate).
    const Tiyin tax = input.tax.inclusive ? range.product(g.base, g.rateBp, range.add(BP_WHOLE, g.rateBp))
                                          : range.product(g.base, g.rateBp, BP_WHOLE);
    r.taxBreakdown.push_back({g.rateBp, g.base, tax});
    r.taxAmount = range.add(r.taxAmount, tax);
  }
  r.grandTotal = input.tax.inclusive ? r.preTaxTotal : range.add(r.preTaxTotal, r.taxAmount);

  // Cash rounding, only at the very end and only for cash.
  if (input.payment) {
    const CalcPayment& pay = *input.payment;
    if (pay.tender == "cash") {
      const Tiyin unit = range.safe(pay.roundingUnit);
      range.add(std::abs(r.grandTotal), std::abs(unit));  // the rounded total stays in range
      r.roundingAmount = range.sub(roundToUnit(r.grandTotal, unit), r.grandTotal);
    }
    r.tip = range.safe(pay.tip);
  }
  r.payable = range.add(r.grandTotal, r.roundingAmount);
  r.totalCollected = range.add(r.payable, r.tip);
  return r;
}

std::vector<Tiyin> splitEqual(Tiyin total, std::int64_t n) {
  if (n < 1) throw RuleError(calc_text::SPLIT_EQUAL_N);
  // floor(total ÷ n): the remainder (0 ≤ remainder < n) goes to the first part.
  Tiyin base = total / n;
  if (total % n < 0) --base;
  std::vector<Tiyin> parts(static_cast<std::size_t>(n), base);
  parts[0] = total - base * (n - 1);
  return parts;
}

std::vector<Tiyin> splitAmount(Tiyin total, std::span<const Tiyin> amounts) {
  __int128 given = 0;
  for (const Tiyin a : amounts) {
    if (a < 0) throw RuleError(calc_text::SPLIT_AMOUNT_NEGATIVE);
    given += a;
  }
  if (given > total) throw RuleError(calc_text::SPLIT_AMOUNT_SUM);
  // No part is negative and together they are at most the total, so the rest fits.
  std::vector<Tiyin> parts(amounts.begin(), amounts.end());
  parts.push_back(static_cast<Tiyin>(static_cast<__int128>(total) - given));
  return parts;
}

RefundAmounts calcRefund(const CalcResult& calc, std::span<const std::int64_t> lineIndexes) {
  const Range range(calc_text::REFUND_RANGE);
  const std::size_t count = calc.lineFinalNet.size();
  std::vector<bool> chosen(count, false);
  Tiyin net = 0, base = 0;
  for (const std::int64_t index : lineIndexes) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= count || chosen[index]) continue;
    chosen[index] = true;
    net = range.add(net, range.safe(calc.lineFinalNet[index]));
    const bool exempt =
        static_cast<std::size_t>(index) < calc.lineServiceExempt.size() && calc.lineServiceExempt[index];
    if (!exempt) base = range.add(base, calc.lineFinalNet[index]);
  }
  RefundAmounts out;
  out.refundNetSales = net;
  if (calc.serviceChargeBase != 0) {
    out.refundServiceCharge = range.product(calc.serviceCharge, base, calc.serviceChargeBase);
  }
  if (calc.preTaxTotal != 0) {
    const Tiyin share = range.add(net, out.refundServiceCharge);
    out.refundTax = range.product(calc.taxAmount, share, calc.preTaxTotal);
    out.refundGrandTotal = range.product(calc.grandTotal, share, calc.preTaxTotal);
  }
  return out;
}

}  // namespace kavrol
