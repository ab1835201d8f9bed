/*
 * Checks the content of an event payload by its event type. payloadProblem looks the type up in a
 * table built once. Each entry first reads the JSON into the matching typed payload through
 * wire::readRecord, which is not strict here, so keys the record does not know still pass. It then
 * applies that type's rules, which return the first problem text they find or nullopt. Reading
 * failures (InputError) become their message. Types without their own rules are checked only by
 * the reading.
 */
#include "kavrol/events/payload_check.hpp"

#include <cmath>
#include <functional>
#include <map>

#include "events/wire_schema.hpp"
#include "kavrol/boundary/json_number.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/order_actions.hpp"

namespace kavrol {

namespace {

using Check = std::function<std::optional<std::string>(const Json&)>;

// Turns a condition into a rule result: the text when `wrong` holds, otherwise no problem.
std::optional<std::string> problemIf(bool wrong, std::string text) {
  return wrong ? std::optional(std::move(text)) : std::nullopt;
}

// Both ends are inclusive: 0 and SHARES_TOTAL_BP pass, and one above fails.
bool rate(std::int64_t bp) { return bp >= 0 && bp <= SHARES_TOTAL_BP; }

// Amounts are tested in the order given, and only the first key out of range is reported. An empty
// list gives nullopt.
std::optional<std::string> money(std::initializer_list<std::pair<const char*, Tiyin>> amounts) {
  for (const auto& [key, amount] : amounts) {
    if (!isSafeInteger(amount)) return std::string(key) + " is out of the safe integer range";
  }
  return std::nullopt;
}

// The texts that name things are not empty.
std::optional<std::string> named(std::initializer_list<std::pair<const char*, const std::string*>> texts) {
  // Each pointer must point at a live string. The first empty key in list order is reported.
  for (const auto& [key, text] : texts) {
    if (text->empty()) return std::string(key) + " must not be empty";
  }
  return std::nullopt;
}

// Wraps a typed rule into a Check over raw JSON, so the table can hold every payload type behind
// one signature.
template <class P>
Check reading(std::optional<std::string> (*rules)(const P&)) {
  return [rules](const Json& payload) -> std::optional<std::string> {
    try {
      // The path "payload" prefixes reading errors, e.g. "payload.qty must be a number". Passing
      // false lets extra keys through; a missing required field or a wrong type still throws.
      return rules(wire::readRecord<P>(payload, "payload", false));
    } catch (const api::InputError& e) {
      return e.what();
    }
  };
}

// An empty table_ids list passes; only the ids it does hold must be non-empty.
std::optional<std::string> created(const OrderCreatedPayload& p) {
  if (auto empty = named({{"check_id", &p.checkId}})) return empty;
  for (const std::string& id : p.tableIds) {
    if (id.empty()) return "table_ids must not hold an empty id";
  }
  return problemIf(p.guestCount < 1, "guest_count must be at least 1");
}

std::optional<std::string> lineAdded(const LineAddedPayload& p) {
  if (auto empty = named({{"line_id", &p.lineId}, {"name", &p.name}, {"menu_item_id", &p.menuItemId}})) return empty;
  // `!(qty > 0)` also rejects NaN, since every comparison with NaN is false. The trunc test
  // rejects fractions: 2.0 passes and 2.5 fails.
  if (!(p.qty > 0) || std::trunc(p.qty) != p.qty) return "qty must be a whole number above 0";
  if (auto amount = money({{"unit_price", p.unitPrice}})) return amount;
  return problemIf(!rate(p.taxRateBp), "tax_rate_bp must be 0..10000");
}

std::optional<std::string> customLineAdded(const CustomLineAddedPayload& p) {
  if (auto empty = named({{"line_id", &p.lineId}, {"name", &p.name}, {"check_id", &p.checkId}})) return empty;
  // Unlike menu lines, custom lines may carry a fractional qty such as 0.5, but not an infinite
  // one.
  if (!(p.qty > 0) || !std::isfinite(p.qty)) return "qty must be above 0";
  if (auto amount = money({{"unit_price", p.unitPrice}})) return amount;
  return problemIf(!rate(p.taxRateBp), "tax_rate_bp must be 0..10000");
}

std::optional<std::string> qtyChanged(const LineQtyChangedPayload& p) {
  if (auto empty = named({{"line_id", &p.lineId}})) return empty;
  // Both bounds are inclusive, and the message states the range the caller sees.
  return problemIf(p.qty < 1 || p.qty > LINE_QTY_MAX, "qty must be 1..999");
}

std::optional<std::string> captured(const PaymentCapturedPayload& p) {
  if (auto empty = named({{"check_id", &p.checkId}})) return empty;
  // Only `amount` is range-checked; the other money fields of a capture are checked only by the
  // reading.
  return money({{"amount", p.amount}});
}

std::optional<std::string> closed(const CheckClosedPayload& p) {
  const CheckTotals& t = p.totals;
  // Every totals figure except calc_version is checked, and the first out-of-range one in this
  // order is reported.
  return money({{"subtotal", t.subtotal},
                {"discount_total", t.discountTotal},
                {"net_sales", t.netSales},
                {"service_charge", t.serviceCharge},
                {"tax_amount", t.taxAmount},
                {"grand_total", t.grandTotal},
                {"rounding_amount", t.roundingAmount},
                {"payable", t.payable},
                {"tip", t.tip}});
}

// A payload whose fields only need the right shape.
template <class P>
std::optional<std::string> shaped(const P&) {
  // The reading into P is the whole check for these types.
  return std::nullopt;
}

const std::map<std::string_view, Check>& checks() {
  // This function-local static is built on first call, and C++ makes that initialisation
  // thread-safe. The keys are string_views of literals, which stay valid for the whole run.
  // table.joined and table.left share TablePayload.
  static const std::map<std::string_view, Check> all = {
      {"order.created", reading<OrderCreatedPayload>(created)},
      {"order.line_added", reading<LineAddedPayload>(lineAdded)},
      {"order.custom_line_added", reading<CustomLineAddedPayload>(customLineAdded)},
      {"order.line_qty_changed", reading<LineQtyChangedPayload>(qtyChanged)},
      {"payment.captured", reading<PaymentCapturedPayload>(captured)},
      {"check.closed", reading<CheckClosedPayload>(closed)},
      {"order.line_voided", reading<LineVoidedPayload>(shaped)},
      {"order.fired", reading<OrderFiredPayload>(shaped)},
      {"course.scheduled", reading<CourseScheduledPayload>(shaped)},
      {"course.fired", reading<CourseFiredPayload>(shaped)},
      {"order.line_course_changed", reading<LineCourseChangedPayload>(shaped)},
      {"order.server_added", reading<ServerAddedPayload>(shaped)},
      {"order.server_shares_set", reading<ServerSharesSetPayload>(shaped)},
      {"order.discounted", reading<OrderDiscountedPayload>(shaped)},
      {"order.line_discounted", reading<LineDiscountedPayload>(shaped)},
      {"order.line_note_changed", reading<LineNoteChangedPayload>(shaped)},
      {"order.line_takeaway_set", reading<LineTakeawaySetPayload>(shaped)},
      {"order.line_moved", reading<LineMovedPayload>(shaped)},
      {"order.lines_moved", reading<LinesMovedPayload>(shaped)},
      {"order.line_comped", reading<LineCompedPayload>(shaped)},
      {"order.note_changed", reading<OrderNoteChangedPayload>(shaped)},
      {"order.guest_set", reading<GuestSetPayload>(shaped)},
      {"order.guests_changed", reading<GuestsChangedPayload>(shaped)},
      {"order.merged", reading<OrderMergedPayload>(shaped)},
      {"order.cancelled", reading<OrderCancelledPayload>(shaped)},
      {"table.joined", reading<TablePayload>(shaped)},
      {"table.left", reading<TablePayload>(shaped)},
      {"check.created", reading<CheckCreatedPayload>(shaped)},
      {"check.split", reading<CheckSplitPayload>(shaped)},
      {"payment.voided", reading<PaymentVoidedPayload>(shaped)},
      {"refund.issued", reading<RefundIssuedPayload>(shaped)},
      {"check.reopened", reading<CheckReopenedPayload>(shaped)},
  };
  return all;
}

}  // namespace

std::optional<std::string> payloadProblem(std::string_view type, const Json& payload) {
  const auto found = checks().find(type);
  // An event type with no entry is not a problem; it goes through unchecked.
  if (found == checks().end()) return std::nullopt;
  // The object test comes before any reading, so an array or a scalar gets this one message.
  if (!payload.is_object()) return "payload must be an object";
  return found->second(payload);
}

}  // namespace kavrol
