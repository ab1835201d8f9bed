// The table actions of the floor in one step: the new order state and the
// events to push to the queue in one call, in order. A refused action answers
// none (no change, no event); canJoin and canMoveTo give the reason to show.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "kavrol/events/event.hpp"
#include "kavrol/floor/floor_state.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

struct TableStep {
  OrderState state;
  std::vector<PosEvent> events;
};

// Joins the target table to the order (appended after its tables): one table.joined.
std::optional<TableStep> joinTable(const OrderState& order, const TableView& target, const TablesById& tables,
                                   const EventContext& context);

// Moves the order to the target table, leaving only it: table.joined for the
// new table, then one table.left per old table.
std::optional<TableStep> moveOrderTo(const OrderState& order, const TableView& target, const EventContext& context);

// Detaches a joined table (never the primary one, which holds the order): one table.left.
std::optional<TableStep> detachTable(const OrderState& order, std::string_view tableId, const EventContext& context);

}  // namespace kavrol
