/*
 * Tests the clock that estimates the hub's time offset from the device's wall and monotonic
 * readings, along with the hub time parser, the saved-offset age rule and picking an employee's
 * latest punch. TestClock feeds the Clock two lambdas over its own fields, so a test moves time by
 * changing wall or monotonic. observe takes a measurement and sets the anchor. offsetMs then
 * derives the offset from that anchor and the current readings. restore can seed an offset only
 * while no anchor exists.
 */
#include "kavrol/sync/clock.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "case_runner.hpp"
#include "kavrol/sync/attendance.hpp"
#include "kavrol/sync/hub_time.hpp"

namespace kavrol {
namespace {

TEST(Clock, SharedCaseTable) { test::runCaseTable("clock.json", 40); }

// A clock over two hand-driven time sources.
struct TestClock {
  // Wall time in milliseconds since the epoch. The monotonic reading is fractional so that
  // truncation is exercised.
  double wall = 1'700'000'000'000;
  double monotonic = 5'000.25;
  Clock clock{[this] { return wall; }, [this] { return monotonic; }};
};

TEST(Clock, HasNoOffsetBeforeAMeasurement) {
  TestClock t;
  EXPECT_EQ(t.clock.offsetMs(), std::nullopt);
  // Without an offset, serverNow returns the device time unchanged.
  EXPECT_EQ(serverNow(1'700'000'000'000, t.clock.offsetMs()), 1'700'000'000'000);
}

TEST(Clock, MeasuresTheHubAtTheMomentTheAnswerArrived) {
  TestClock t;
  // Sent 301 ms ago; the hub's clock read 2023-11-14T22:13:10.000Z (10 s behind).
  t.clock.observe("2023-11-14T22:13:10.000Z", t.wall - 301, t.wall);
  // Half the round trip, truncated: 150 ms.
  ASSERT_EQ(t.clock.offsetMs(), 1'700'000'000'000 - (1'699'999'990'000 + 150));
  // Worked example: the answer arrived at wall 1'700'000'000'000 after a 301 ms round trip. The
  // hub's reading plus 150 ms, 1'699'999'990'150, is taken as hub time at arrival, and the offset
  // is the difference, 9'850 ms.
  const std::int64_t offset = *t.clock.offsetMs();
  EXPECT_EQ(serverNow(1'700'000'000'000, offset), 1'699'999'990'150);

  // Moving wall and monotonic by the same amount leaves the offset unchanged. Only a jump of the
  // wall clock against the monotonic one shifts it, as the next step shows.
  t.wall += 60'000;
  t.monotonic += 60'000;
  EXPECT_EQ(t.clock.offsetMs(), offset);  // time passing changes nothing

  t.wall -= 3'600'000;  // someone sets the device clock back an hour
  // The offset falls by exactly the hour the wall clock moved back, because the anchor ties hub
  // time to the monotonic reading.
  EXPECT_EQ(t.clock.offsetMs(), offset - 3'600'000);
}

TEST(Clock, KeepsItsAnchorWhenTheHubTimeDoesNotParse) {
  TestClock t;
  // Unparsable hub text sets no anchor. Later, a text without a zone is refused too, and the
  // earlier anchor stays.
  t.clock.observe("yesterday", t.wall, t.wall);
  EXPECT_EQ(t.clock.offsetMs(), std::nullopt);
  t.clock.observe("2023-11-14T22:13:20.000Z", t.wall, t.wall);
  const auto anchor = t.clock.anchor();
  t.clock.observe("2023-11-14T22:13:20", t.wall, t.wall);  // no zone
  EXPECT_EQ(t.clock.anchor()->hubMs, anchor->hubMs);
  // The hub time equals the wall reading here, so the offset is 0.
  EXPECT_EQ(t.clock.offsetMs(), 0);
}

TEST(Clock, ANewMeasurementReplacesTheOld) {
  TestClock t;
  t.clock.observe("2023-11-14T22:13:20.000Z", t.wall, t.wall);
  t.clock.observe("2023-11-14T22:13:25.000Z", t.wall, t.wall);
  // At the same device instant, the second reply reads 5 s ahead of the first, giving -5'000. The
  // first anchor leaves no trace.
  EXPECT_EQ(t.clock.offsetMs(), -5'000);
}

TEST(Clock, TruncatesTowardsZero) {
  // Monotonic readings are fractional; offsets are whole milliseconds.
  const ClockAnchor anchor{1'000, 10.75};
  // The anchor is hub 1'000 ms at monotonic 10.75. Each row gives wall and monotonic readings, and
  // the raw difference noted at the right is cut toward zero rather than floored.
  EXPECT_EQ(offsetFromAnchor(anchor, 1'000, 10.0), 0);                             // 0.75
  EXPECT_EQ(offsetFromAnchor(anchor, 999, 10.0), 0);                               // -0.25, not -1
  EXPECT_EQ(offsetFromAnchor(anchor, 998, 10.0), -1);                              // -1.25
  // A -3 ms round trip halves to -1.5, which truncates to -1, so hubMs is 1'000 - 1 = 999.
  EXPECT_EQ(anchorFromHubTime("1970-01-01T00:00:01.000Z", 0, -3, 0)->hubMs, 999);  // half of -3 is -1
}

TEST(Clock, RestoresASavedOffsetOnlyBeforeAMeasurement) {
  TestClock t;
  // restore accepts a saved offset and truncates 2'500.9 to 2'500.
  EXPECT_TRUE(t.clock.restore(2'500.9));
  EXPECT_EQ(t.clock.offsetMs(), 2'500);
  // restore anchors the clock, so a second restore is refused, just as a restore after a
  // measurement is.
  EXPECT_FALSE(t.clock.restore(7'000));  // the first restore already anchored it
  EXPECT_EQ(t.clock.offsetMs(), 2'500);
  t.clock.observe("2023-11-14T22:13:20.000Z", t.wall, t.wall);
  EXPECT_EQ(t.clock.offsetMs(), 0);  // a real measurement replaces it

  TestClock measured;
  measured.clock.observe("2023-11-14T22:13:10.000Z", measured.wall, measured.wall);
  EXPECT_FALSE(measured.clock.restore(0));
  EXPECT_EQ(measured.clock.offsetMs(), 10'000);

  // Not-a-number, infinity and a magnitude like 1e300 are all refused, leaving the clock without
  // an offset.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e300}) {
    TestClock fresh;
    EXPECT_FALSE(fresh.clock.restore(bad));
    EXPECT_EQ(fresh.clock.offsetMs(), std::nullopt);
  }
}

TEST(SavedClock, IsUsedForThreeDaysAndNotFromTheFuture) {
  const std::optional<SavedClock> saved = SavedClock{1'234, 1'000'000};
  // A saved offset is usable from the moment it was saved (1'000'000) up to and including
  // MAX_SAVED_AGE_MS later. One ms more, or any device time before the save, drops it.
  EXPECT_EQ(usableOffset(saved, 1'000'000), 1'234);
  EXPECT_EQ(usableOffset(saved, 1'000'000 + MAX_SAVED_AGE_MS), 1'234);
  EXPECT_EQ(usableOffset(saved, 1'000'000 + MAX_SAVED_AGE_MS + 1), std::nullopt);
  EXPECT_EQ(usableOffset(saved, 999'999), std::nullopt);  // the device clock went back
  EXPECT_EQ(usableOffset(std::nullopt, 1'000'000), std::nullopt);
}

TEST(HubTime, ReadsTheFormsTheHubWrites) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // Accepted: dates with or without a time, seconds or fraction; Z or a numeric zone as ±hh:mm,
  // ±hhmm or ±hh; and a space in place of T. Fractions beyond milliseconds are cut. Refused: a
  // missing zone, a lower-case z, impossible dates or times, a dangling dot or zone, trailing
  // space, a two-digit year and a bare number.
  const Case cases[] = {
      {"1970-01-01T00:00:00.000Z", 0},
      {"2023-11-14T22:13:20.000Z", 1'700'000'000'000},
      {"2023-11-14T22:13:20Z", 1'700'000'000'000},
      {"2023-11-14T22:13Z", 1'699'999'980'000},
      {"2023-11-14T22:13:20.5Z", 1'700'000'000'500},
      {"2023-11-14T22:13:20.123999Z", 1'700'000'000'123},
      {"2023-11-15T03:13:20.000+05:00", 1'700'000'000'000},
      {"2023-11-15T03:13:20+0500", 1'700'000'000'000},
      {"2023-11-14 22:13:20+00", 1'700'000'000'000},
      {"2023-11-14T17:13:20.000-05:00", 1'700'000'000'000},
      {"2023-11-14", 1'699'920'000'000},
      {"2024-02-29T00:00:00Z", 1'709'164'800'000},
      {"1969-12-31T23:59:59.999Z", -1},
      {"2023-11-14T22:13:20", std::nullopt},
      {"2023-11-14T22:13:20.000z", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},
      {"2023-13-01T00:00:00Z", std::nullopt},
      {"2023-11-14T24:00:00Z", std::nullopt},
      {"2023-11-14T22:60:00Z", std::nullopt},
      {"2023-11-14T22:13:20.Z", std::nullopt},
      {"2023-11-14T22:13:20.000Z ", std::nullopt},
      {"2023-11-14T22:13:20+05:", std::nullopt},
      {"2023-11-14X22:13:20Z", std::nullopt},
      {"23-11-14", std::nullopt},
      {"", std::nullopt},
      {"1700000000000", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHubTime(c.text), c.ms) << c.text;
}

TEST(Attendance, PicksTheLatestRecordOfThatEmployeeOnly) {
  const PunchRow punches[] = {
      {"e2", "2024-05-02T08:00:00.000Z", std::nullopt},
      {"e1", "2024-05-01T08:00:00.000Z", "2024-05-01T17:00:00.000Z"},
      {"e1", "broken", std::nullopt},
      {"e1", "2024-05-02T07:59:00.000Z", std::nullopt},
      {"e1", "2024-05-02T12:59:00.000+05:00", "2024-05-02T09:00:00.000Z"},  // the same instant, met later
  };
  // The last row is the same instant as row 3, written in a +05:00 zone. Row 3 is kept, so a tie
  // goes to the record met first. The broken row is skipped while readable times exist.
  EXPECT_EQ(latestPunch(punches, "e1"), &punches[3]);
  // A latest record without a clock-out means In. A null record, or one with a clock-out, means
  // Out.
  EXPECT_EQ(punchState(latestPunch(punches, "e1")), PunchState::In);
  EXPECT_EQ(latestPunch(punches, "e2"), &punches[0]);
  EXPECT_EQ(latestPunch(punches, "e3"), nullptr);
  EXPECT_EQ(punchState(nullptr), PunchState::Out);
  EXPECT_EQ(punchState(&punches[1]), PunchState::Out);

  const PunchRow unreadable[] = {{"e1", "broken", std::nullopt}, {"e1", "also broken", "x"}};
  // When none of the employee's times parse, their first record is returned.
  EXPECT_EQ(latestPunch(unreadable, "e1"), &unreadable[0]);
}

}  // namespace
}  // namespace kavrol
