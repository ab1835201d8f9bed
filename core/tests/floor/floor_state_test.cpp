// Table states derived from the open orders, joining and moving, and the live
// floor that keeps removed tables while their order is open.
#include "kavrol/floor/floor_state.hpp"

#include <gtest/gtest.h>

#include "event_context_fixture.hpp"
#include "kavrol/floor/live_floor.hpp"
#include "kavrol/floor/table_actions.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_replay.hpp"

namespace kavrol {
namespace {

using test::contextAt;

constexpr std::int64_t NOW = 1'700'000'000'000;
constexpr std::int64_t MIN = 60'000;

TableRow tableRow(std::string id, std::string area = "hall") {
  TableRow t;
  t.id = id;
  t.label = id;
  t.areaId = std::move(area);
  t.stored = {{"id", id}, {"label", id}, {"areaId", t.areaId}, {"joinable", true}};
  return t;
}

AreaRow areaRow(std::string id, std::int64_t sortOrder) {
  return {.id = id, .sortOrder = sortOrder, .schedule = {}, .stored = {{"id", id}, {"sortOrder", sortOrder}}};
}

TableView viewOf(const TableRow& row, std::optional<std::string> orderId = std::nullopt) {
  TableView view;
  view.table = &row;
  view.orderId = std::move(orderId);
  return view;
}

OrderState orderOn(std::string id, std::vector<std::string> tables, std::int64_t openedAt, Tiyin price = 1'000'000) {
  OrderState order = emptyOrder(id, id + "-c", std::move(tables), 2, openedAt, "e1", std::nullopt, KAVROL_CHECK_CONFIG);
  LineItem item;
  item.lineId = id + "-l";
  item.menuItemId = "m";
  item.name = "Palov";
  item.unitPrice = price;
  return addLine(order, item)->state;
}

// The older order owns a table, whatever the order of ids in the map.
TEST(FloorState, TheOlderOrderOwnsASharedTable) {
  const std::vector<TableRow> tables = {tableRow("t1"), tableRow("t2")};
  for (const auto& [older, newer] : {std::pair{"a", "b"}, std::pair{"b", "a"}}) {
    OrderMap orders;
    orders.emplace(older, orderOn(older, {"t1"}, NOW - 20 * MIN));
    orders.emplace(newer, orderOn(newer, {"t1", "t2"}, NOW - 10 * MIN));
    const auto views = floorView(tables, orders, NOW);
    EXPECT_EQ(views.at("t1").orderId, older);
    EXPECT_EQ(views.at("t1").group, std::vector<std::string>{"t1"});
    // The newer order still shows on the table only it lists, as secondary.
    EXPECT_EQ(views.at("t2").orderId, newer);
    EXPECT_TRUE(views.at("t2").secondary);
  }
}

TEST(FloorState, AmountsComeFromTheCachedTotalsOfEachOrder) {
  std::vector<TableRow> tables;
  OrderMap orders;
  for (int i = 0; i < 60; ++i) {
    const std::string id = "o" + std::to_string(i);
    tables.push_back(tableRow("t" + std::to_string(i)));
    orders.emplace(id, orderOn(id, {"t" + std::to_string(i)}, NOW - i * MIN, 100'000 * (i + 1)));
  }
  const auto first = floorView(tables, orders, NOW);
  for (int i = 0; i < 60; ++i) {
    const TableView& v = first.at("t" + std::to_string(i));
    EXPECT_EQ(v.amount, 100'000 * (i + 1));
    EXPECT_EQ(v.openedMinutes, i);
    EXPECT_EQ(v.state, TableState::Occupied);
  }
  // The second view is answered from the memo kept with each state.
  EXPECT_TRUE(orders.at("o7").memo.totals.has_value());
  EXPECT_EQ(floorView(tables, orders, NOW).at("t7").amount, first.at("t7").amount);
}

TEST(FloorState, JoinChecksItsRefusalsInOrder) {
  std::vector<TableRow> rows = {tableRow("p"), tableRow("vip"), tableRow("busy")};
  rows[0].joinGroup = "g";
  rows[1].joinable = false;  // not joinable and of another group: "not-joinable" comes first
  rows[1].joinGroup = "h";
  rows[2].joinGroup = "g";
  const TablesById byId = tablesById(rows);
  const OrderState order = orderOn("o", {"p"}, NOW);
  EXPECT_EQ(canJoin(order, viewOf(rows[1]), byId), JoinRefusal::NotJoinable);
  // Another group and another order: "group" comes before "busy".
  TableRow other = tableRow("x");
  other.joinGroup = "h";
  EXPECT_EQ(canJoin(order, viewOf(other, "o2"), byId), JoinRefusal::Group);
  EXPECT_EQ(canJoin(order, viewOf(rows[2], "o2"), byId), JoinRefusal::Busy);
  EXPECT_EQ(canJoin(order, viewOf(rows[2]), byId), std::nullopt);
  EXPECT_EQ(canMoveTo(order, viewOf(rows[1])), std::nullopt);
}

// Join, move and detach answer the state their events rebuild.
TEST(TableActions, TheirEventsReplayToTheSameTables) {
  std::vector<TableRow> rows = {tableRow("a"), tableRow("b"), tableRow("c")};
  for (TableRow& r : rows) r.joinGroup = "g";
  const TablesById byId = tablesById(rows);
  OrderMap replayed{{"o", orderOn("o", {"a"}, NOW)}};

  auto joined = joinTable(replayed.at("o"), viewOf(rows[1]), byId, contextAt(NOW + 1));
  ASSERT_TRUE(joined);
  replayed = replayOrders(joined->events, replayed);
  EXPECT_EQ(replayed.at("o").tableIds, (std::vector<std::string>{"a", "b"}));

  auto moved = moveOrderTo(joined->state, viewOf(rows[2]), contextAt(NOW + 2));
  ASSERT_TRUE(moved);
  ASSERT_EQ(moved->events.size(), 3u);
  replayed = replayOrders(moved->events, replayed);
  EXPECT_EQ(moved->state.tableIds, std::vector<std::string>{"c"});
  EXPECT_EQ(replayed.at("o").tableIds, moved->state.tableIds);

  EXPECT_FALSE(detachTable(moved->state, "c", contextAt(NOW + 3)));  // the primary table stays
  EXPECT_FALSE(joinTable(moved->state, viewOf(rows[0], "other"), byId, contextAt(NOW + 3)));
}

// A table deleted at the hub while its order is open stays on the floor, in
// its old area even when that area was deleted too, until the order closes.
TEST(LiveFloor, AGhostStaysUntilItsOrderLeaves) {
  LiveFloor floor =
      initialFloor({areaRow("terrace", 2), areaRow("hall", 1)}, {tableRow("t1"), tableRow("tt", "terrace")});
  ASSERT_EQ(floor.areas.front().id, "hall");
  floor = applyFloor(floor, {areaRow("hall", 1)}, {tableRow("t1")});
  floor = applyFloor(floor, {areaRow("hall", 1)}, {tableRow("t1")});  // a second update keeps the ghost aside

  OrderMap orders;
  orders.emplace("o", orderOn("o", {"tt"}, NOW - 5 * MIN));
  const VisibleFloor shown = visibleFloor(floor, orders);
  ASSERT_EQ(shown.tables.size(), 2u);
  ASSERT_EQ(shown.areas.size(), 2u);
  EXPECT_EQ(shown.areas[1].id, "terrace");
  EXPECT_EQ(floorView(shown.tables, orders, NOW).at("tt").state, TableState::Occupied);

  orders.clear();
  const VisibleFloor after = visibleFloor(floor, orders);
  EXPECT_EQ(after.tables.size(), 1u);
  EXPECT_EQ(after.areas.size(), 1u);
}

}  // namespace
}  // namespace kavrol
