// The order event catalogue: one constructor per event type, so a payload is
// never assembled by hand on a screen. The hub checks every payload against
// its own registry of shapes, and the replay reads the same payloads back, so
// each carries everything the order state needs and never depends on the
// current menu.
//
// Optional fields left empty are left out of the payload, never sent as null
// (the one exception: `shares` of order.server_shares_set, where null means
// "back to equal shares"). `authorized_by` is filled only by the approval step,
// never by these constructors.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/events/event.hpp"
#include "kavrol/money/check_calc.hpp"
#include "kavrol/orders/order_line.hpp"

namespace kavrol {

// The hub's allowed payment types. The terminal itself takes cash, card,
// click (shown as QR payment) and house_account; the others arrive only in
// events of other systems.
enum class TenderType { Cash, Card, Payme, Click, Uzum, Gift, Loyalty, HouseAccount, Prepayment, External };

template <>
struct EnumNames<TenderType> {
  static constexpr std::array<std::string_view, 10> names = {
      "cash", "card", "payme", "click", "uzum", "gift", "loyalty", "house_account", "prepayment", "external",
  };
};

// "server" shares the table's service percentage; "helper" is on the order
// without a share.
enum class ServerRole { Server, Helper };

template <>
struct EnumNames<ServerRole> {
  static constexpr std::array<std::string_view, 2> names = {"server", "helper"};
};

// The only channel an order names; an order without one is eaten in.
enum class OrderChannel { Takeaway };

template <>
struct EnumNames<OrderChannel> {
  static constexpr std::array<std::string_view, 1> names = {"takeaway"};
};

enum class SplitMethod { Equal, Amount };

template <>
struct EnumNames<SplitMethod> {
  static constexpr std::array<std::string_view, 2> names = {"equal", "amount"};
};

// What the service menu asked the program to do. A restart travels as
// "reload"; a window minimize is never reported.
enum class AppControlAction { Restart, Exit };

template <>
struct EnumNames<AppControlAction> {
  static constexpr std::array<std::string_view, 2> names = {"restart", "exit"};
};

// Totals of a closed check, copied from a CalcResult and never recomputed on
// the way: the hub recomputes and compares.
struct CheckTotals {
  Tiyin subtotal = 0;
  Tiyin discountTotal = 0;
  Tiyin netSales = 0;
  Tiyin serviceCharge = 0;
  Tiyin taxAmount = 0;
  Tiyin grandTotal = 0;
  Tiyin roundingAmount = 0;
  Tiyin payable = 0;
  Tiyin tip = 0;
  std::string calcVersion = CALC_VERSION;
};

CheckTotals checkTotalsOf(const CalcResult& calc);

// ---- Payload records, in the order of the catalogue -------------------------
// A member that may be left out carries `{}`; a required one does not, so a
// record built without it draws a missing-initializer warning.

struct OrderCreatedPayload {
  std::string checkId;                // the first check, created with the order
  std::vector<std::string> tableIds;  // empty for takeaway
  std::int64_t guestCount = 1;
  std::optional<OrderChannel> channel{};  // absent: dining in
  std::optional<std::string> channelId{};
  std::optional<std::string> serverId{};  // the opening waiter
  std::optional<std::string> sectionId{};
  std::optional<std::string> orderNumber{};       // e.g. "T02-000147"
  std::optional<std::int64_t> serviceChargeBp{};  // the rate told to the guest; absent: the area's
  std::optional<std::string> note{};              // for takeaway: the customer label
};

struct LineModifier {
  std::string modifierId;
  std::string groupId;
  std::string name;
  Tiyin price = 0;  // per one unit
};

struct LineAddedPayload {
  std::string lineId;
  std::string menuItemId;
  std::string name;
  double qty = 1;
  Tiyin unitPrice = 0;
  std::int64_t taxRateBp = 0;
  std::vector<LineModifier> modifiers{};  // left out when empty
  std::optional<std::string> checkId{};
  std::optional<std::int64_t> courseNo{};
  std::optional<std::int64_t> seatNo{};
  std::optional<std::string> prepStationId{};  // without it the hub opens no kitchen ticket
  std::optional<std::string> note{};
  bool takeaway = false;  // sent only when true
};

struct LineVoidedPayload {
  std::string lineId;
  VoidStage stage = VoidStage::PreSend;
  std::optional<std::string> reason{};  // a reason code such as "reasonGuestChanged", or the owner's text
  std::optional<std::string> authorizedBy{};
};

struct OrderFiredPayload {
  std::vector<std::string> lineIds;
  std::optional<std::int64_t> courseNo{};
};

struct CourseScheduledPayload {
  std::int64_t courseNo = 2;  // 2..9
  std::string fireAt;         // ISO 8601
  std::optional<std::int64_t> gapMin{};
};

struct CourseFiredPayload {
  std::int64_t courseNo = 1;
  std::vector<std::string> lineIds{};         // left out when the course had no unsent lines
  std::vector<std::string> printedLocally{};  // left out when empty
};

struct LineCourseChangedPayload {
  std::string lineId;
  std::int64_t courseNo = 1;  // 1..9
};

struct ServerAddedPayload {
  std::string employeeId;
  ServerRole role = ServerRole::Server;  // the terminal always sends "server"
};

struct ServerShare {
  std::string employeeId;
  std::int64_t shareBp = 0;
};

struct ServerSharesSetPayload {
  std::optional<std::vector<ServerShare>> shares{};  // sent as null: back to equal shares
  std::string reason;
  std::optional<std::string> authorizedBy{};
};

struct OrderDiscountedPayload {
  std::optional<std::string> checkId{};  // absent: the first open check
  Discount discount;                     // a value of 0 removes the discount
  std::optional<std::string> name{};
  std::optional<std::string> reason{};  // the terminal sends it with amount discounts
  std::optional<std::string> authorizedBy{};
};

struct LineDiscountedPayload {
  std::string lineId;
  Discount discount;  // a value of 0 removes the discount
  std::optional<std::string> name{};
  std::optional<std::string> reason{};
  std::optional<std::string> authorizedBy{};
};

struct LineNoteChangedPayload {
  std::string lineId;
  std::optional<std::string> note{};  // absent clears the note
};

struct LineTakeawaySetPayload {
  std::string lineId;
  bool takeaway = false;
};

struct LineMovedPayload {
  std::string lineId;
  std::string toOrderId;
  std::optional<std::string> authorizedBy{};
};

// `source_cancelled` is written by the hub into its stored copy only.
struct LinesMovedPayload {
  std::vector<std::string> lineIds;
  std::string toOrderId;
  std::optional<std::string> authorizedBy{};
};

struct LineQtyChangedPayload {
  std::string lineId;
  std::int64_t qty = 1;  // 1..999
};

struct LineCompedPayload {
  std::string lineId;
  bool comped = false;
  std::optional<std::string> reason{};  // at least 3 characters when comped; left out when not
  std::optional<std::string> authorizedBy{};
};

struct OrderNoteChangedPayload {
  std::optional<std::string> note{};  // absent clears
};

// Only the guest's id travels, never a name or phone.
struct GuestSetPayload {
  std::optional<std::string> guestId{};  // absent detaches the guest
};

struct GuestsChangedPayload {
  std::int64_t guestCount = 1;  // 1..200
};

struct OrderMergedPayload {
  std::string fromOrderId;
  std::string intoOrderId;
};

struct CustomLineAddedPayload {
  std::string lineId;
  std::string name;
  double qty = 1;  // up to 3 decimals
  Tiyin unitPrice = 0;
  std::int64_t taxRateBp = 0;
  std::string checkId;
  std::optional<std::string> ikpuCode{};
  std::optional<std::string> note{};
  std::optional<std::string> customRef{};  // "bq:line:" + id, "bq:hall_fee" or "bq:min_spend"
};

struct OrderCancelledPayload {
  std::optional<std::string> reason{};
  std::optional<std::string> authorizedBy{};
};

// table.joined and table.left.
struct TablePayload {
  std::string tableId;
};

struct CheckCreatedPayload {
  std::string checkId;               // also the aggregate id
  std::vector<std::string> lineIds;  // the lines moved into the new check
};

// "equal" with `n` (2..50) or "amount" with `amounts` (each ≥ 1, summing below the check total).
struct CheckSplitPayload {
  SplitMethod method = SplitMethod::Equal;
  std::optional<std::int64_t> n{};
  std::optional<std::vector<Tiyin>> amounts{};
};

struct PaymentCapturedPayload {
  std::string checkId;
  TenderType tenderType = TenderType::Cash;
  Tiyin amount = 0;          // booked to the check: cash rounded, no change
  Tiyin roundingAmount = 0;  // always sent, 0 when none
  std::optional<Tiyin> tip{};
  Tiyin changeAmount = 0;  // left out when 0
  std::optional<std::int64_t> splitPart{};
  std::optional<std::string> houseAccountId{};  // credit: the customer account
};

struct PaymentVoidedPayload {
  std::optional<std::string> reason{};  // the terminal sends an empty record
};

struct CheckClosedPayload {
  CheckTotals totals;
};

struct RefundIssuedPayload {
  std::string checkId;  // also the aggregate id
  std::vector<std::string> lineIds;
  RefundAmounts amounts;
  std::string reason;                      // at least 3 characters
  std::optional<std::string> paymentId{};  // required when the check has several payments
  std::optional<std::string> authorizedBy{};
};

// Never queued: sent directly while online, with its approval token.
struct CheckReopenedPayload {
  std::string checkId;  // also the aggregate id
  std::string reason;   // at least 3 characters
  std::optional<std::string> authorizedBy{};
};

// ---- Payload builders ----------------------------------------------------------

namespace order_events_text {
inline constexpr const char* SPLIT_SHAPE = "check.split: \"equal\" takes n, \"amount\" takes amounts";
}

// order.line_added from an order line: modifiers only when present, station and
// course when set, the note when not empty, takeaway only when set, and the
// line's check when it has one. The discount is not copied.
LineAddedPayload lineAddedPayload(const OrderLine& line);

// order.custom_line_added from a free-form line: note and custom_ref when present.
CustomLineAddedPayload customLineAddedPayload(const OrderLine& line);

// ---- Constructors: the aggregate is the order unless said otherwise ------------

PosEvent orderCreatedEvent(std::string orderId, const OrderCreatedPayload& payload, const EventContext& context);
PosEvent lineAddedEvent(std::string orderId, const LineAddedPayload& payload, const EventContext& context);
PosEvent lineVoidedEvent(std::string orderId, const LineVoidedPayload& payload, const EventContext& context);
PosEvent orderFiredEvent(std::string orderId, const OrderFiredPayload& payload, const EventContext& context);
PosEvent courseScheduledEvent(std::string orderId, const CourseScheduledPayload& payload, const EventContext& context);
PosEvent courseFiredEvent(std::string orderId, const CourseFiredPayload& payload, const EventContext& context);
PosEvent lineCourseChangedEvent(std::string orderId, const LineCourseChangedPayload& payload,
                                const EventContext& context);
PosEvent serverAddedEvent(std::string orderId, const ServerAddedPayload& payload, const EventContext& context);
PosEvent serverSharesSetEvent(std::string orderId, const ServerSharesSetPayload& payload, const EventContext& context);
PosEvent orderDiscountedEvent(std::string orderId, const OrderDiscountedPayload& payload, const EventContext& context);
PosEvent lineDiscountedEvent(std::string orderId, const LineDiscountedPayload& payload, const EventContext& context);
PosEvent lineNoteChangedEvent(std::string orderId, const LineNoteChangedPayload& payload, const EventContext& context);
PosEvent lineTakeawaySetEvent(std::string orderId, const LineTakeawaySetPayload& payload, const EventContext& context);
// Line moves and merges belong to the source order.
PosEvent lineMovedEvent(std::string sourceOrderId, const LineMovedPayload& payload, const EventContext& context);
PosEvent linesMovedEvent(std::string sourceOrderId, const LinesMovedPayload& payload, const EventContext& context);
PosEvent lineQtyChangedEvent(std::string orderId, const LineQtyChangedPayload& payload, const EventContext& context);
// Drops the reason when the comp is taken back.
PosEvent lineCompedEvent(std::string orderId, const LineCompedPayload& payload, const EventContext& context);
PosEvent orderNoteChangedEvent(std::string orderId, const OrderNoteChangedPayload& payload,
                               const EventContext& context);
PosEvent guestSetEvent(std::string orderId, const GuestSetPayload& payload, const EventContext& context);
PosEvent guestsChangedEvent(std::string orderId, const GuestsChangedPayload& payload, const EventContext& context);
PosEvent orderMergedEvent(const OrderMergedPayload& payload, const EventContext& context);  // aggregate: from
PosEvent customLineAddedEvent(std::string orderId, const CustomLineAddedPayload& payload, const EventContext& context);
PosEvent orderCancelledEvent(std::string orderId, const OrderCancelledPayload& payload, const EventContext& context);
// Table events belong to the order: with the table as aggregate the hub would
// expect an order id in the envelope.
PosEvent tableJoinedEvent(std::string orderId, const TablePayload& payload, const EventContext& context);
PosEvent tableLeftEvent(std::string orderId, const TablePayload& payload, const EventContext& context);
// Only for an additional check made by splitting lines: the first check comes
// with order.created.
PosEvent checkCreatedEvent(const CheckCreatedPayload& payload, const EventContext& context);
// Throws RuleError (SPLIT_SHAPE) when the method's own field is missing or the
// other one is given.
PosEvent checkSplitEvent(std::string checkId, const CheckSplitPayload& payload, const EventContext& context);
PosEvent checkLockedEvent(std::string checkId, const EventContext& context);
// The payment id is a UUID version 7 made by the terminal.
PosEvent paymentCapturedEvent(std::string paymentId, const PaymentCapturedPayload& payload,
                              const EventContext& context);
PosEvent paymentVoidedEvent(std::string paymentId, const PaymentVoidedPayload& payload, const EventContext& context);
PosEvent checkClosedEvent(std::string checkId, const CheckClosedPayload& payload, const EventContext& context);
// The event id is also the refund id.
PosEvent refundIssuedEvent(const RefundIssuedPayload& payload, const EventContext& context);
PosEvent checkReopenedEvent(const CheckReopenedPayload& payload, const EventContext& context);

// device.app_control of the device: the envelope time and the payload's
// occurred_at are both `instantMs`; no employee (the service menu is used from
// the sign-in screen) and no clock offset.
PosEvent appControlEvent(std::string deviceId, AppControlAction action, std::string managerEmployeeId,
                         std::int64_t instantMs, const RandomSource& random);

// ---- Batches whose order the hub relies on (pushed to the queue in one call) ----

// A payment: check.locked when `lockCheck` (the check is still open: the hub
// takes a payment only on a locked check), payment.captured, and check.closed
// with `closingTotals` when the payment completes the check. Closing a check by
// one payment and each part of a mixed payment are both this batch.
std::vector<PosEvent> paymentEvents(std::string paymentId, const PaymentCapturedPayload& payment, bool lockCheck,
                                    const std::optional<CheckTotals>& closingTotals, const EventContext& context);

// Moving lines to a free table: order.created for the new order, then
// order.lines_moved from the source order into it.
std::vector<PosEvent> moveLinesToNewOrderEvents(std::string sourceOrderId, std::string newOrderId,
                                                const OrderCreatedPayload& newOrder, std::vector<std::string> lineIds,
                                                const EventContext& context);

// Moving an order to another table: table.joined for the new table, then one
// table.left per old table.
std::vector<PosEvent> moveOrderEvents(std::string orderId, std::string newTableId,
                                      const std::vector<std::string>& oldTableIds, const EventContext& context);

}  // namespace kavrol
