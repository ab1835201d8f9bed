/*
 * Works out which order lines a kitchen event newly sends to the kitchen or takes back from it, by
 * comparing the order before and after the event. kitchenChangeOf uses lineOf to pair each line
 * with its counterpart in the other state, and named to apply the event's optional list of line
 * ids. It returns nothing when there is no prior state, the event type is neither firing nor
 * cancelling, or no line qualifies.
 */
#include "kavrol/printing/kitchen_change.hpp"

#include <algorithm>

namespace kavrol {

namespace {

const OrderLine* lineOf(const OrderState* order, const std::string& lineId) {
  if (!order) return nullptr;
  const auto it =
      std::find_if(order->lines.begin(), order->lines.end(), [&](const OrderLine& l) { return l.lineId == lineId; });
  return it == order->lines.end() ? nullptr : &*it;
}

bool named(const std::optional<std::vector<std::string>>& ids, const std::string& lineId) {
  // An absent list names no lines in particular, so every line matches; a present but empty list
  // matches none.
  return !ids || std::find(ids->begin(), ids->end(), lineId) != ids->end();
}

}  // namespace

bool isFiring(std::string_view eventType) { return eventType == "order.fired" || eventType == "course.fired"; }

bool isCancelling(std::string_view eventType) {
  return eventType == "order.line_voided" || eventType == "order.cancelled";
}

std::optional<KitchenChange> kitchenChangeOf(const OrderState* before, const OrderState* after,
                                             const KitchenEvent& event) {
  if (!before) return std::nullopt;
  KitchenChange change;
  if (isFiring(event.type) && after) {
    change.kind = KitchenChange::Kind::Sending;
    for (const OrderLine& line : after->lines) {
      const OrderLine* was = lineOf(before, line.lineId);
      // Only a New-to-Sent move in this event counts, so lines already Sent before, or new lines
      // with no earlier counterpart, are left out.
      if (line.status == LineStatus::Sent && was && was->status == LineStatus::New && named(event.lineIds, line.lineId))
        change.lineIds.push_back(line.lineId);
    }
  } else if (isCancelling(event.type)) {
    change.kind = KitchenChange::Kind::Cancelling;
    change.wholeOrder = event.type == "order.cancelled";
    for (const OrderLine& line : before->lines) {
      if (line.status != LineStatus::Sent || (!change.wholeOrder && event.lineId != line.lineId)) continue;
      const OrderLine* now = lineOf(after, line.lineId);
      // With no after state lineOf returns null, so every matching Sent line counts as cancelled.
      if (!now || now->status != LineStatus::Sent) change.lineIds.push_back(line.lineId);
    }
  }
  if (change.lineIds.empty()) return std::nullopt;
  return change;
}

}  // namespace kavrol
