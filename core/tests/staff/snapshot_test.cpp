/*
 * Checks the staff snapshot conversion: a shared JSON case table run through the boundary, then
 * typed checks that converted orders replay, that cash rounding lands on the right payment, and
 * that damaged rows are dropped without failing the conversion. caseArgs reads the case file once
 * and hands out the arguments of a named function's cases, so these tests reuse the table's own
 * inputs.
 */
#include <gtest/gtest.h>

#include "case_runner.hpp"
#include "cases.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/staff/snapshot_convert.hpp"
#include "kavrol/staff/snapshot_ingest.hpp"

namespace kavrol {
namespace {

TEST(Snapshot, SharedCaseTable) { test::runCaseTable("snapshot.json", 40); }

// Returns the args of the nth case (counting from zero) whose fn matches. Because of &&, nth is
// decremented only on a match, so nth = 1 skips the first matching case. The table is loaded once
// into a function-local static, so the returned reference stays valid. With no such case it
// throws.
const Json& caseArgs(const std::string& fn, std::size_t nth = 0) {
  static const Json cases = test::loadCases("snapshot.json");
  for (const Json& c : cases) {
    if (c["fn"] == fn && nth-- == 0) return c["args"];
  }
  throw std::runtime_error("no case for " + fn);
}

// The converted orders are read back by the strict order-state reader and
// replayed: the confirmed base is usable as it is stored.
TEST(Snapshot, ConvertedOrdersReplay) {
  // The call goes through the JSON boundary, and the reply's ok member holds the converted orders.
  const Json orders = Json::parse(api::call("ordersFromSnapshot", caseArgs("ordersFromSnapshot").dump()))["ok"];
  ASSERT_EQ(orders.size(), 3u);
  // replayOrders takes an argument array whose first item is an empty array and whose second is
  // the converted orders. A reply without ok means the reader refused them.
  const Json replayed = Json::parse(api::call("replayOrders", Json::array({Json::array(), orders}).dump()));
  ASSERT_TRUE(replayed.contains("ok")) << replayed.dump();
}

TEST(Snapshot, RoundingSitsOnTheLastCashPart) {
  const OrderMap orders = snapshot::ordersFromSnapshot(caseArgs("ordersFromSnapshot")[0]);
  // Check index 1 of order o1 in the case file is the one with two payments.
  const CheckState& locked = orders.at("o1").checks.at(1);
  ASSERT_EQ(locked.payments.size(), 2u);
  EXPECT_EQ(locked.payments[0].tender, TenderType::Cash);
  // The rounding of 300 is carried by the first payment, the cash one, and the second payment
  // carries none.
  EXPECT_EQ(locked.payments[0].rounding, 300);
  EXPECT_EQ(locked.payments[1].rounding, 0);
}

// Bad rows are dropped one by one; wrong types anywhere never fail the
// conversion of a snapshot that has its cursor.
TEST(Snapshot, DamagedRowsNeverFailTheConversion) {
  const Json damaged = {
      {"sync_seq", 3},
      {"menu_items", {1, "x", {{"id", 5}}, {{"id", "i"}, {"category_id", "c"}, {"base_price", "100"}}}},
      {"menu_categories", "none"},
      {"tables", {{{"id", "t"}, {"area_id", "a"}, {"number", Json::object()}}}},
      {"employees", {{{"id", "e"}, {"card_verifiers", "ab"}, {"overrides", {1, 2}}}}},
      {"open_orders", {{"orders", {{{"id", "o"}}}}, {"lines", {{{"id", "l"}, {"order_id", "o"}, {"qty", "1e3"}}}}}},
      {"today_reservations", 5},
  };
  // Each malformed row is dropped: numbers or strings where objects belong, a string price, an
  // object as a table number, a text qty. The one employee with a usable id survives, but without
  // its unreadable card verifiers.
  const Json local = snapshot::fromSnapshot(damaged, "loc", 0);
  EXPECT_TRUE(local["menu"]["items"].empty());
  EXPECT_TRUE(local["tables"].empty());
  EXPECT_EQ(local["staff"].size(), 1u);
  EXPECT_FALSE(local["staff"][0].contains("cardVerifiers"));
  EXPECT_TRUE(local["orders"]["o"].value("lines", Json::array()).empty());
  // The cursor comes back as the text of sync_seq, so 3 becomes "3", even though every other part
  // of the snapshot is damaged.
  const Json plan = snapshot::ingestPlan(damaged, {"loc", "dev", 0, Json::object(), Json()});
  EXPECT_TRUE(plan["reservations"].empty());
  EXPECT_EQ(plan["cursor"], "3");
}

}  // namespace
}  // namespace kavrol
