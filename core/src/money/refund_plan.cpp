/*
 * Turns an order detail into one check's billable lines, calculation and refund figures. billable
 * picks the check's non-voided lines in detail order, and checkCalc pairs those lines with the
 * check's discounts to build a CalcInput. refundAmounts and refundLines call both billable and
 * checkCalc, so index i of lineFinalNet belongs to billable line i. On the refund that takes the
 * last lines, refundAmounts returns what earlier refunds left. refundSource picks the payment a
 * refund is paid from.
 */
#include "kavrol/money/refund_plan.hpp"

#include <algorithm>
#include <map>

namespace kavrol {

namespace {

bool refunded(const DetailLine& line) { return line.refundId.has_value(); }

}  // namespace

// Lines already refunded stay in the list. Only voided lines and lines of other checks are
// dropped.
std::vector<DetailLine> billable(const OrderDetail& detail, std::string_view checkId) {
  std::vector<DetailLine> lines;
  for (const DetailLine& line : detail.lines) {
    if (line.checkId == checkId && !line.voided) lines.push_back(line);
  }
  return lines;
}

CalcResult checkCalc(const OrderDetail& detail, std::string_view checkId, const CheckConfig& tenantConfig) {
  // The order's own settings, when present, take precedence over the tenant's.
  const CheckConfig config = detail.calc.value_or(tenantConfig);
  std::map<std::string, Discount, std::less<>> lineDiscounts;
  std::optional<Discount> checkDiscount;
  for (const DetailDiscount& d : detail.discounts) {
    if (d.checkId != checkId) continue;
    // A discount with a lineId applies to that line; one without applies to the whole check.
    if (d.lineId) {
      lineDiscounts.insert_or_assign(*d.lineId, d.discount);  // the last one listed wins
    } else if (!checkDiscount) {
      checkDiscount = d.discount;  // the first one listed
    }
  }
  CalcInput input;
  input.checkDiscount = checkDiscount;
  input.serviceChargeBp = config.serviceChargeBp;
  input.tax = {.rateBp = config.taxRateBp, .inclusive = config.taxInclusive};
  for (const DetailLine& line : billable(detail, checkId)) {
    const auto discount = lineDiscounts.find(line.id);
    input.lines.push_back({.qty = line.qty,
                           .unitPrice = line.unitPrice,
                           .modifiers = line.modifierPrices,
                           .discount = discount == lineDiscounts.end() ? std::nullopt : std::optional(discount->second),
                           .taxBp = line.taxRateBp.value_or(config.taxRateBp)});
  }
  return calcCheck(input);
}

RefundAmounts refundAmounts(const OrderDetail& detail, std::string_view checkId, std::span<const std::string> lineIds,
                            const CheckConfig& tenantConfig) {
  const std::vector<DetailLine> lines = billable(detail, checkId);
  std::vector<std::int64_t> chosen;
  // last stays true only while every line not chosen now has already been refunded.
  bool last = true;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool now = std::find(lineIds.begin(), lineIds.end(), lines[i].id) != lineIds.end();
    if (now) chosen.push_back(std::int64_t(i));
    if (!now && !refunded(lines[i])) last = false;
  }
  const CalcResult calc = checkCalc(detail, checkId, tenantConfig);
  // For a partial refund, or when nothing is chosen, calcRefund shares out the totals. When this
  // refund takes every remaining line, the answer is the check's totals minus the earlier refunds
  // of this check. The refunds together then match the check exactly, for example 10000 - 3333 =
  // 6667.
  if (!last || chosen.empty()) return calcRefund(calc, chosen);
  RefundAmounts rest{.refundNetSales = calc.netSales,
                     .refundServiceCharge = calc.serviceCharge,
                     .refundTax = calc.taxAmount,
                     .refundGrandTotal = calc.grandTotal};
  for (const DetailRefund& r : detail.refunds) {
    if (r.checkId != checkId) continue;
    rest.refundNetSales -= r.netSales;
    rest.refundServiceCharge -= r.serviceCharge;
    rest.refundTax -= r.taxAmount;
    rest.refundGrandTotal -= r.amount;
  }
  return rest;
}

std::optional<RefundSource> refundSource(const OrderDetail& detail, std::string_view checkId, Tiyin amount) {
  for (const DetailPayment& p : detail.payments) {
    // Skips other checks, payments that are themselves refunds, and payments with no refundable
    // amount above 0.
    if (p.checkId != checkId || p.refundOf || !p.refundable || *p.refundable <= 0) continue;
    // The first payment in detail order that covers the whole amount wins. If none does, the
    // answer is nullopt, even if several payments together would cover it.
    if (*p.refundable >= amount) return RefundSource{p.id, p.tenderType, *p.refundable};
  }
  return std::nullopt;
}

std::vector<RefundLine> refundLines(const OrderDetail& detail, std::string_view checkId,
                                    const CheckConfig& tenantConfig) {
  const std::vector<DetailLine> lines = billable(detail, checkId);
  // calc.lineFinalNet follows the same billable order, so index i matches lines[i].
  const CalcResult calc = checkCalc(detail, checkId, tenantConfig);
  std::vector<RefundLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.push_back({.id = lines[i].id,
                   .name = lines[i].name,
                   .qty = lines[i].qty,
                   .total = calc.lineFinalNet[i],
                   .refunded = refunded(lines[i])});
  }
  return out;
}

}  // namespace kavrol
