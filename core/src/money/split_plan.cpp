/*
 * Splits a check's payable total into planned parts, works out a per-person figure, and books
 * mixed-tender payments part by part. splitPlanFor checks the check and the requested parts, and
 * planSplit stores the plan. planPart and planSplitPart then turn an entered amount into a
 * PartPlan with amount, cash rounding, change and a final flag. takePart books that plan: it locks
 * an open check first, adds the payment, pays the check when the plan is final, and emits the
 * matching events. Amounts are counted net of rounding, so cash rounding never counts toward the
 * check's total.
 */
#include "kavrol/money/split_plan.hpp"

#include <algorithm>
#include <cmath>

#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_views.hpp"

namespace kavrol {

namespace {

// True once any payment on the check is tagged with a split part, which blocks replanning the
// split.
bool tiedToPart(const CheckState& check) {
  return std::any_of(check.payments.begin(), check.payments.end(),
                     [](const PaymentPart& p) { return p.splitPart.has_value(); });
}

// Gives the part amounts for a request, or none when the request is refused. An Amount request
// lists every part but the last, and splitAmount is given the total to form the result.
std::optional<std::vector<Tiyin>> partsFor(Tiyin total, const SplitRequest& request) {
  if (request.method == SplitMethod::Equal) {
    // An equal split needs a part count within SPLIT_PLAN_PARTS_MIN..SPLIT_PLAN_PARTS_MAX.
    if (request.n < SPLIT_PLAN_PARTS_MIN || request.n > SPLIT_PLAN_PARTS_MAX) return std::nullopt;
    return splitEqual(total, request.n);
  }
  // Walks the listed amounts against what is still unassigned. With total 10000, {3000, 4000}
  // passes (4000 < 7000), but {3000, 7000} is refused because 7000 is not below the 7000 left.
  Tiyin sum = 0;
  for (const Tiyin amount : request.amounts) {
    if (amount < 1 || amount >= total - sum) return std::nullopt;  // each ≥ 1, the sum below the total
    sum += amount;
  }
  // An empty list is refused only here, after the loop has run zero times.
  if (request.amounts.empty()) return std::nullopt;
  return splitAmount(total, request.amounts);
}

}  // namespace

// ---- Per-person figure -----------------------------------------------------------

std::int64_t clampPeople(double n) {
  // NaN and infinities fall back to the minimum.
  if (!std::isfinite(n)) return SPLIT_MIN;
  // Truncates and then clamps, so 3.7 people gives 3, and a value below SPLIT_MIN gives SPLIT_MIN.
  return static_cast<std::int64_t>(std::clamp(std::trunc(n), double(SPLIT_MIN), double(SPLIT_MAX)));
}

SplitState initialSplit(double guestCount) { return {.on = false, .people = clampPeople(guestCount)}; }

// No figure while splitting is off. The stored head count is clamped again, so an out-of-range
// value in the state still gives a share within SPLIT_MIN..SPLIT_MAX.
std::optional<PerPerson> perPerson(const SplitState& split, Tiyin total) {
  if (!split.on) return std::nullopt;
  const std::int64_t people = clampPeople(double(split.people));
  return PerPerson{people, perPersonShare(total, people)};
}

// ---- Split plan ------------------------------------------------------------------

std::optional<SplitPlanState> splitPlanFor(const OrderState& state, std::string_view checkId,
                                           const SplitRequest& request) {
  const CheckState* check = findCheck(state, checkId);
  // A split cannot be planned for a missing or paid check, or once a payment is already tied to a
  // part.
  if (!check || check->status == CheckStatus::Paid || tiedToPart(*check)) return std::nullopt;
  // The plan is sized against the check's grand total as computed for a card tender.
  const Tiyin total = paymentTotals(state, TenderType::Card, checkId).grandTotal;
  const auto parts = partsFor(total, request);
  // At least two parts are required, and none may be zero.
  if (!parts || parts->size() < 2 || std::find(parts->begin(), parts->end(), 0) != parts->end()) {
    return std::nullopt;
  }
  SplitPlanState plan;
  plan.method = request.method == SplitMethod::Equal ? SplitPlanMethod::Equal : SplitPlanMethod::Amount;
  plan.total = total;
  // Parts are numbered from 1 in request order. Payments refer to a part by this seq.
  for (std::size_t i = 0; i < parts->size(); ++i) {
    plan.parts.push_back({.seq = std::int64_t(i) + 1, .amount = (*parts)[i]});
  }
  return plan;
}

std::optional<OrderState> planSplit(const OrderState& state, std::string_view checkId, const SplitRequest& request) {
  const auto plan = splitPlanFor(state, checkId, request);
  if (!plan) return std::nullopt;
  return withSplitPlan(state, checkId, *plan);
}

// Suggests half the total floored to a multiple of 100. For 12345 this gives 12345/200 = 61, so
// 6100. For -12345 the division truncates to -61, the remainder is negative, so the result is -62,
// giving -6200.
Tiyin proposedFirstPart(Tiyin total) {
  Tiyin halfSoms = total / 200;
  if (total % 200 < 0) --halfSoms;  // floor, not truncation
  return halfSoms * 100;
}

// A stored plan counts only while its total still equals the current grand total, so a plan made
// before the order changed is ignored.
std::optional<SplitPlanState> freshSplitPlan(const CheckState& check, Tiyin grandTotal) {
  if (!check.splitPlan || check.splitPlan->total != grandTotal) return std::nullopt;
  return check.splitPlan;
}

// Gives what is still owed on part `seq`, or 0 when the plan has no such part.
Tiyin splitPartLeft(const SplitPlanState& plan, std::span<const PaymentPart> payments, std::int64_t seq) {
  const auto part =
      std::find_if(plan.parts.begin(), plan.parts.end(), [&](const SplitPlanPart& p) { return p.seq == seq; });
  if (part == plan.parts.end()) return 0;
  Tiyin paid = 0;
  for (const PaymentPart& p : payments) {
    // Rounding is subtracted, so a cash payment of 5000 with rounding 30 covers only 4970 of the
    // part.
    if (p.splitPart == seq) paid += p.amount - p.rounding;
  }
  return std::max<Tiyin>(0, part->amount - paid);
}

// ---- Mixed tender ----------------------------------------------------------------

bool isMixedTender(TenderType tender) { return tender != TenderType::HouseAccount; }

Tiyin paidSum(std::span<const PaymentPart> parts) {
  Tiyin sum = 0;
  for (const PaymentPart& p : parts) sum += p.amount;
  return sum;
}

Tiyin roundingSum(std::span<const PaymentPart> parts) {
  Tiyin sum = 0;
  for (const PaymentPart& p : parts) sum += p.rounding;
  return sum;
}

// Remaining is what the check still needs, counted net of rounding. It never drops below 0, even
// when payments overshoot.
Tiyin remainingOf(Tiyin grandTotal, const CheckState& check) {
  return std::max<Tiyin>(0, grandTotal - (paidSum(check.payments) - roundingSum(check.payments)));
}

// Turns an entered amount into one payment. The amount is capped at what is due, and the flag
// `final` marks the payment that closes what remains.
std::optional<PartPlan> planPart(TenderType tender, double entered, Tiyin remaining, Tiyin roundingUnit) {
  // Nothing is planned when nothing remains or the tender is a house account.
  if (remaining <= 0 || !isMixedTender(tender)) return std::nullopt;
  // A NaN entry fails `entered > 0` and is refused.
  if (!(entered > 0) || !isSafeWhole(entered)) return std::nullopt;
  const auto given = static_cast<Tiyin>(entered);
  PartPlan plan;
  plan.tender = tender;
  // Non-cash tenders take at most the remaining amount, give no change and have no rounding.
  if (tender != TenderType::Cash) {
    plan.amount = plan.received = std::min(given, remaining);
    plan.final = plan.amount >= remaining;
    return plan;
  }
  // Cash is due in rounding units. Suppose remaining is 4970 and due comes out as 5000. Handing
  // over 10000 gives amount 5000, rounding 30 and change 5000. Handing over 4980 gives amount 4970
  // and change 10. Handing over 3000 gives a non-final part of 3000.
  const Tiyin due = roundToUnit(remaining, roundingUnit);
  if (given >= due) {
    plan.amount = due;
    plan.rounding = due - remaining;
  } else if (given >= remaining) {
    // Rounded up, the remainder is more than the guest handed over, yet the
    // money covers what is due: close exactly instead of booking an
    // overpayment that would leave the check open with nothing to pay.
    plan.amount = remaining;
  } else {
    plan.amount = plan.received = given;  // a part taken exactly
    return plan;
  }
  // Both closing cases keep the whole sum handed over as `received` and return the excess as
  // change.
  plan.received = given;
  plan.change = given - plan.amount;
  plan.final = true;
  return plan;
}

// Plans a payment against one split part's remainder, and tags it with that part.
std::optional<PartPlan> planSplitPart(TenderType tender, double entered, Tiyin checkLeft, Tiyin partLeft,
                                      std::int64_t seq, Tiyin roundingUnit) {
  auto plan = planPart(tender, entered, partLeft, roundingUnit);
  if (!plan) return std::nullopt;
  // Paying off a part closes the check only when that part's remainder covers everything still
  // left on the check. For example, with 4000 left on the part and 10000 on the check, the payment
  // is not final.
  plan->final = plan->final && partLeft >= checkLeft;
  plan->splitPart = seq;
  return plan;
}

// The closing totals add the check's booked rounding to the grand total to give the payable
// figure.
CheckTotals closingTotals(const OrderState& state, std::string_view checkId, const PaymentPart* extra) {
  CheckTotals totals = checkTotalsOf(paymentTotals(state, TenderType::Card, checkId));
  const CheckState* check = findCheck(state, checkId);
  Tiyin rounding = check ? roundingSum(check->payments) : 0;
  // `extra` is a payment not yet in the state, so its rounding is added separately.
  if (extra) rounding += extra->rounding;
  totals.roundingAmount = rounding;
  totals.payable = totals.grandTotal + rounding;
  return totals;
}

// Books a planned part on the check and returns the new state with its events. A missing or
// already paid check is refused.
std::optional<PartTaken> takePart(const OrderState& state, std::string_view checkId, const std::string& paymentId,
                                  const PartPlan& plan, const EventContext& context) {
  const CheckState* check = findCheck(state, checkId);
  if (!check || check->status == CheckStatus::Paid) return std::nullopt;
  const PaymentPart part{.id = paymentId,
                         .tender = plan.tender,
                         .amount = plan.amount,
                         .rounding = plan.rounding,
                         .received = plan.received,
                         .change = plan.change,
                         .splitPart = plan.splitPart};
  // The first payment on an open check locks it, and `lock` also tells paymentEvents to emit the
  // lock.
  const bool lock = check->status == CheckStatus::Open;
  std::optional<CheckTotals> closing;
  // Closing totals are taken from the state before the payment is booked, with the new part passed
  // in as `extra`.
  if (plan.final) closing = closingTotals(state, checkId, &part);

  OrderState next = lock ? *lockCheck(state, checkId) : state;
  auto paid = withPayment(next, checkId, part);
  if (!paid) return std::nullopt;  // the payment id is already booked
  next = std::move(*paid);
  // A final part also pays the check, after the payment has been booked.
  if (plan.final) next = *payCheck(next, checkId);

  PaymentCapturedPayload payload;
  payload.checkId = std::string(checkId);
  payload.tenderType = plan.tender;
  payload.amount = plan.amount;
  payload.roundingAmount = plan.rounding;
  payload.changeAmount = plan.change;
  payload.splitPart = plan.splitPart;
  return PartTaken{std::move(next), paymentEvents(paymentId, payload, lock, closing, context)};
}

}  // namespace kavrol
