/*
 * Creates and lists takeaway orders. takeawayLabel turns a typed customer name into a short label.
 * openTakeaway puts that label into a new one-guest order state and returns it with the matching
 * order-created event. openTakeaways gives the unsettled takeaway orders, oldest first.
 * takeawayCalc copies the current check settings and swaps in the takeaway service charge.
 */
#include "kavrol/orders/takeaway.hpp"

#include <algorithm>

#include "kavrol/events/order_events.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_views.hpp"
#include "kavrol/text/utf8.hpp"
#include "orders/action_clock.hpp"

namespace kavrol {

namespace {

// White space as the page's text functions know it.
bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

// Collapses each run of white space to one space and drops leading and trailing runs. It then
// keeps at most MAX_LABEL code points; for example "  Ann \t Lee " becomes "Ann Lee".
std::string takeawayLabel(std::string_view name) {
  std::u32string label;
  bool gap = false;
  for (char32_t c : utf8::decode(name)) {
    if (isSpace(c)) {
      // A gap is recorded only once the label has content, so leading white space adds nothing.
      // Trailing white space sets gap, but no character follows to emit it.
      gap = !label.empty();
      continue;
    }
    if (gap) label.push_back(U' ');
    gap = false;
    label.push_back(c);
  }
  // Truncating the decoded text counts code points rather than bytes, so no UTF-8 sequence is cut
  // in half.
  if (label.size() > MAX_LABEL) label.resize(MAX_LABEL);
  return utf8::encode(label);
}

bool isTakeaway(const OrderState& order) { return order.takeaway.has_value(); }

std::vector<TakeawayEntry> openTakeaways(const OrderMap& orders) {
  std::vector<TakeawayEntry> open;
  for (const auto& [id, order] : orders) {
    if (!isTakeaway(order) || isSettled(order)) continue;
    // Each entry's total comes from totals(order).grandTotal, computed while listing.
    open.push_back({order.orderId, order.orderNumber, order.takeaway->label, totals(order).grandTotal, order.openedAt});
  }
  // A stable sort keeps the map's iteration order among orders opened at the same instant.
  std::stable_sort(open.begin(), open.end(),
                   [](const TakeawayEntry& a, const TakeawayEntry& b) { return a.openedAt < b.openedAt; });
  return open;
}

CheckConfig takeawayCalc() {
  CheckConfig calc = currentCalc();
  calc.serviceChargeBp = takeawayServiceBp();
  return calc;
}

OpenedOrder openTakeaway(const TakeawayRequest& request, const CheckConfig& calc, const EventContext& context) {
  const ActionClock clock = readClock(context);
  const std::string label = takeawayLabel(request.name);
  OrderState state = emptyOrder(request.orderId, request.checkId, {}, 1, clock.now, request.serverId,
                                request.orderNumber, calc, OrderTakeaway{label});
  // An empty label leaves the note unset, in both the state and the event payload below, so the
  // two agree.
  if (!label.empty()) state.note = label;
  OrderCreatedPayload payload;
  payload.checkId = request.checkId;
  payload.guestCount = 1;
  payload.channel = OrderChannel::Takeaway;
  payload.serverId = request.serverId;
  payload.orderNumber = request.orderNumber;
  payload.serviceChargeBp = calc.serviceChargeBp;
  if (!label.empty()) payload.note = label;
  PosEvent event = orderCreatedEvent(request.orderId, payload, clock.context);
  return {std::move(state), std::move(event)};
}

}  // namespace kavrol
