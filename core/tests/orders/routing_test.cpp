// Station routing by the table's area, falling back through the category's
// parents to the dish's own station.
#include "kavrol/orders/routing.hpp"

#include <gtest/gtest.h>

#include "case_runner.hpp"

namespace kavrol {
namespace {

TEST(Routing, SharedCaseTable) { test::runCaseTable("routing.json", 15); }

TEST(Routing, WalksAnyDepthOfParentsAndStopsOnARepeat) {
  StationRouting routing;
  routing.routes.push_back({RouteScope::Category, "c0", "A", "top"});
  for (int i = 1; i < 500; ++i) routing.parents["c" + std::to_string(i)] = "c" + std::to_string(i - 1);
  const RoutedItem deep{"dish", "c499", "own"};
  EXPECT_EQ(routedStation(deep, "A", &routing), "top");
  EXPECT_EQ(routedStation(deep, "B", &routing), "own");

  // A long cycle that never reaches a routed category ends at the dish's own station.
  routing.parents["c0"] = "c499";
  routing.routes = {{RouteScope::Category, "elsewhere", "A", "never"}};
  EXPECT_EQ(routedStation(deep, "A", &routing), "own");
}

TEST(Routing, RoutesOfOtherAreasOrScopesNeverApply) {
  StationRouting routing;
  routing.routes = {{RouteScope::Category, "plov", "A", "by-category-id"},  // a category id equal to the dish id
                    {RouteScope::Item, "hot", "A", "by-item-id"},           // an item id equal to the category id
                    {RouteScope::Item, "plov", "B", "other-area"}};
  const RoutedItem plov{"plov", "hot", "own"};
  EXPECT_EQ(routedStation(plov, "A", &routing), "own");
  EXPECT_EQ(routedStation(plov, "B", &routing), "other-area");
}

}  // namespace
}  // namespace kavrol
