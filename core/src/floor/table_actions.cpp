/*
 * Turns a table change on an order into a TableStep, which pairs the new OrderState with the
 * events that record the change. Each function returns nullopt when the change is refused or the
 * withTable/withoutTable edit fails, so a caller gets both state and events or nothing. Joining
 * adds a table, moving adds the target and drops the old tables, and detaching removes one table
 * other than the first.
 */
#include "kavrol/floor/table_actions.hpp"

#include "kavrol/events/order_events.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "orders/action_clock.hpp"

namespace kavrol {

std::optional<TableStep> joinTable(const OrderState& order, const TableView& target, const TablesById& tables,
                                   const EventContext& context) {
  if (canJoin(order, target, tables)) return std::nullopt;
  auto joined = withTable(order, target.table->id);
  if (!joined) return std::nullopt;
  return TableStep{std::move(*joined), {tableJoinedEvent(order.orderId, {target.table->id}, context)}};
}

std::optional<TableStep> moveOrderTo(const OrderState& order, const TableView& target, const EventContext& context) {
  if (canMoveTo(order, target)) return std::nullopt;
  auto joined = withTable(order, target.table->id);
  if (!joined) return std::nullopt;
  OrderState moved = std::move(*joined);
  // The old tables come from the order as it was before the move; a removal that fails leaves
  // moved unchanged and the loop goes on.
  for (const std::string& old : order.tableIds) {
    if (auto without = withoutTable(moved, old)) moved = std::move(*without);
  }
  const ActionClock clock = readClock(context);
  // The events name the old tables from the original order.
  return TableStep{std::move(moved), moveOrderEvents(order.orderId, target.table->id, order.tableIds, clock.context)};
}

std::optional<TableStep> detachTable(const OrderState& order, std::string_view tableId, const EventContext& context) {
  // The first table in tableIds is never detached here, and an order with no tables gives nullopt.
  if (order.tableIds.empty() || order.tableIds.front() == tableId) return std::nullopt;
  auto detached = withoutTable(order, tableId);
  if (!detached) return std::nullopt;
  return TableStep{std::move(*detached), {tableLeftEvent(order.orderId, {std::string(tableId)}, context)}};
}

}  // namespace kavrol
