/*
 * Builds the per-table picture of the floor from table rows and open orders, and decides whether
 * an order may join or move to a target table. floorView gives each table to the oldest open order
 * that lists it. It then fills in the state, the labels of the order's whole table group, the
 * total, elapsed minutes, guests, first server and service phase. canJoin and canMoveTo return the
 * first refusal that applies, or none when the step is allowed. Views and TablesById hold pointers
 * into the caller's table rows.
 */
#include "kavrol/floor/floor_state.hpp"

#include <algorithm>
#include <stdexcept>

#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_views.hpp"

namespace kavrol {

namespace {

constexpr std::int64_t MS_PER_MIN = 60'000;

// Settled wins over billed, and billed over courses. Otherwise the highest served course among
// non-voided lines with a course number decides: served courses 1 and 3 give 3, which is Course2.
std::optional<TablePhase> phaseOf(const OrderState& order) {
  if (isSettled(order)) return TablePhase::Paid;
  if (std::any_of(order.checks.begin(), order.checks.end(), [](const CheckState& c) { return c.prebill; })) {
    return TablePhase::Billed;
  }
  std::optional<std::int64_t> served;
  for (const OrderLine& line : order.lines) {
    if (line.status == LineStatus::Voided || line.fireStatus != FireStatus::Served || !line.courseNo) continue;
    served = std::max(served.value_or(*line.courseNo), *line.courseNo);
  }
  // `served` is an optional: with no served course both comparisons are false and there is no
  // phase.
  if (served >= 2) return TablePhase::Course2;
  if (served == 1) return TablePhase::Course1;
  return std::nullopt;
}

bool anyLocked(const OrderState& order) {
  return std::any_of(order.checks.begin(), order.checks.end(),
                     [](const CheckState& c) { return c.status == CheckStatus::Locked; });
}

bool onOrder(const OrderState& order, const std::string& tableId) {
  return std::find(order.tableIds.begin(), order.tableIds.end(), tableId) != order.tableIds.end();
}

}  // namespace

// Pointers go into `tables`, so the rows must outlive the map. With duplicate ids, emplace keeps
// the first row.
TablesById tablesById(std::span<const TableRow> tables) {
  TablesById byId;
  byId.reserve(tables.size());
  for (const TableRow& t : tables) byId.emplace(t.id, &t);
  return byId;
}

std::map<std::string, TableView> floorView(std::span<const TableRow> tables, const OrderMap& orders, std::int64_t now) {
  std::vector<const OrderState*> oldestFirst;
  oldestFirst.reserve(orders.size());
  for (const auto& [id, order] : orders) oldestFirst.push_back(&order);
  // The stable sort keeps equal openedAt values in OrderMap order, which decides ties below.
  std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                   [](const OrderState* a, const OrderState* b) { return a->openedAt < b->openedAt; });
  std::unordered_map<std::string_view, const OrderState*> owner;
  for (const OrderState* order : oldestFirst) {
    // emplace keeps the first owner, so a table listed on two orders belongs to the one opened
    // earliest.
    for (const std::string& tableId : order->tableIds) owner.emplace(tableId, order);
  }
  const TablesById byId = tablesById(tables);
  std::map<std::string, TableView> views;
  for (const TableRow& table : tables) {
    TableView view;
    view.table = &table;
    const auto found = owner.find(table.id);
    if (found == owner.end()) {
      // A table with no order is Dirty while dirtySince is set, else Free; its group is just its
      // own label.
      view.state = table.dirtySince ? TableState::Dirty : TableState::Free;
      view.group = {table.label};
    } else {
      const OrderState& order = *found->second;
      view.state = anyLocked(order) ? TableState::Paying : TableState::Occupied;
      view.orderId = order.orderId;
      for (const std::string& id : order.tableIds) {
        const auto row = byId.find(id);
        // An order table that has no row shows its raw id in the group, so the group keeps one
        // entry per order table.
        view.group.push_back(row == byId.end() ? id : row->second->label);
      }
      // tableIds cannot be empty here, since the table was found through it; only the order's
      // first table is not secondary.
      view.secondary = order.tableIds.front() != table.id;
      try {
        // When totals refuses the order's figures, the view carries the refusal text in `damaged`
        // instead of an amount, and the rest of the floor is still built.
        view.amount = totals(order).grandTotal;
      } catch (const std::runtime_error& refused) {  // the check rules refuse its figures
        view.damaged = refused.what();
      }
      // Whole minutes, rounded down and never negative: 150,000 ms gives 2, and a `now` before
      // openedAt gives 0.
      view.openedMinutes = std::max<std::int64_t>(0, (now - order.openedAt) / MS_PER_MIN);
      view.guests = order.guestCount;
      if (!order.servers.empty()) view.serverId = order.servers.front();
      view.phase = phaseOf(order);
    }
    // With duplicate table ids among the rows, the later row's view wins.
    views.insert_or_assign(table.id, std::move(view));
  }
  return views;
}

std::optional<JoinRefusal> canJoin(const OrderState& order, const TableView& target, const TablesById& tables) {
  const TableRow& table = *target.table;
  if (onOrder(order, table.id)) return JoinRefusal::Same;
  // The primary is the order's first table. An order with no tables, or with a primary missing
  // from `tables`, has no primary and is refused with Group unless NotJoinable applies first.
  const auto primaryRow = order.tableIds.empty() ? tables.end() : tables.find(order.tableIds.front());
  const TableRow* primary = primaryRow == tables.end() ? nullptr : primaryRow->second;
  if (!table.joinable || (primary && !primary->joinable)) return JoinRefusal::NotJoinable;
  // Both tables need the same join group, and the primary must have one; a primary without a group
  // refuses every join.
  if (!primary || !primary->joinGroup || primary->joinGroup != table.joinGroup) return JoinRefusal::Group;
  // A target held by this same order is not Busy; only another order's id refuses.
  if (target.orderId && *target.orderId != order.orderId) return JoinRefusal::Busy;
  return std::nullopt;
}

std::optional<JoinRefusal> canMoveTo(const OrderState& order, const TableView& target) {
  // A move checks only Same and Busy: joinable flags and join groups do not matter.
  if (onOrder(order, target.table->id)) return JoinRefusal::Same;
  if (target.orderId && *target.orderId != order.orderId) return JoinRefusal::Busy;
  return std::nullopt;
}

}  // namespace kavrol
