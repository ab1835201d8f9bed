/*
 * Checks the staff PIN path: HMAC-SHA256 and base64url decoding, the lock that blocks after
 * repeated wrong PINs, the cashiers' offline age limit and session lookup. checkPin takes the
 * current lock state and clock and returns the outcome with the next lock state. The test feeds
 * that state into the following call, so the lock carries from check to check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_runner.hpp"
#include "kavrol/staff/hmac.hpp"
#include "kavrol/staff/pin_rules.hpp"
#include "kavrol/staff/staff_session.hpp"

namespace kavrol {
namespace {

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(Pin, SharedCaseTable) { test::runCaseTable("pin.json", 70); }

// RFC 4231 test cases 1, 2 and 6 (a key longer than the block is hashed first).
TEST(Hmac, Rfc4231Vectors) {
  EXPECT_EQ(hexOf(hmacSha256(std::vector<std::uint8_t>(20, 0x0b), bytes("Hi There"))),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(hexOf(hmacSha256(bytes("Jefe"), bytes("what do ya want for nothing?"))),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  EXPECT_EQ(hexOf(hmacSha256(std::vector<std::uint8_t>(131, 0xaa),
                             bytes("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Hmac, Base64UrlDecodesBothAlphabetsAndRefusesOthers) {
  // Both the URL-safe and the standard alphabet decode, with padding optional, while a single
  // leftover character or a space yields no value.
  EXPECT_EQ(base64UrlDecode("-_8"), (std::vector<std::uint8_t>{0xfb, 0xff}));
  EXPECT_EQ(base64UrlDecode("+/8="), (std::vector<std::uint8_t>{0xfb, 0xff}));
  EXPECT_EQ(base64UrlDecode(""), std::vector<std::uint8_t>{});
  EXPECT_FALSE(base64UrlDecode("a"));
  EXPECT_FALSE(base64UrlDecode("ab c"));
}

constexpr std::string_view KEY = "c2VjcmV0LXBpbi1rZXk";

// Five wrong PINs block; the block refuses without counting; afterwards the
// count starts again from 0 — one lock state carried from check to check.
TEST(PinLock, BlockCycle) {
  const std::vector<StaffKey> staff = {{"waiter", pinHash("1234", KEY), {}}};
  const std::optional<std::string> key{std::string(KEY)};
  PinLockState lock;
  PinClock clock{1'000'000, 1'000'000, std::nullopt};
  for (int i = 1; i <= 4; ++i) {
    const PinCheck c = checkPin(staff, key, lock, {}, clock, "0000");
    ASSERT_EQ(c.outcome, PinOutcome::Wrong);
    EXPECT_EQ(c.lock.failures, i);
    lock = c.lock;
  }
  // The fifth wrong PIN returns Blocked, with the block ending BLOCK_MS from now.
  PinCheck c = checkPin(staff, key, lock, {}, clock, "0000");
  ASSERT_EQ(c.outcome, PinOutcome::Blocked);
  EXPECT_EQ(c.blockedUntil, clock.now + BLOCK_MS);
  lock = c.lock;

  clock.now += BLOCK_MS - 1;
  c = checkPin(staff, key, lock, {}, clock, "0000");
  EXPECT_EQ(c.outcome, PinOutcome::Blocked);
  // One millisecond before the end, the check is refused without counting and without asking the
  // caller to persist anything.
  EXPECT_FALSE(c.persist);
  EXPECT_EQ(c.lock, lock);

  clock.now += 1;
  // Exactly at the end the block is over and counting restarts, so this wrong PIN becomes failure
  // 1.
  c = checkPin(staff, key, lock, {}, clock, "0000");
  EXPECT_EQ(c.outcome, PinOutcome::Wrong);
  EXPECT_EQ(c.lock.failures, 1);
  // The right PIN matches staff entry 0 and clears the count.
  c = checkPin(staff, key, c.lock, {}, clock, "1234");
  EXPECT_EQ(c.outcome, PinOutcome::Ok);
  EXPECT_EQ(c.staffIndex, 0u);
  EXPECT_EQ(c.lock.failures, 0);
}

// Turning the device clock back inside a running session cannot extend the
// cashiers' offline window: the monotonic age still grows.
TEST(PinLock, CashierWindowCountsTheLargerAge) {
  const StaffFreshness fresh{1'000'000, 50.0};
  // A wall-clock age one millisecond short of the limit, with a monotonic age of 0, is not yet
  // over the limit.
  EXPECT_FALSE(cashierLimitReached(fresh, {0, 1'000'000 + OFFLINE_CASHIER_TTL_MS - 1, 50.0}));
  EXPECT_TRUE(cashierLimitReached(fresh, {0, 1'000'000, 50.0 + OFFLINE_CASHIER_TTL_MS}));
  // With no monotonic reading, only the wall-clock age counts.
  EXPECT_TRUE(cashierLimitReached(fresh, {0, 1'000'000 + OFFLINE_CASHIER_TTL_MS, std::nullopt}));
  // Freshness without a wall time is not over the limit here, even at huge clock readings.
  EXPECT_FALSE(cashierLimitReached({std::nullopt, 50.0}, {0, 1LL << 50, 1e15}));
}

TEST(StaffSession, OwnSessionOnlyAndRefreshAhead) {
  const StaffSession manager{"m1", "access", "refresh", 900'000, std::nullopt};
  // The access token serves only the session's own staff id, and only before its expiry at
  // 900'000.
  EXPECT_EQ(sessionFor(manager, "m1", 899'999), "access");
  EXPECT_FALSE(sessionFor(manager, "w1", 0));
  EXPECT_FALSE(sessionFor(manager, "m1", 900'000));
  EXPECT_FALSE(pushToken(manager, 0).refresh);
  // Refresh is requested once the time reaches the expiry minus SESSION_REFRESH_AHEAD_MS.
  EXPECT_TRUE(pushToken(manager, 900'000 - SESSION_REFRESH_AHEAD_MS).refresh);
}

}  // namespace
}  // namespace kavrol
