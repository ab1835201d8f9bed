// The pure state functions: copy, edit the copy (order_edits.cpp), answer it,
// or none when the edit refused.
#include "kavrol/orders/order_actions.hpp"

#include <algorithm>

#include "orders/order_edits.hpp"

namespace kavrol {

namespace {

// Answers each order change as a new state. The wrapper copies the given state and runs the
// in-place edit from the edit namespace on the copy. It answers the copy, or none when the edit
// refused, so the caller's state is never changed. Line additions also answer a copy of the added
// line, and moves answer both orders. Beside these sit read-only queries over checks, servers and
// lines; the edits call back into several of them (openCheckId, primaryCheckId, findLine,
// findCheck, canAddServer, sharerIds, canMergeOrders). edited keeps the copy only when the edit
// returns true.
template <class Edit>
std::optional<OrderState> edited(const OrderState& state, Edit edit) {
  OrderState next = state;
  if (!edit(next)) return std::nullopt;
  return next;
}

// The edit answers a pointer into the copy's lines, or null when it refused. The line is copied
// out before the state moves into the result, so the answer does not lean on that pointer.
template <class Edit>
std::optional<AddedLine> added(const OrderState& state, Edit edit) {
  OrderState next = state;
  const OrderLine* line = edit(next);
  if (!line) return std::nullopt;
  OrderLine copy = *line;
  return AddedLine{std::move(next), std::move(copy)};
}

// Only an explicit Helper entry in serverRoles counts; a server with no entry there is a sharer.
bool isHelper(const OrderState& state, const std::string& employeeId) {
  const auto role = state.serverRoles.find(employeeId);
  return role != state.serverRoles.end() && role->second == ServerRole::Helper;
}

bool hasOpenCheck(const OrderState& state) { return openCheckId(state).has_value(); }

// A check counts once it has left Open (locked or paid) or holds any payment, even while it is
// still open.
bool anyMoneyTaken(const OrderState& state) {
  return std::any_of(state.checks.begin(), state.checks.end(),
                     [](const CheckState& c) { return c.status != CheckStatus::Open || !c.payments.empty(); });
}

}  // namespace

// ---- Creation and lines --------------------------------------------------------

OrderState emptyOrder(std::string orderId, std::string checkId, std::vector<std::string> tableIds,
                      std::int64_t guestCount, std::int64_t openedAt, std::optional<std::string> serverId,
                      std::optional<std::string> orderNumber, std::optional<CheckConfig> calc,
                      std::optional<OrderTakeaway> takeaway) {
  // Starts with exactly one check, which carries checkId and otherwise default fields, and at most
  // one server. guestCount is stored as given, not checked against the bounds that withGuestCount
  // keeps.
  OrderState state;
  state.orderId = std::move(orderId);
  state.checks.emplace_back().checkId = std::move(checkId);
  state.tableIds = std::move(tableIds);
  state.guestCount = guestCount;
  state.takeaway = std::move(takeaway);
  state.openedAt = openedAt;
  if (serverId) state.servers.push_back(std::move(*serverId));
  state.orderNumber = std::move(orderNumber);
  state.calc = calc;
  return state;
}

// Refused when the line id is already on the order. The line goes to the asked check while that
// check is open, else to the first open check, else to the primary check.
std::optional<AddedLine> addLine(const OrderState& state, const LineItem& item, double qty) {
  return added(state, [&](OrderState& s) { return edit::addLine(s, item, qty); });
}

// Custom lines start as sent, so the edits that need a new line (quantity, note) refuse them, and
// they never move to another order.
std::optional<AddedLine> addCustomLine(const OrderState& state, const CustomLineItem& item) {
  return added(state, [&](OrderState& s) { return edit::addCustomLine(s, item); });
}

// Refused only for an unknown or already voided line; a line on a locked or paid check can still
// be voided.
std::optional<OrderState> voidLine(const OrderState& state, std::string_view lineId, VoidStage stage) {
  return edited(state, [&](OrderState& s) { return edit::voidLine(s, lineId, stage); });
}

// The quantity must be a whole number from 1 to LINE_QTY_MAX, on a new, non-custom line of an open
// check, and must differ from the current one; setting the same quantity answers none.
std::optional<OrderState> withLineQty(const OrderState& state, std::string_view lineId, double qty) {
  return edited(state, [&](OrderState& s) { return edit::lineQty(s, lineId, qty); });
}

// The note is trimmed, and a blank note clears it; an unchanged note answers none.
std::optional<OrderState> withLineNote(const OrderState& state, std::string_view lineId, std::string_view note) {
  return edited(state, [&](OrderState& s) { return edit::lineNote(s, lineId, note); });
}

std::optional<OrderState> withLineTakeaway(const OrderState& state, std::string_view lineId, bool takeaway) {
  return edited(state, [&](OrderState& s) { return edit::lineTakeaway(s, lineId, takeaway); });
}

std::optional<OrderState> withLineDiscount(const OrderState& state, std::string_view lineId,
                                           const std::optional<CheckDiscount>& discount) {
  // Unlike the other line edits, this one succeeds even when nothing changes. A discount of zero
  // or less, or none, clears the line's discount.
  return edited(state, [&](OrderState& s) { return edit::lineDiscount(s, lineId, discount); });
}

std::optional<OrderState> withLineComp(const OrderState& state, std::string_view lineId, bool comped) {
  // Comping replaces the line's discount with a COMP_BP percent discount; un-comping clears the
  // discount, whatever it was before.
  return edited(state, [&](OrderState& s) { return edit::lineComp(s, lineId, comped); });
}

// ---- Checks and payments -------------------------------------------------------

std::optional<OrderState> withCheckDiscount(const OrderState& state, std::string_view checkId,
                                            const std::optional<CheckDiscount>& discount) {
  // Only an open check takes a discount. One that takes nothing off removes the check's entry, so
  // discountOf then answers none.
  return edited(state, [&](OrderState& s) { return edit::checkDiscount(s, checkId, discount); });
}

// Only an open check can be locked.
std::optional<OrderState> lockCheck(const OrderState& state, std::string_view checkId) {
  return edited(state, [&](OrderState& s) { return edit::lockCheck(s, checkId); });
}

// An open or a locked check may be paid; paying a paid check again is refused.
std::optional<OrderState> payCheck(const OrderState& state, std::string_view checkId) {
  return edited(state, [&](OrderState& s) { return edit::payCheck(s, checkId); });
}

// Refused when the check is unknown or the payment id is already used on any check of the order;
// the check's status is not looked at.
std::optional<OrderState> withPayment(const OrderState& state, std::string_view checkId, const PaymentPart& part) {
  return edited(state, [&](OrderState& s) { return edit::addPayment(s, checkId, part); });
}

std::optional<OrderState> withoutPayment(const OrderState& state, std::string_view checkId,
                                         std::string_view paymentId) {
  // Payments come off a locked check only.
  return edited(state, [&](OrderState& s) { return edit::removePayment(s, checkId, paymentId); });
}

std::optional<OrderState> withSplitPlan(const OrderState& state, std::string_view checkId, const SplitPlanState& plan) {
  // A paid check keeps its plan; any other check has its plan replaced whole.
  return edited(state, [&](OrderState& s) { return edit::splitPlan(s, checkId, plan); });
}

std::optional<SplitLines> splitByLines(const OrderState& state, std::string_view newCheckId,
                                       std::span<const std::string> lineIds) {
  // Answers the moved ids in the order of the state's lines, not of lineIds. The answer is none
  // when the new id is empty or taken, or when no chosen line is live on an open check.
  OrderState next = state;
  std::vector<std::string> moved = edit::splitByLines(next, newCheckId, lineIds);
  if (moved.empty()) return std::nullopt;
  return SplitLines{std::move(next), std::move(moved)};
}

// An order with no checks counts as settled, as all_of holds on an empty list.
bool isSettled(const OrderState& state) {
  return std::all_of(state.checks.begin(), state.checks.end(),
                     [](const CheckState& c) { return c.status == CheckStatus::Paid; });
}

std::string primaryCheckId(const OrderState& state) {
  // The first check in the list, or the empty string when there is none.
  return state.checks.empty() ? std::string() : state.checks.front().checkId;
}

std::optional<std::string> openCheckId(const OrderState& state) {
  // The first open check in list order wins.
  for (const CheckState& c : state.checks) {
    if (c.status == CheckStatus::Open) return c.checkId;
  }
  return std::nullopt;
}

std::optional<CheckDiscount> discountOf(const OrderState& state, std::optional<std::string_view> checkId) {
  // Without a check id, the order must have exactly one check: with two checks and no id, the
  // answer is none even if both checks have discounts.
  if (!checkId) {
    if (state.checks.size() != 1) return std::nullopt;
    checkId = state.checks.front().checkId;
  }
  const auto found = state.discounts.find(std::string(*checkId));
  if (found == state.discounts.end()) return std::nullopt;
  return found->second;
}

// ---- Tables, guests, servers, notes ------------------------------------------------

std::optional<OrderState> withTable(const OrderState& state, std::string_view tableId) {
  return edited(state, [&](OrderState& s) { return edit::addTable(s, tableId); });
}

std::optional<OrderState> withoutTable(const OrderState& state, std::string_view tableId) {
  return edited(state, [&](OrderState& s) { return edit::removeTable(s, tableId); });
}

std::optional<OrderState> withGuestCount(const OrderState& state, std::int64_t guestCount) {
  return edited(state, [&](OrderState& s) { return edit::guestCount(s, guestCount); });
}

std::optional<OrderState> withGuest(const OrderState& state, const std::optional<std::string>& guestId) {
  return edited(state, [&](OrderState& s) { return edit::guest(s, guestId); });
}

std::optional<OrderState> withOrderNote(const OrderState& state, std::string_view note) {
  return edited(state, [&](OrderState& s) { return edit::orderNote(s, note); });
}

std::optional<ServerRefusal> canAddServer(const OrderState& state, std::string_view employeeId) {
  // Refusals are tested in order: any check that has left Open (answered as Paid for a locked
  // check too), then a server already listed, then MAX_SERVERS reached. No refusal is answered as
  // none.
  if (std::any_of(state.checks.begin(), state.checks.end(),
                  [](const CheckState& c) { return c.status != CheckStatus::Open; })) {
    return ServerRefusal::Paid;
  }
  if (std::find(state.servers.begin(), state.servers.end(), employeeId) != state.servers.end()) {
    return ServerRefusal::Duplicate;
  }
  if (state.servers.size() >= MAX_SERVERS) return ServerRefusal::Full;
  return std::nullopt;
}

std::optional<OrderState> withServer(const OrderState& state, std::string_view employeeId, ServerRole role) {
  // A sharer added this way drops any manual shares and returns the order to equal shares, while a
  // helper keeps them.
  return edited(state, [&](OrderState& s) { return edit::addServer(s, employeeId, role); });
}

// Servers not marked as helpers, in the order of servers; the shares edit needs exactly one entry
// per id here.
std::vector<std::string> sharerIds(const OrderState& state) {
  std::vector<std::string> ids;
  for (const std::string& id : state.servers) {
    if (!isHelper(state, id)) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> helperIds(const OrderState& state) {
  std::vector<std::string> ids;
  for (const std::string& id : state.servers) {
    if (isHelper(state, id)) ids.push_back(id);
  }
  return ids;
}

SharesMode sharesMode(const OrderState& state) {
  // Manual as soon as any share is stored.
  return state.serverShares.empty() ? SharesMode::Equal : SharesMode::Manual;
}

std::optional<OrderState> withShares(const OrderState& state, const std::optional<std::vector<ServerShare>>& shares) {
  // None clears manual shares. A list must give each sharer exactly one share in
  // 0..SHARES_TOTAL_BP, and the shares must sum to SHARES_TOTAL_BP.
  return edited(state, [&](OrderState& s) { return edit::shares(s, shares); });
}

// ---- Moving and merging ----------------------------------------------------------

std::optional<MovedLine> moveLine(const OrderState& from, const OrderState& to, std::string_view lineId) {
  // Both orders are copied, and both changed states come back together.
  OrderState source = from, target = to;
  if (!edit::moveLine(source, target, lineId)) return std::nullopt;
  return MovedLine{std::move(source), std::move(target)};
}

std::optional<MovedLines> moveLines(const OrderState& from, const OrderState& to,
                                    std::span<const std::string> lineIds) {
  OrderState source = from, target = to;
  if (!edit::moveLines(source, target, lineIds)) return std::nullopt;
  // Computed after the move: when the last live lines leave and no payment was taken, cancelled is
  // true.
  const bool cancelled = sourceEmptied(source);
  return MovedLines{std::move(source), std::move(target), cancelled};
}

bool sourceEmptied(const OrderState& state) {
  // True for an order with no lines at all, which is what moving its only line leaves, since moves
  // take lines out of the source rather than voiding them.
  return std::all_of(state.lines.begin(), state.lines.end(),
                     [](const OrderLine& l) { return l.status == LineStatus::Voided; }) &&
         std::all_of(state.checks.begin(), state.checks.end(), [](const CheckState& c) { return c.payments.empty(); });
}

std::optional<MergeRefusal> canMergeOrders(const OrderState& from, const OrderState& into) {
  // Tested in order: the same order, then either side without an open check, then money taken on
  // either side.
  if (from.orderId == into.orderId) return MergeRefusal::Same;
  if (!hasOpenCheck(from) || !hasOpenCheck(into)) return MergeRefusal::Inactive;
  if (anyMoneyTaken(from) || anyMoneyTaken(into)) return MergeRefusal::Payments;
  return std::nullopt;
}

std::optional<OrderState> mergeOrders(const OrderState& from, const OrderState& into) {
  // Only the order merged into is answered; from is read and left as it is.
  return edited(into, [&](OrderState& s) { return edit::mergeOrders(from, s); });
}

const OrderLine* findLine(const OrderState& state, std::string_view lineId) {
  // The pointer points into state.lines and is good only while that state lives and no line is
  // added or removed.
  for (const OrderLine& line : state.lines) {
    if (line.lineId == lineId) return &line;
  }
  return nullptr;
}

const CheckState* findCheck(const OrderState& state, std::string_view checkId) {
  // The first check with the id wins; the pointer is bound to the state like findLine's.
  for (const CheckState& check : state.checks) {
    if (check.checkId == checkId) return &check;
  }
  return nullptr;
}

}  // namespace kavrol
