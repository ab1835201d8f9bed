// How one check's money is divided: the per-person figure (information only),
// the split plan (one check, its total paid in parts), and mixed tender (one
// check paid by several payments, only the closing one rounded). Every amount
// comes from the check calculation and its split functions.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/events/event.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

// ---- Per-person figure -----------------------------------------------------------

inline constexpr std::int64_t SPLIT_MIN = 2;
inline constexpr std::int64_t SPLIT_MAX = 20;

// Per order, in memory.
struct SplitState {
  bool on = false;
  std::int64_t people = SPLIT_MIN;
};

struct PerPerson {
  std::int64_t people = SPLIT_MIN;
  Tiyin amount = 0;
};

// Truncated to a whole number and clamped to 2..20; a non-finite value gives 2.
std::int64_t clampPeople(double n);
// Off, for the clamped guest count.
SplitState initialSplit(double guestCount);
// None while off. people × amount may differ from the total, and nothing
// shows the difference: the figure is information only.
std::optional<PerPerson> perPerson(const SplitState& split, Tiyin total);

// ---- Split plan ------------------------------------------------------------------

// The hub takes equal plans of 2..50 parts.
inline constexpr std::int64_t SPLIT_PLAN_PARTS_MIN = 2;
inline constexpr std::int64_t SPLIT_PLAN_PARTS_MAX = 50;

// What the cashier asked: "equal" in `n` parts, or "amount" with the first
// amounts (the rest of the total becomes the last part).
struct SplitRequest {
  SplitMethod method = SplitMethod::Equal;
  std::int64_t n = 0;
  std::vector<Tiyin> amounts{};
};

// The plan for the check's card total (no cash rounding), or none: the check
// is missing or paid, a payment is already tied to a part, the request is
// outside its rules ("equal": n in 2..50; "amount": every amount ≥ 1, summing
// below the total), or it would give fewer than two parts or a part of 0.
std::optional<SplitPlanState> splitPlanFor(const OrderState& state, std::string_view checkId,
                                           const SplitRequest& request);
// The state with that plan recorded on the check (a new plan replaces the old one).
std::optional<OrderState> planSplit(const OrderState& state, std::string_view checkId, const SplitRequest& request);

// The first part the "amount" dialog proposes: half the total, rounded down
// to a whole so'm.
Tiyin proposedFirstPart(Tiyin total);

// The plan while it still fits: its total equals the check's grand total now.
// Adding or voiding a line makes it stale, and the payment screen ignores it.
std::optional<SplitPlanState> freshSplitPlan(const CheckState& check, Tiyin grandTotal);

// What is left of part `seq`: its amount minus Σ (amount − rounding) of the
// payments tied to it, never below 0.
Tiyin splitPartLeft(const SplitPlanState& plan, std::span<const PaymentPart> payments, std::int64_t seq);

// ---- Mixed tender ----------------------------------------------------------------

// Every tender but credit to an account, which closes the whole check alone.
bool isMixedTender(TenderType tender);

// One payment about to be taken.
struct PartPlan {
  TenderType tender = TenderType::Cash;
  Tiyin amount = 0;    // booked to the check: cash rounded, without change
  Tiyin rounding = 0;  // inside `amount`
  Tiyin received = 0;  // what the guest handed over; for card and QR equal to `amount`
  Tiyin change = 0;
  bool final = false;  // this payment completes the check
  std::optional<std::int64_t> splitPart;
};

Tiyin paidSum(std::span<const PaymentPart> parts);      // Σ amount
Tiyin roundingSum(std::span<const PaymentPart> parts);  // Σ rounding

// What is still unpaid, in unrounded money: the grand total minus
// Σ (amount − rounding) of the check's payments; an overpayment reads as 0.
Tiyin remainingOf(Tiyin grandTotal, const CheckState& check);

// The payment an entered amount makes, or none: nothing remains, the amount is
// not a positive whole number of tiyin, or the tender is not a mixed tender.
//   Cash: when the entered amount covers the remainder rounded to the unit,
//   the payment closes the check with that rounding and gives change; when it
//   covers the unrounded remainder only, it closes the check unrounded with
//   change; otherwise it is taken exactly, not final.
//   Other tenders: the entered amount cut to the remainder, never rounded,
//   final when it covers the remainder.
// So rounding and change only ever fall on the payment that closes the check.
std::optional<PartPlan> planPart(TenderType tender, double entered, Tiyin remaining, Tiyin roundingUnit);

// The same against what is left of plan part `seq`; final only when it
// finishes the part and the part's remainder covers what is left of the check.
std::optional<PartPlan> planSplitPart(TenderType tender, double entered, Tiyin checkLeft, Tiyin partLeft,
                                      std::int64_t seq, Tiyin roundingUnit);

// The totals that close a check paid in parts: the check's card totals, with
// the roundings of all its payments summed into rounding_amount and
// payable = grand_total + that sum. `extra` is a payment about to be added.
CheckTotals closingTotals(const OrderState& state, std::string_view checkId, const PaymentPart* extra = nullptr);

struct PartTaken {
  OrderState state;              // locked, the part added, paid when final
  std::vector<PosEvent> events;  // check.locked (first part), payment.captured, check.closed (final)
};

// Takes one planned payment on a check that is not paid, in one batch.
std::optional<PartTaken> takePart(const OrderState& state, std::string_view checkId, const std::string& paymentId,
                                  const PartPlan& plan, const EventContext& context);

}  // namespace kavrol
