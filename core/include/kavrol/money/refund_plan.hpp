// The amounts of a refund of chosen lines of a closed check, computed from the
// hub's order detail exactly as the hub computes them, with the remainder
// rule for the last refund of a check so that the rounding differences of
// partial refunds are never lost.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/money/check_calc.hpp"
#include "kavrol/money/check_config.hpp"

namespace kavrol {

// The parts of the hub's order detail (GET /orders/{id}) the refund plan reads.
struct DetailLine {
  std::string id;
  std::string checkId;
  std::string menuItemId;
  std::string name;
  double qty = 1;
  Tiyin unitPrice = 0;
  std::vector<Tiyin> modifierPrices;
  std::optional<std::int64_t> taxRateBp;  // none: the configured rate
  bool voided = false;                    // `void_status` is set
  std::optional<std::string> refundId;    // already refunded by that refund
};

struct DetailPayment {
  std::string id;
  std::string checkId;
  std::string tenderType;
  Tiyin amount = 0;
  std::optional<std::string> refundOf;  // set on refund records; none on a sale payment
  std::optional<Tiyin> refundable;      // what can still be refunded; none on refund records
};

struct DetailDiscount {
  std::string checkId;
  std::optional<std::string> lineId;  // none: a check discount
  Discount discount;
};

struct DetailRefund {
  std::string id;
  std::string checkId;
  Tiyin amount = 0;
  Tiyin netSales = 0;
  Tiyin taxAmount = 0;
  Tiyin serviceCharge = 0;  // absent counts 0
};

struct OrderDetail {
  std::optional<CheckConfig> calc;  // the order's `calc_settings`, mapped; none: the tenant's current
  std::vector<DetailLine> lines;    // in the hub's order
  std::vector<DetailPayment> payments;
  std::vector<DetailDiscount> discounts;  // in the hub's order
  std::vector<DetailRefund> refunds;
};

struct RefundSource {
  std::string paymentId;
  std::string tender;
  Tiyin refundable = 0;
};

struct RefundLine {
  std::string id;
  std::string name;
  double qty = 1;
  Tiyin total = 0;  // its line_final_net
  bool refunded = false;
};

// The live lines of the check, in the detail's order: the selection and order
// of the hub's own calculation.
std::vector<DetailLine> billable(const OrderDetail& detail, std::string_view checkId);

// calcCheck of the check as the hub calculates it: the order's settings (else
// `tenantConfig`), the last listed discount per line, the first listed check
// discount. No line is service-exempt: the detail does not say which were
// taken away.
CalcResult checkCalc(const OrderDetail& detail, std::string_view checkId, const CheckConfig& tenantConfig);

// The refund of the chosen lines (unknown ids are dropped). When it leaves no
// line of the check unrefunded it is the last refund, and each figure is the
// check's figure minus the same figure of the earlier refunds; otherwise the
// proportional share (calcRefund).
RefundAmounts refundAmounts(const OrderDetail& detail, std::string_view checkId, std::span<const std::string> lineIds,
                            const CheckConfig& tenantConfig);

// The first sale payment of the check that can still take back the whole
// amount; none when no payment can (one refund goes back to one payment).
std::optional<RefundSource> refundSource(const OrderDetail& detail, std::string_view checkId, Tiyin amount);

// Every live line of the check for the refund dialog.
std::vector<RefundLine> refundLines(const OrderDetail& detail, std::string_view checkId,
                                    const CheckConfig& tenantConfig);

}  // namespace kavrol
