/*
 * Builds each order, check, payment, table and device event from a typed payload, and turns store
 * order lines into line-added payloads. Each builder picks the event type string and the
 * aggregate, then goes through event, which serialises the payload with wire::writeValue and
 * stamps it via stampEvent using the caller's context. A few builders reshape or check the payload
 * first. The batch builders return several events stamped from one context in a fixed order, so
 * the events share one time but draw separate random bytes.
 */
#include "kavrol/events/order_events.hpp"

#include "events/wire_schema.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/text/utc_time.hpp"

namespace kavrol {

namespace {

// The common path for typed builders: the payload's field names and omitted optionals follow
// wire::writeValue.
template <class P>
PosEvent event(std::string_view type, AggregateType aggregate, std::string aggregateId, const P& payload,
               const EventContext& context) {
  return stampEvent(std::string(type), aggregate, std::move(aggregateId), wire::writeValue(payload), context);
}

// Fixes the aggregate type to Order for the order-level builders.
template <class P>
PosEvent orderEvent(std::string_view type, std::string orderId, const P& payload, const EventContext& context) {
  return event(type, AggregateType::Order, std::move(orderId), payload, context);
}

}  // namespace

// Copies the totals fields of a CalcResult one for one; no other CalcResult field is carried.
CheckTotals checkTotalsOf(const CalcResult& calc) {
  return {
      .subtotal = calc.subtotal,
      .discountTotal = calc.discountTotal,
      .netSales = calc.netSales,
      .serviceCharge = calc.serviceCharge,
      .taxAmount = calc.taxAmount,
      .grandTotal = calc.grandTotal,
      .roundingAmount = calc.roundingAmount,
      .payable = calc.payable,
      .tip = calc.tip,
      .calcVersion = calc.calcVersion,
  };
}

LineAddedPayload lineAddedPayload(const OrderLine& line) {
  // The line's check travels: without it every other device, and the hub,
  // would put a dish added to a split order's second check on the first open one.
  LineAddedPayload payload{
      .lineId = line.lineId,
      .menuItemId = line.menuItemId,
      .name = line.name,
      .qty = line.qty,
      .unitPrice = line.unitPrice,
      .taxRateBp = line.taxRateBp,
      .checkId = line.checkId.empty() ? std::nullopt : std::optional(line.checkId),
      .courseNo = line.courseNo,
      .prepStationId = line.prepStationId,
      .takeaway = line.takeaway,
  };
  // Each modifier keeps only its id, group id, name and price.
  for (const OrderModifier& m : line.modifiers) {
    payload.modifiers.push_back({.modifierId = m.modifierId, .groupId = m.groupId, .name = m.name, .price = m.price});
  }
  // An empty note is treated as no note and left out.
  if (line.note && !line.note->empty()) payload.note = line.note;
  return payload;
}

// checkId is copied as it stands, empty included, while note and customRef are dropped when they
// are empty.
CustomLineAddedPayload customLineAddedPayload(const OrderLine& line) {
  return {
      .lineId = line.lineId,
      .name = line.name,
      .qty = line.qty,
      .unitPrice = line.unitPrice,
      .taxRateBp = line.taxRateBp,
      .checkId = line.checkId,
      .note = line.note && !line.note->empty() ? line.note : std::nullopt,
      .customRef = line.customRef && !line.customRef->empty() ? line.customRef : std::nullopt,
  };
}

// This builder and the ones below differ only in their type string and in where the aggregate id
// comes from.
PosEvent orderCreatedEvent(std::string orderId, const OrderCreatedPayload& payload, const EventContext& context) {
  return orderEvent("order.created", std::move(orderId), payload, context);
}

PosEvent lineAddedEvent(std::string orderId, const LineAddedPayload& payload, const EventContext& context) {
  return orderEvent("order.line_added", std::move(orderId), payload, context);
}

PosEvent lineVoidedEvent(std::string orderId, const LineVoidedPayload& payload, const EventContext& context) {
  return orderEvent("order.line_voided", std::move(orderId), payload, context);
}

PosEvent orderFiredEvent(std::string orderId, const OrderFiredPayload& payload, const EventContext& context) {
  return orderEvent("order.fired", std::move(orderId), payload, context);
}

PosEvent courseScheduledEvent(std::string orderId, const CourseScheduledPayload& payload, const EventContext& context) {
  return orderEvent("course.scheduled", std::move(orderId), payload, context);
}

PosEvent courseFiredEvent(std::string orderId, const CourseFiredPayload& payload, const EventContext& context) {
  return orderEvent("course.fired", std::move(orderId), payload, context);
}

PosEvent lineCourseChangedEvent(std::string orderId, const LineCourseChangedPayload& payload,
                                const EventContext& context) {
  return orderEvent("order.line_course_changed", std::move(orderId), payload, context);
}

PosEvent serverAddedEvent(std::string orderId, const ServerAddedPayload& payload, const EventContext& context) {
  return orderEvent("order.server_added", std::move(orderId), payload, context);
}

PosEvent serverSharesSetEvent(std::string orderId, const ServerSharesSetPayload& payload, const EventContext& context) {
  return orderEvent("order.server_shares_set", std::move(orderId), payload, context);
}

PosEvent orderDiscountedEvent(std::string orderId, const OrderDiscountedPayload& payload, const EventContext& context) {
  return orderEvent("order.discounted", std::move(orderId), payload, context);
}

PosEvent lineDiscountedEvent(std::string orderId, const LineDiscountedPayload& payload, const EventContext& context) {
  return orderEvent("order.line_discounted", std::move(orderId), payload, context);
}

PosEvent lineNoteChangedEvent(std::string orderId, const LineNoteChangedPayload& payload, const EventContext& context) {
  return orderEvent("order.line_note_changed", std::move(orderId), payload, context);
}

PosEvent lineTakeawaySetEvent(std::string orderId, const LineTakeawaySetPayload& payload, const EventContext& context) {
  return orderEvent("order.line_takeaway_set", std::move(orderId), payload, context);
}

// Stamped on the source order's aggregate.
PosEvent lineMovedEvent(std::string sourceOrderId, const LineMovedPayload& payload, const EventContext& context) {
  return orderEvent("order.line_moved", std::move(sourceOrderId), payload, context);
}

PosEvent linesMovedEvent(std::string sourceOrderId, const LinesMovedPayload& payload, const EventContext& context) {
  return orderEvent("order.lines_moved", std::move(sourceOrderId), payload, context);
}

PosEvent lineQtyChangedEvent(std::string orderId, const LineQtyChangedPayload& payload, const EventContext& context) {
  return orderEvent("order.line_qty_changed", std::move(orderId), payload, context);
}

PosEvent lineCompedEvent(std::string orderId, const LineCompedPayload& payload, const EventContext& context) {
  LineCompedPayload shaped = payload;
  // When comped is false the reason is cleared, so an un-comp event never carries a reason.
  if (!shaped.comped) shaped.reason.reset();
  return orderEvent("order.line_comped", std::move(orderId), shaped, context);
}

PosEvent orderNoteChangedEvent(std::string orderId, const OrderNoteChangedPayload& payload,
                               const EventContext& context) {
  return orderEvent("order.note_changed", std::move(orderId), payload, context);
}

PosEvent guestSetEvent(std::string orderId, const GuestSetPayload& payload, const EventContext& context) {
  return orderEvent("order.guest_set", std::move(orderId), payload, context);
}

PosEvent guestsChangedEvent(std::string orderId, const GuestsChangedPayload& payload, const EventContext& context) {
  return orderEvent("order.guests_changed", std::move(orderId), payload, context);
}

PosEvent orderMergedEvent(const OrderMergedPayload& payload, const EventContext& context) {
  // Filed under the order merged away (payload.fromOrderId), since no separate aggregate id is
  // passed.
  return orderEvent("order.merged", payload.fromOrderId, payload, context);
}

PosEvent customLineAddedEvent(std::string orderId, const CustomLineAddedPayload& payload, const EventContext& context) {
  return orderEvent("order.custom_line_added", std::move(orderId), payload, context);
}

PosEvent orderCancelledEvent(std::string orderId, const OrderCancelledPayload& payload, const EventContext& context) {
  return orderEvent("order.cancelled", std::move(orderId), payload, context);
}

PosEvent tableJoinedEvent(std::string orderId, const TablePayload& payload, const EventContext& context) {
  return orderEvent("table.joined", std::move(orderId), payload, context);
}

PosEvent tableLeftEvent(std::string orderId, const TablePayload& payload, const EventContext& context) {
  return orderEvent("table.left", std::move(orderId), payload, context);
}

PosEvent checkCreatedEvent(const CheckCreatedPayload& payload, const EventContext& context) {
  // The check's aggregate id comes from payload.checkId.
  return event("check.created", AggregateType::Check, payload.checkId, payload, context);
}

PosEvent checkSplitEvent(std::string checkId, const CheckSplitPayload& payload, const EventContext& context) {
  const bool equal = payload.method == SplitMethod::Equal;
  // An Equal split must have n and no amounts, and any other method must have amounts and no n.
  // Example: Equal with n = 3 passes, but Equal that also has amounts throws SPLIT_SHAPE.
  if (payload.n.has_value() != equal || payload.amounts.has_value() == equal) {
    throw RuleError(order_events_text::SPLIT_SHAPE);
  }
  return event("check.split", AggregateType::Check, std::move(checkId), payload, context);
}

PosEvent checkLockedEvent(std::string checkId, const EventContext& context) {
  // A locked check carries an empty object as its payload.
  return stampEvent("check.locked", AggregateType::Check, std::move(checkId), Json::object(), context);
}

PosEvent paymentCapturedEvent(std::string paymentId, const PaymentCapturedPayload& payload,
                              const EventContext& context) {
  return event("payment.captured", AggregateType::Payment, std::move(paymentId), payload, context);
}

PosEvent paymentVoidedEvent(std::string paymentId, const PaymentVoidedPayload& payload, const EventContext& context) {
  return event("payment.voided", AggregateType::Payment, std::move(paymentId), payload, context);
}

PosEvent checkClosedEvent(std::string checkId, const CheckClosedPayload& payload, const EventContext& context) {
  return event("check.closed", AggregateType::Check, std::move(checkId), payload, context);
}

PosEvent refundIssuedEvent(const RefundIssuedPayload& payload, const EventContext& context) {
  // Refunds are filed under the check named in the payload, not under a refund aggregate.
  return event("refund.issued", AggregateType::Check, payload.checkId, payload, context);
}

PosEvent checkReopenedEvent(const CheckReopenedPayload& payload, const EventContext& context) {
  return event("check.reopened", AggregateType::Check, payload.checkId, payload, context);
}

PosEvent appControlEvent(std::string deviceId, AppControlAction action, std::string managerEmployeeId,
                         std::int64_t instantMs, const RandomSource& random) {
  // The same instant is written into the payload and, through the context below, into the
  // envelope's occurred_at.
  const std::string at = formatUtcMs(instantMs);
  const Json payload = {
      {"action", action == AppControlAction::Restart ? "reload" : "exit"},
      {"manager_employee_id", std::move(managerEmployeeId)},
      {"occurred_at", at},
  };
  // The context has no employee id and no clock offset, so neither optional field appears on the
  // event.
  const EventContext context{.now = [instantMs] { return instantMs; }, .random = random};
  return stampEvent("device.app_control", AggregateType::System, std::move(deviceId), payload, context);
}

std::vector<PosEvent> paymentEvents(std::string paymentId, const PaymentCapturedPayload& payment, bool lockCheck,
                                    const std::optional<CheckTotals>& closingTotals, const EventContext& context) {
  std::vector<PosEvent> batch;
  // The lock, when asked for, comes first so the check is locked before the payment is recorded
  // against it.
  if (lockCheck) batch.push_back(checkLockedEvent(payment.checkId, context));
  batch.push_back(paymentCapturedEvent(std::move(paymentId), payment, context));
  // The close is filed under payment.checkId with only the totals as its payload, after the
  // capture.
  if (closingTotals) batch.push_back(checkClosedEvent(payment.checkId, {.totals = *closingTotals}, context));
  return batch;
}

std::vector<PosEvent> moveLinesToNewOrderEvents(std::string sourceOrderId, std::string newOrderId,
                                                const OrderCreatedPayload& newOrder, std::vector<std::string> lineIds,
                                                const EventContext& context) {
  std::vector<PosEvent> batch;
  // newOrderId is copied here and moved into the next event, so the creation always comes before
  // the move that points to the new order.
  batch.push_back(orderCreatedEvent(newOrderId, newOrder, context));
  batch.push_back(linesMovedEvent(std::move(sourceOrderId),
                                  {.lineIds = std::move(lineIds), .toOrderId = std::move(newOrderId)}, context));
  return batch;
}

std::vector<PosEvent> moveOrderEvents(std::string orderId, std::string newTableId,
                                      const std::vector<std::string>& oldTableIds, const EventContext& context) {
  std::vector<PosEvent> batch;
  // The join comes first, then one table.left per old table, all on the same order; an empty list
  // yields only the join.
  batch.push_back(tableJoinedEvent(orderId, {.tableId = std::move(newTableId)}, context));
  for (const std::string& old : oldTableIds) batch.push_back(tableLeftEvent(orderId, {.tableId = old}, context));
  return batch;
}

}  // namespace kavrol
