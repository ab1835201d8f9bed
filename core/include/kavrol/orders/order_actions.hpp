// The state functions of an order: each takes a state and answers the next
// one, or none when it refused (nothing changed, so no event is sent). The
// screen applies one of these and, in the same step, builds the matching
// event; the replay applies the same functions when it reads the events back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/orders/order_state.hpp"

namespace kavrol {

// Free-form lines carry this prefix and their own line id as menu item, so
// that two of them never group together.
inline constexpr std::string_view CUSTOM_ITEM_PREFIX = "custom:";

// Limits of the editable numbers.
inline constexpr std::int64_t LINE_QTY_MAX = 999;
inline constexpr std::int64_t GUEST_COUNT_MAX = 200;
inline constexpr std::int64_t SHARES_TOTAL_BP = 10'000;
inline constexpr std::int64_t COMP_BP = 10'000;

// A discount of `bp` basis points, and one of a fixed amount.
inline CheckDiscount percentOff(std::int64_t bp) {
  CheckDiscount d;
  d.type = Discount::Type::Percent;
  d.valueBp = bp;
  return d;
}

inline CheckDiscount amountOff(Tiyin value) {
  CheckDiscount d;
  d.type = Discount::Type::Amount;
  d.value = value;
  return d;
}

// A dish about to be added: its snapshot of name, price and tax rate, and
// where it goes. The line id is made by the caller (the core has no random
// source).
struct LineItem {
  std::string lineId;
  std::string menuItemId;
  std::string name;
  Tiyin unitPrice = 0;
  std::int64_t taxRateBp = 0;
  std::vector<OrderModifier> modifiers;
  std::optional<std::string> checkId;  // none: the first open check
  std::optional<std::string> prepStationId;
  std::optional<std::int64_t> courseNo;
  std::optional<std::string> note;
  bool takeaway = false;
};

// A free-form line: no menu item, straight to "sent", never to the kitchen.
struct CustomLineItem {
  std::string lineId;
  std::string name;
  double qty = 1;
  Tiyin unitPrice = 0;
  std::int64_t taxRateBp = 0;
  std::optional<std::string> checkId;
  std::optional<std::string> note;
  std::optional<std::string> customRef;  // banquet source
};

struct AddedLine {
  OrderState state;
  OrderLine line;
};

struct SplitLines {
  OrderState state;
  std::vector<std::string> moved;  // in line order
};

struct MovedLine {
  OrderState from;
  OrderState to;
};

struct MovedLines {
  OrderState from;
  OrderState to;
  bool sourceCancelled = false;  // the source is left with nothing live and no payment
};

// Why an employee cannot join an order, checked in this order.
enum class ServerRefusal { Paid, Duplicate, Full };

template <>
struct EnumNames<ServerRefusal> {
  static constexpr std::array<std::string_view, 3> names = {"paid", "duplicate", "full"};
};

// Why two orders cannot be merged, checked in this order.
enum class MergeRefusal { Same, Inactive, Payments };

template <>
struct EnumNames<MergeRefusal> {
  static constexpr std::array<std::string_view, 3> names = {"same", "inactive", "payments"};
};

enum class SharesMode { Equal, Manual };

template <>
struct EnumNames<SharesMode> {
  static constexpr std::array<std::string_view, 2> names = {"equal", "manual"};
};

// ---- Creation and lines --------------------------------------------------------

// One open check, no lines; servers = [serverId] or none.
OrderState emptyOrder(std::string orderId, std::string checkId, std::vector<std::string> tableIds,
                      std::int64_t guestCount, std::int64_t openedAt, std::optional<std::string> serverId = {},
                      std::optional<std::string> orderNumber = {}, std::optional<CheckConfig> calc = {},
                      std::optional<OrderTakeaway> takeaway = {});

// Appends a "new" line on the item's check while it is open, else on the
// first open check, else on the primary check. Refused when the line id is
// already used in the order.
std::optional<AddedLine> addLine(const OrderState& state, const LineItem& item, double qty = 1);

// Like addLine, as a free-form line: menu item "custom:" + line id, "sent".
std::optional<AddedLine> addCustomLine(const OrderState& state, const CustomLineItem& item);

// A line not yet voided becomes "voided" at that stage.
std::optional<OrderState> voidLine(const OrderState& state, std::string_view lineId,
                                   VoidStage stage = VoidStage::PreSend);

// Only a whole 1..999, on a "new" menu line of an open check, and a different quantity.
std::optional<OrderState> withLineQty(const OrderState& state, std::string_view lineId, double qty);

// Only a "new" line of an open check; the text is trimmed, an empty one
// removes the note, the same text changes nothing.
std::optional<OrderState> withLineNote(const OrderState& state, std::string_view lineId, std::string_view note);

// Only a live menu line of an open check; the same flag changes nothing.
std::optional<OrderState> withLineTakeaway(const OrderState& state, std::string_view lineId, bool takeaway);

// Only a live line of an open check; none or a value ≤ 0 removes the
// discount, else it is set (always a new state).
std::optional<OrderState> withLineDiscount(const OrderState& state, std::string_view lineId,
                                           const std::optional<CheckDiscount>& discount);

// Only a live menu line of an open check; the same flag changes nothing. A
// comp is a 100 % line discount; taking it back removes any line discount too.
std::optional<OrderState> withLineComp(const OrderState& state, std::string_view lineId, bool comped);

// ---- Checks and payments -------------------------------------------------------

// Only on an open check; none or a value ≤ 0 removes, else sets.
std::optional<OrderState> withCheckDiscount(const OrderState& state, std::string_view checkId,
                                            const std::optional<CheckDiscount>& discount);

// An open check becomes "locked".
std::optional<OrderState> lockCheck(const OrderState& state, std::string_view checkId);
// An open or locked check becomes "paid".
std::optional<OrderState> payCheck(const OrderState& state, std::string_view checkId);

// Appends the part to the check, unless the order already holds a payment
// with that id.
std::optional<OrderState> withPayment(const OrderState& state, std::string_view checkId, const PaymentPart& part);
// Removes the part, only while its check is locked (the check stays locked).
std::optional<OrderState> withoutPayment(const OrderState& state, std::string_view checkId, std::string_view paymentId);

// Sets or replaces the plan of an open or locked check.
std::optional<OrderState> withSplitPlan(const OrderState& state, std::string_view checkId, const SplitPlanState& plan);

// The chosen lines that are live and on an open check move, in line order, to
// a new open check appended to the order. Refused when none qualifies or the
// check id is already used.
std::optional<SplitLines> splitByLines(const OrderState& state, std::string_view newCheckId,
                                       std::span<const std::string> lineIds);

// Every check is paid.
bool isSettled(const OrderState& state);
// The first check's id ("" when none).
std::string primaryCheckId(const OrderState& state);
// The first open check.
std::optional<std::string> openCheckId(const OrderState& state);
// The discount of the check; without a check, that of the only check when the
// order has exactly one.
std::optional<CheckDiscount> discountOf(const OrderState& state, std::optional<std::string_view> checkId = {});

// ---- Tables, guests, servers, notes ------------------------------------------------

// Appends a table not yet present.
std::optional<OrderState> withTable(const OrderState& state, std::string_view tableId);
// Removes a table, never the last one.
std::optional<OrderState> withoutTable(const OrderState& state, std::string_view tableId);
// Only 1..200 and different from the current count.
std::optional<OrderState> withGuestCount(const OrderState& state, std::int64_t guestCount);
// Attaches a guest, or detaches with none; the same changes nothing.
std::optional<OrderState> withGuest(const OrderState& state, const std::optional<std::string>& guestId);
// Trimmed; the same changes nothing; empty removes.
std::optional<OrderState> withOrderNote(const OrderState& state, std::string_view note);

// "paid" once any check is not open (the service percentage belongs to the
// whole order and must not change once money was taken), "duplicate", "full".
std::optional<ServerRefusal> canAddServer(const OrderState& state, std::string_view employeeId);
// A new server brings the shares back to equal (the manual split no longer
// covers every server); a helper keeps them and is recorded as a helper.
std::optional<OrderState> withServer(const OrderState& state, std::string_view employeeId,
                                     ServerRole role = ServerRole::Server);
// Servers that are not helpers, in order.
std::vector<std::string> sharerIds(const OrderState& state);
std::vector<std::string> helperIds(const OrderState& state);
SharesMode sharesMode(const OrderState& state);
// None: back to equal shares. A list is taken only when it names exactly the
// current sharers, once each, with shares summing to 10 000.
std::optional<OrderState> withShares(const OrderState& state, const std::optional<std::vector<ServerShare>>& shares);

// ---- Moving and merging ----------------------------------------------------------

// Moves a live menu line of an open check to the first open check of another
// order, keeping its status, note, discount, takeaway flag, comp and course.
std::optional<MovedLine> moveLine(const OrderState& from, const OrderState& to, std::string_view lineId);
// All lines or none; refused for an empty list or a repeated id.
std::optional<MovedLines> moveLines(const OrderState& from, const OrderState& to, std::span<const std::string> lineIds);
// Every line is voided and no check has a payment.
bool sourceEmptied(const OrderState& state);

std::optional<MergeRefusal> canMergeOrders(const OrderState& from, const OrderState& into);
// The live lines of `from` go to the first open check of `into`; new tables
// are appended, guests added, servers added one by one with their roles. The
// check discount, note and guest of `from` are not carried.
std::optional<OrderState> mergeOrders(const OrderState& from, const OrderState& into);

// The line with that id, or null.
const OrderLine* findLine(const OrderState& state, std::string_view lineId);
// The check with that id, or null.
const CheckState* findCheck(const OrderState& state, std::string_view checkId);

}  // namespace kavrol
