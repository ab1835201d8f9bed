// The floor's own rules that need no orders: table order, opening hours, the
// plan turn and the menu category layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "case_runner.hpp"
#include "kavrol/floor/area_hours.hpp"
#include "kavrol/floor/menu_categories.hpp"
#include "kavrol/floor/table_number.hpp"

namespace kavrol {
namespace {

// At least 80 cases must load from the floor table.
TEST(FloorRules, SharedCaseTable) { test::runCaseTable("floor.json", 80); }

// The sorts show numbers alone before labels ("25" before "Bar"), numeric parts compared by value
// ("T2" before "T10"), and "T5" before a bare "T".
TEST(TableNumber, SortsLabelsNaturally) {
  const auto sorted = [](std::vector<std::string> labels) {
    std::stable_sort(labels.begin(), labels.end(),
                     [](const std::string& a, const std::string& b) { return compareTableNumber(a, b) < 0; });
    return labels;
  };
  EXPECT_EQ(sorted({"T10", "T2", "Bar", "T1", "25"}), (std::vector<std::string>{"25", "Bar", "T1", "T2", "T10"}));
  EXPECT_EQ(sorted({"T11", "T10", "T2", "T1"}), (std::vector<std::string>{"T1", "T2", "T10", "T11"}));
  EXPECT_EQ(sorted({"T", "T5", "VIP3", "VIP10", "41"}), (std::vector<std::string>{"41", "T5", "T", "VIP3", "VIP10"}));
}

// A comparator for sorting must be a strict weak order: antisymmetric and
// transitive over awkward labels too.
TEST(TableNumber, IsAConsistentOrder) {
  // The labels include the empty string, leading zeros, case pairs, an inner space, non-Latin
  // letters, a lone 0xFF byte that is not valid UTF-8, and a digit followed by a letter.
  const std::vector<std::string> labels = {"",    "0",    "00",  "1",   "01",   "10",    "T",    "t",
                                           "T1",  "t1",   "T01", "T10", "Ta",   "TA",    "T a",  "Bar",
                                           "bar", "BAR2", "Ω1",  "ω2",  "Ёлка", "ёлка3", "\xff", "9a"};
  for (const auto& a : labels) {
    EXPECT_EQ(compareTableNumber(a, a), 0) << a;
    for (const auto& b : labels) {
      EXPECT_EQ(compareTableNumber(a, b), -compareTableNumber(b, a)) << a << " / " << b;
      // With 24 labels this checks all 13 824 triples for transitivity.
      for (const auto& c : labels) {
        if (compareTableNumber(a, b) < 0 && compareTableNumber(b, c) < 0) {
          EXPECT_LT(compareTableNumber(a, c), 0) << a << " < " << b << " < " << c;
        }
      }
    }
  }
}

TEST(AreaHours, EveryMinuteOfAWeekAroundMidnight) {
  // Open Friday 22:00 to Saturday 02:00 and Saturday 10:00–14:00.
  const auto schedule = scheduleFrom(Json::parse(R"({"fri": [["22:00", "02:00"]], "sat": [["10:00", "14:00"]]})"));
  for (int day = 0; day < 7; ++day) {
    for (int minute = 0; minute < MINUTES_PER_DAY; ++minute) {
      const auto w = static_cast<Weekday>(day);
      // The overnight interval counts on Friday from 22:00 and on Saturday before 02:00; every
      // interval excludes its end minute.
      const bool expected = (w == Weekday::Fri && minute >= 22 * 60) || (w == Weekday::Sat && minute < 2 * 60) ||
                            (w == Weekday::Sat && minute >= 10 * 60 && minute < 14 * 60);
      // 7 × MINUTES_PER_DAY minutes are checked one by one.
      ASSERT_EQ(areaHours(schedule, w, minute).open, expected) << day << " " << minute;
    }
  }
  // At Saturday 02:00 the overnight interval has just ended and the next opening is 10:00 the same
  // day.
  EXPECT_EQ(areaHours(schedule, Weekday::Sat, 2 * 60), (AreaHours{false, "10:00"}));
  // Friday 01:00 is closed because Thursday has no hours to spill over; the next opening is
  // Friday's 22:00.
  EXPECT_EQ(areaHours(schedule, Weekday::Fri, 60), (AreaHours{false, "22:00"}));
}

TEST(AreaHours, ReadsOnlyWholeTimes) {
  // Refused: a one-digit hour, a time past 24:00, minute 60, no colon, letters, the empty string
  // and a trailing space.
  for (const char* bad : {"9:00", "24:01", "12:60", "1200", "ab:cd", "", "12:00 "}) {
    EXPECT_FALSE(minutesOfHhMm(bad).has_value()) << bad;
  }
  EXPECT_EQ(minutesOfHhMm("00:00"), 0);
  // "24:00" is the one time past 23:59 that is accepted, read as the end of the day.
  EXPECT_EQ(minutesOfHhMm("24:00"), MINUTES_PER_DAY);
  EXPECT_EQ(minutesOfHhMm("23:59"), MINUTES_PER_DAY - 1);
}

std::vector<MenuCategory> chainOf(int n, bool cyclic) {
  std::vector<MenuCategory> chain;
  for (int i = 0; i < n; ++i) {
    MenuCategory c;
    c.id = "c" + std::to_string(i);
    // Each category's parent is the one before it; when cyclic, the first also points at the last,
    // closing a ring.
    if (i > 0 || cyclic) c.parentId = "c" + std::to_string(i == 0 ? n - 1 : i - 1);
    chain.push_back(c);
  }
  return chain;
}

TEST(MenuCategories, DeepAndCyclicDataLosesNothing) {
  // A chain far deeper than any menu: no recursion to exhaust.
  const auto deep = chainOf(100'000, false);
  // All 100 000 categories come back with the deepest one last.
  const auto ordered = orderCategories(deep);
  ASSERT_EQ(ordered.size(), deep.size());
  EXPECT_EQ(ordered.back().id, "c99999");
  const std::vector<std::string> dish = {"c99999"};
  // A dish in the deepest category makes every ancestor visible, with the root at depth 0 and the
  // last at 99 999.
  const auto shown = visibleCategories(deep, dish);
  ASSERT_EQ(shown.size(), deep.size());
  EXPECT_EQ(shown.back().depth, 99'999);
  // With nothing chosen the active category is c99999, the deepest shown.
  EXPECT_EQ(activeCategoryOf(shown, std::nullopt), "c99999");

  // One big cycle: cut at its first member, every category kept once.
  const auto ring = orderCategories(chainOf(1'000, true));
  ASSERT_EQ(ring.size(), 1'000u);
  for (int i = 0; i < 1'000; ++i) EXPECT_EQ(ring[static_cast<std::size_t>(i)].id, "c" + std::to_string(i));
}

}  // namespace
}  // namespace kavrol
