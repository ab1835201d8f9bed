// The order state functions as edits of a state the caller owns: each checks
// its guards first and answers false, with the state untouched, when it
// refuses; otherwise it changes the state and drops its cached totals. The
// pure functions of order_actions.hpp copy and edit; the replay edits its own
// working copy directly, so that a long event log is not one copy per event.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/orders/order_actions.hpp"

namespace kavrol::edit {

// The line appended, or null when refused.
const OrderLine* addLine(OrderState& s, LineItem item, double qty);
const OrderLine* addCustomLine(OrderState& s, const CustomLineItem& item);
bool voidLine(OrderState& s, std::string_view lineId, VoidStage stage);
bool lineQty(OrderState& s, std::string_view lineId, double qty);
bool lineNote(OrderState& s, std::string_view lineId, std::string_view note);
bool lineTakeaway(OrderState& s, std::string_view lineId, bool takeaway);
bool lineDiscount(OrderState& s, std::string_view lineId, const std::optional<CheckDiscount>& discount);
bool lineComp(OrderState& s, std::string_view lineId, bool comped);

bool checkDiscount(OrderState& s, std::string_view checkId, const std::optional<CheckDiscount>& discount);
bool lockCheck(OrderState& s, std::string_view checkId);
bool payCheck(OrderState& s, std::string_view checkId);
bool addPayment(OrderState& s, std::string_view checkId, const PaymentPart& part);
bool removePayment(OrderState& s, std::string_view checkId, std::string_view paymentId);
bool splitPlan(OrderState& s, std::string_view checkId, const SplitPlanState& plan);
// The moved line ids; empty when refused.
std::vector<std::string> splitByLines(OrderState& s, std::string_view newCheckId, std::span<const std::string> lineIds);

bool addTable(OrderState& s, std::string_view tableId);
bool removeTable(OrderState& s, std::string_view tableId);
bool guestCount(OrderState& s, std::int64_t n);
bool guest(OrderState& s, const std::optional<std::string>& guestId);
bool orderNote(OrderState& s, std::string_view note);
bool addServer(OrderState& s, std::string_view employeeId, ServerRole role);
bool shares(OrderState& s, const std::optional<std::vector<ServerShare>>& shares);

// Both orders change together or neither does.
bool moveLine(OrderState& from, OrderState& to, std::string_view lineId);
bool moveLines(OrderState& from, OrderState& to, std::span<const std::string> lineIds);
bool mergeOrders(const OrderState& from, OrderState& into);

// After any change: the cached totals belong to the state before it.
inline void touched(OrderState& s) { s.memo = StateMemo{}; }

}  // namespace kavrol::edit
