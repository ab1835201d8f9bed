// What the screens read from an order. Every amount comes from calcCheck: the
// views only choose the lines and the settings and hand them over.
//
// `totals` and `lineTotals` keep their result with the state (see StateMemo):
// a state is immutable, so an unchanged order costs nothing on a redraw. The
// cached result is checked against the settings it was made with, so a change
// of the tenant's settings (setTenantCalc) is never answered from the cache.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/orders/order_state.hpp"

namespace kavrol {

// The snapshot's banquet items minus those a live free-form line took over,
// plus an item rebuilt from each voided banquet line whose item is not
// otherwise there: voiding a banquet line brings its item back offline.
std::vector<BanquetPendingItem> pendingBanquet(const OrderState& state);

struct StoppedDish {
  std::string orderId;
  std::string name;
};

// Live lines whose dish is now on the stop list, once per order and dish (a
// dish added offline may have been stopped meanwhile).
std::vector<StoppedDish> stoppedInOrders(const OrderMap& orders, const std::set<std::string, std::less<>>& stopped);

// Lines that are not voided, of that check when given, in order.
std::vector<OrderLine> billableLines(const OrderState& state, std::optional<std::string_view> checkId = {});

// The order's own settings, else the tenant's current ones: for a takeaway
// order those of a new takeaway (the service charge at the takeaway rate), so an
// order rebuilt from its events is charged as the guest was told.
CheckConfig configOf(const OrderState& state);

// One input line per billable line, in order; the check discount from
// discountOf; no payment context.
CalcInput toCalcInput(const OrderState& state, const CheckConfig& config, std::optional<std::string_view> checkId = {});

// calcCheck of the whole order with its own settings; cached with the state.
// The reference stays valid while the state lives unchanged.
const CalcResult& totals(const OrderState& state);
CalcResult totals(const OrderState& state, const CheckConfig& config);

// Lines at their price after their own discount, before the check discount
// (which the screen shows as one row under the subtotal). Cached with the
// state for the whole order.
const CalcResult& lineTotals(const OrderState& state);
CalcResult lineTotals(const OrderState& state, std::string_view checkId);

// One check alone (tax and rounding are per check) paid with `tender`; cash
// is rounded to the settings' unit. No check: the primary one.
CalcResult paymentTotals(const OrderState& state, TenderType tender, std::optional<std::string_view> checkId = {},
                         const std::optional<CheckConfig>& config = {});

// The subtotal of the line without its discount: the upper bound of an amount
// discount on it.
Tiyin lineBase(const OrderLine& line);

// The subtotal of one unit with the chosen modifiers (the price on the
// modifier dialog's button).
Tiyin previewPrice(Tiyin unitPrice, std::int64_t taxRateBp, const std::vector<OrderModifier>& modifiers);

// Display rows: lines removed before sending are left out; lines of the same
// status, course, dish, modifiers, discount, note, takeaway flag and comp
// share a row. `calc` must be made over the same lines (the same state or
// check view): live lines take its line_final_net in order.
std::vector<CheckRow> groupLines(const OrderState& state, const CalcResult& calc);

}  // namespace kavrol
