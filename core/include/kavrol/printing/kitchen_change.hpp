// What one event sends to the kitchen or takes back from it, read from the
// order before and after it. The hub reads it per event; a terminal reads it
// per tap, where the state after also holds the tap's other events, so a
// sending keeps to the dishes its event names and a void to its one dish.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/orders/order_state.hpp"

namespace kavrol {

struct KitchenChange {
  enum class Kind { Sending, Cancelling };
  Kind kind = Kind::Sending;
  std::vector<std::string> lineIds;  // in the order's line order
  bool wholeOrder = false;           // an order cancelled whole
  bool operator==(const KitchenChange&) const = default;
};

// The event as far as the kitchen cares: its type and the dishes it names
// (`line_ids` of a firing, `line_id` of a void; none named = every dish).
struct KitchenEvent {
  std::string type;
  std::optional<std::vector<std::string>> lineIds;
  std::optional<std::string> lineId;
};

bool isFiring(std::string_view eventType);
bool isCancelling(std::string_view eventType);

// A sending: dishes new before and sent after (the order must exist on both
// sides). A cancelling: dishes sent before that are no longer sent after (or
// whose order is gone). Nothing when the event changes no kitchen paper.
std::optional<KitchenChange> kitchenChangeOf(const OrderState* before, const OrderState* after,
                                             const KitchenEvent& event);

}  // namespace kavrol
