// Takeaway orders: orders without a table, named after the customer. The label
// prints on kitchen tickets and shows on the kitchen display, so it holds a
// name only; a guest's phone-based identity goes with the guest attachment.
// Takeaway orders use the "takeaway" channel's prices and no station routing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/events/event.hpp"
#include "kavrol/money/check_config.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

// Characters of a customer label.
inline constexpr std::size_t MAX_LABEL = 120;

// Runs of white space collapsed to one space, trimmed, cut to MAX_LABEL
// characters (code points: never inside a character).
std::string takeawayLabel(std::string_view name);

bool isTakeaway(const OrderState& order);

// One line of the floor's list of open takeaways.
struct TakeawayEntry {
  std::string orderId;
  std::optional<std::string> orderNumber;
  std::string label;
  Tiyin grandTotal = 0;
  std::int64_t openedAt = 0;
};

// Takeaway orders not yet settled, oldest first: the customer waiting longest
// is listed first.
std::vector<TakeawayEntry> openTakeaways(const OrderMap& orders);

// What "New takeaway" needs: the ids of the new order and its first check
// (made by the caller), the customer name as typed, the employee opening it
// and the order's number (none when the hub numbers the orders).
struct TakeawayRequest {
  std::string orderId;
  std::string checkId;
  std::string name;
  std::optional<std::string> serverId{};
  std::optional<std::string> orderNumber{};
};

struct OpenedOrder {
  OrderState state;
  PosEvent event;  // order.created
};

// The settings of a new takeaway order: the tenant's current settings with
// the service charge replaced by the takeaway rate.
CheckConfig takeawayCalc();

// The new order: no tables, 1 guest, the employee as opener, opened now, the
// settings `calc` (normally takeawayCalc()), the label, and the order note =
// the label when not empty; and its order.created with channel "takeaway" and
// the service rate of `calc`.
OpenedOrder openTakeaway(const TakeawayRequest& request, const CheckConfig& calc, const EventContext& context);

}  // namespace kavrol
