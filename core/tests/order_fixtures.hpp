// Small orders for the order tests: a table order with one open check, dishes
// with fixed prices, and the state as the page sees it (its JSON), which is
// how two states are compared.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kavrol/orders/order_actions.hpp"
#include "orders/order_json.hpp"

namespace kavrol::test {

inline constexpr CheckConfig TEST_CONFIG{
    .taxRateBp = 1'200, .taxInclusive = true, .serviceChargeBp = 1'000, .cashRoundingUnit = 100'000};

inline LineItem dish(std::string lineId, Tiyin price = 4'500'000, std::string menuItemId = "adana") {
  LineItem item;
  item.lineId = std::move(lineId);
  item.menuItemId = std::move(menuItemId);
  item.name = item.menuItemId;
  item.unitPrice = price;
  item.taxRateBp = 1'200;
  return item;
}

// Order "o1" at table "t1" with check "c1", opened by "w1", with fixed
// settings, and the dishes added in order.
inline OrderState order(const std::vector<LineItem>& dishes = {}, std::string orderId = "o1",
                        std::string checkId = "c1", std::string tableId = "t1") {
  OrderState s = emptyOrder(std::move(orderId), std::move(checkId), {std::move(tableId)}, 2, 1'765'584'000'000, "w1",
                            std::nullopt, TEST_CONFIG);
  for (const LineItem& item : dishes) s = addLine(s, item)->state;
  return s;
}

inline api::Json json(const OrderState& s) { return api::toJson(s); }
inline api::Json json(const OrderMap& m) { return api::toJson(m); }

}  // namespace kavrol::test
