/*
 * Tests the event layer: the shared events case table through the JSON boundary, the UTC text of
 * millisecond instants checked against the C library's gmtime, and how event builders stamp ids,
 * time, employee and clock offset from an EventContext. TestContext hands out contexts whose clock
 * and random source read its own nowMs and generator through a captured this, so changing nowMs
 * after a context is built changes what later builds see. The wire tests round-trip PosEvent and
 * QueuedEvent through toJson and the matching readers, and check the exact error text each damaged
 * field produces.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <random>
#include <string>

#include "case_runner.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/text/utc_time.hpp"

namespace kavrol {
namespace {

// A context as the host builds it, with a settable clock and a seeded random source.
struct TestContext {
  // The stamping test adds 1 000 ms to this value and expects the text to end in ":01.123Z", so
  // the last three digits are the milliseconds the formatter must carry.
  std::int64_t nowMs = 1'765'584'000'123;
  // A fixed seed makes the random bytes, and so every id, the same on each run.
  std::mt19937_64 gen{7};
  // Both lambdas capture this, so the TestContext must outlive every context it returns, and a
  // later change to nowMs is seen even by contexts built before it.
  EventContext context() {
    return {.now = [this] { return nowMs; },
            .random =
                [this](std::span<std::uint8_t> out) {
                  // Each byte is the low eight bits of one 64-bit draw.
                  for (auto& b : out) b = std::uint8_t(gen());
                }};
  }
};

// The count is a floor: runCaseTable asserts the table holds at least 80 cases, so a truncated
// table fails instead of passing with fewer checks.
TEST(Events, SharedCaseTable) { test::runCaseTable("events.json", 80); }

// Every instant is written as the C library's gmtime reads it, with
// milliseconds (as far as its time_t reaches: 32 bits in the WebAssembly build).
TEST(UtcTime, MatchesGmtimeAcrossTheRange) {
  // With a 32-bit time_t, gmtime stops at INT32_MAX seconds, so the milliseconds drawn stop at
  // INT32_MAX × 1 000; otherwise they run to the last millisecond formatUtcMs accepts.
  constexpr std::int64_t LIMIT = sizeof(std::time_t) < 8 ? std::int64_t{INT32_MAX} * 1'000 : UTC_TEXT_END_MS - 1;
  std::mt19937_64 gen(1970);
  std::uniform_int_distribution<std::int64_t> ms(0, LIMIT);
  for (int i = 0; i < 20'000; ++i) {
    // The first three rounds pin t to 0 so the epoch is always checked, whatever the generator
    // draws.
    const std::int64_t t = i < 3 ? std::int64_t{0} : ms(gen);
    // t is never negative, so integer division and t % 1000 split it exactly into whole seconds
    // and milliseconds.
    const std::time_t seconds = t / 1000;
    std::tm parts{};
    ASSERT_NE(gmtime_r(&seconds, &parts), nullptr);
    char expected[40];
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%S", &parts);
    char millis[8];
    // ".999Z" plus the terminating NUL fits in eight bytes.
    std::snprintf(millis, sizeof millis, ".%03dZ", int(t % 1000));
    ASSERT_EQ(formatUtcMs(t), std::string(expected) + millis) << t;
  }
}

TEST(UtcTime, EdgesOfTheCalendar) {
  struct Case {
    std::int64_t ms;
    const char* text;
  };
  // Beyond the epoch: a leap day at a century divisible by 400, the last millisecond of a later
  // leap day, a century year that is not leap (February ends on the 28th), and the last
  // millisecond before UTC_TEXT_END_MS.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {951'782'400'000, "2000-02-29T00:00:00.000Z"},
      {1'709'251'199'999, "2024-02-29T23:59:59.999Z"},
      {4'107'542'400'000, "2100-03-01T00:00:00.000Z"},
      {UTC_TEXT_END_MS - 1, "9999-12-31T23:59:59.999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatUtcMs(c.ms), c.text);
    // The text is always 24 characters, so the year is always written with four digits.
    EXPECT_EQ(formatUtcMs(c.ms).size(), 24u);
  }
  // The accepted range is 0 up to but not including UTC_TEXT_END_MS; both ends outside it throw.
  EXPECT_THROW(formatUtcMs(-1), RuleError);
  EXPECT_THROW(formatUtcMs(UTC_TEXT_END_MS), RuleError);
}

TEST(Events, StampingReadsTheContextAtBuildTime) {
  TestContext test;
  EventContext context = test.context();
  // A context without employeeId or clockOffsetMs gives an event with both left empty.
  const PosEvent before = checkLockedEvent("chk-1", context);
  EXPECT_FALSE(before.employeeId);
  EXPECT_FALSE(before.deviceClockOffset);

  context.employeeId = "emp-1";
  context.clockOffsetMs = 0;
  // Changing nowMs after the context was built still moves the stamped time, because now() reads
  // the field at each build.
  test.nowMs += 1'000;
  const PosEvent after = checkLockedEvent("chk-1", context);
  EXPECT_EQ(after.employeeId, "emp-1");
  EXPECT_EQ(after.deviceClockOffset, 0) << "an offset of 0 is a measurement, not an absence";
  EXPECT_EQ(toJson(after).at("device_clock_offset"), 0);
  EXPECT_EQ(after.occurredAt, "2025-12-13T00:00:01.123Z");
  // The first 13 characters (8 hex digits, a dash, 4 hex digits) are where uuidv7 writes the
  // millisecond time, so both identifiers read the clock once and differ only in their random
  // parts.
  EXPECT_EQ(after.id.substr(0, 13), after.idempotencyKey.substr(0, 13)) << "both of the same instant";
  EXPECT_NE(after.id, after.idempotencyKey);
}

TEST(Events, TwoEventsOfOneMillisecondHaveDistinctIds) {
  TestContext test;
  const EventContext context = test.context();
  const PosEvent a = checkLockedEvent("chk-1", context);
  const PosEvent b = checkLockedEvent("chk-1", context);
  // Same millisecond, same time prefix; only the random bytes keep the two ids apart.
  EXPECT_EQ(a.id.substr(0, 13), b.id.substr(0, 13));
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a.idempotencyKey, b.idempotencyKey);
}

TEST(Events, AContextWithoutAClockIsRefused) {
  TestContext test;
  EventContext context = test.context();
  // With no clock the builder throws RuleError instead of stamping a time.
  context.now = nullptr;
  EXPECT_THROW(checkLockedEvent("chk-1", context), RuleError);
}

TEST(Events, EnvelopeSurvivesTheStore) {
  TestContext test;
  EventContext context = test.context();
  context.employeeId = "emp-1";
  context.clockOffsetMs = -250;
  // unitPrice is in Tiyin.
  LineAddedPayload line{.lineId = "ln-1", .menuItemId = "mi-1", .name = "Osh", .unitPrice = 3'800'000};
  const PosEvent event = lineAddedEvent("ord-1", line, context);
  EXPECT_EQ(posEventFromJson(toJson(event)), event);

  QueuedEvent queued;
  // Only the PosEvent part of queued is assigned, so seq and attempts keep their defaults until
  // set below.
  static_cast<PosEvent&>(queued) = checkLockedEvent("chk-1", test.context());
  queued.seq = 41;
  Json wire = toJson(queued);
  EXPECT_EQ(wire.at("seq"), 41);
  // attempts is written even at its default of 0.
  EXPECT_EQ(wire.at("attempts"), 0);
  // An empty optional is left out of the wire form, not written as null.
  EXPECT_FALSE(wire.contains("employee_id"));
  EXPECT_EQ(queuedEventFromJson(wire), queued);

  // A store that writes empty columns as null: still absent.
  wire["employee_id"] = nullptr;
  // Reading a null column as absent lets the store's row compare equal to the original event.
  wire["device_clock_offset"] = nullptr;
  EXPECT_EQ(queuedEventFromJson(wire), queued);
}

// Each case damages one key of a valid wire form (a null value means the key is removed) and
// expects the exact error text naming that key.
TEST(Events, DamagedWireFormsAreNamed) {
  TestContext test;
  const Json good = toJson(checkLockedEvent("chk-1", test.context()));
  struct Case {
    const char* key;
    Json value;  // null: remove the key
    const char* error;
  };
  const Case cases[] = {
      {"id", nullptr, "PosEvent: id must be text"},
      {"type", 5, "PosEvent: type must be text"},
      {"aggregate_type", "tabletop", "PosEvent: aggregate_type must be a known aggregate type"},
      {"payload", nullptr, "PosEvent: payload must be present"},
      {"employee_id", 12, "PosEvent: employee_id must be text"},
      {"device_clock_offset", 1.5, "PosEvent: device_clock_offset must be an integer"},
  };
  for (const auto& c : cases) {
    Json wire = good;
    if (c.value.is_null()) {
      wire.erase(c.key);
    } else {
      wire[c.key] = c.value;
    }
    try {
      posEventFromJson(wire);
      ADD_FAILURE() << c.key << " accepted";
    } catch (const RuleError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  // A wire form that is not an object is refused outright.
  EXPECT_THROW(posEventFromJson(Json::array()), RuleError);
  Json noSeq = good;
  noSeq["attempts"] = 0;
  // A queued reader needs seq: a PosEvent wire form with attempts added but no seq is refused.
  EXPECT_THROW(queuedEventFromJson(noSeq), RuleError);
}

// Cash with a 100 000 rounding unit is chosen so the calculation produces a nonzero rounding, and
// the test can tell a copied rounding amount from a zero default.
TEST(Events, ClosingTotalsAreCopiedFromTheCalculation) {
  CalcInput input;
  input.lines = {CalcLine{.qty = 2, .unitPrice = 2'365'000}};
  input.serviceChargeBp = 1'000;
  input.tax = {.rateBp = 1'200, .inclusive = true};
  input.payment = CalcPayment{.tender = "cash", .roundingUnit = 100'000};
  const CalcResult calc = calcCheck(input);
  const CheckTotals totals = checkTotalsOf(calc);
  EXPECT_EQ(totals.subtotal, calc.subtotal);
  EXPECT_EQ(totals.serviceCharge, calc.serviceCharge);
  EXPECT_EQ(totals.taxAmount, calc.taxAmount);
  EXPECT_EQ(totals.grandTotal, calc.grandTotal);
  EXPECT_EQ(totals.roundingAmount, calc.roundingAmount);
  EXPECT_NE(totals.roundingAmount, 0);
  EXPECT_EQ(totals.payable, calc.payable);
  // "v1" is the version the calculation writes as calc_version.
  EXPECT_EQ(totals.calcVersion, "v1");
}

// appControlEvent takes its instant and random source as arguments and reads no clock, employee or
// clock offset, so the event has neither optional field.
TEST(Events, AppControlUsesTheGivenInstantOnly) {
  TestContext test;
  const PosEvent event = appControlEvent("dev-7", AppControlAction::Restart, "mgr-2", 1'000, test.context().random);
  EXPECT_EQ(event.occurredAt, "1970-01-01T00:00:01.000Z");
  EXPECT_EQ(event.payload.at("occurred_at"), event.occurredAt);
  // AppControlAction::Restart is written into the payload as "reload".
  EXPECT_EQ(event.payload.at("action"), "reload");
  EXPECT_EQ(event.aggregateType, AggregateType::System);
  EXPECT_FALSE(event.employeeId);
  EXPECT_FALSE(event.deviceClockOffset);
}

}  // namespace
}  // namespace kavrol
