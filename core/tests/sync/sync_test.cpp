// The sync rules: reading hub answers, the push's decisions and the hub
// link's, through the shared case table and typed checks of what the table
// cannot show well (long archives, cut texts).
#include <gtest/gtest.h>

#include "case_runner.hpp"
#include "kavrol/sync/hub_failure.hpp"
#include "kavrol/sync/link_rules.hpp"
#include "kavrol/sync/push_rules.hpp"
#include "kavrol/sync/rejected_archive.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {
namespace {

TEST(Sync, CaseTable) { test::runCaseTable("sync.json", 40); }

TEST(Sync, BackoffDoublesUpToThirtySeconds) {
  // Up to two failures mean no wait. From the third failure the wait starts at 6'000 ms and
  // doubles each time, capped at 30'000, where the sixth failure would otherwise give 48'000.
  const std::pair<std::int64_t, std::optional<std::int64_t>> table[] = {
      {0, std::nullopt}, {2, std::nullopt}, {3, 6'000}, {4, 12'000}, {5, 24'000}, {6, 30'000}, {60, 30'000}};
  for (const auto& [failures, wait] : table) EXPECT_EQ(backoffMs(failures), wait) << failures;
}

TEST(Sync, ThreeServerFailuresMakeThePushStuckOnce) {
  const HubFailure http500{FailureKind::Api, 500, "INTERNAL", "boom"};
  std::int64_t failures = 0;
  std::optional<PushSkip> last;
  std::vector<PushFailureStep> steps;
  // Each step feeds its failure count and skipped reason into the next call, as the push loop
  // does.
  for (int i = 0; i < 5; ++i) {
    steps.push_back(pushFailure(http500, failures, last));
    failures = steps.back().failures;
    last = steps.back().skipped;
  }
  // The first 500 warns and the second is silent. The third reaches the backoff threshold, blocks
  // with ServerError and logs Stuck once. Later failures only lengthen the wait.
  EXPECT_EQ(steps[0].skipped, PushSkip::Error);
  EXPECT_EQ(steps[0].log, PushFailureStep::Log::Warn);
  EXPECT_EQ(steps[1].log, PushFailureStep::Log::None);
  EXPECT_EQ(steps[2].skipped, PushSkip::ServerError);
  EXPECT_EQ(steps[2].waitMs, 6'000);
  EXPECT_EQ(steps[2].block, BlockReason::ServerError);
  EXPECT_EQ(steps[2].log, PushFailureStep::Log::Stuck);
  EXPECT_EQ(steps[3].waitMs, 12'000);
  EXPECT_FALSE(steps[3].block.has_value());
  EXPECT_EQ(steps[3].log, PushFailureStep::Log::None);
  EXPECT_EQ(steps[4].waitMs, 24'000);
}

TEST(Sync, UnauthorizedNeverCountsAsServerFailure) {
  // A 401 leaves the failure count at 2, sets no wait and blocks as Unauthorized.
  const auto step = pushFailure({FailureKind::Api, 401, "UNAUTHENTICATED", ""}, 2, std::nullopt);
  EXPECT_EQ(step.skipped, PushSkip::Unauthorized);
  EXPECT_EQ(step.failures, 2);
  EXPECT_EQ(step.block, BlockReason::Unauthorized);
  EXPECT_FALSE(step.waitMs.has_value());
}

// A line-added event whose line id is derived from the event id, so archive entries can be told
// apart by id.
Json event(const std::string& id) {
  return {{"id", id}, {"type", "order.line_added"}, {"payload", {{"line_id", "l-" + id}, {"name", "Osh"}}}};
}

TEST(Sync, ArchiveDropsOldestAcknowledgedNeverUnacknowledged) {
  std::vector<ArchivedRejection> archive;
  // Fills the archive to ARCHIVE_MAX. Odd-numbered entries are acknowledged and even-numbered ones
  // are not.
  for (std::size_t i = 0; i < ARCHIVE_MAX; ++i) {
    archive.push_back({event("old" + std::to_string(i)), "BUSINESS_RULE", "", "t", i % 2 == 1, false});
  }
  const std::vector<RejectedEvent> rejections = {{"n1", "DAY_CLOSED", "kun yopilgan", std::nullopt},
                                                 {"n2", "FORBIDDEN", "ruxsat yo'q", "order.void_line_post"}};
  const std::vector<Json> events = {event("n1"), event("n2")};
  // Two new rejections need two places. The two oldest acknowledged entries, old1 and old3, leave,
  // while the unacknowledged old0 and old2 keep their order. New entries go at the end.
  const auto recorded = recordRejections(archive, rejections, events, "2026-01-01T00:00:00.000Z");
  ASSERT_EQ(recorded.archive.size(), ARCHIVE_MAX);
  // old0 is unacknowledged and stays; old1 and old3 (the oldest acknowledged) go.
  EXPECT_EQ(recorded.archive[0].event["id"], "old0");
  EXPECT_EQ(recorded.archive[1].event["id"], "old2");
  EXPECT_EQ(recorded.archive[2].event["id"], "old4");
  EXPECT_EQ(recorded.archive.back().event["id"], "n2");
  // n1 comes in held and n2 does not.
  EXPECT_TRUE(recorded.archive[ARCHIVE_MAX - 2].held);
  EXPECT_FALSE(recorded.archive.back().held);
  ASSERT_EQ(recorded.items.size(), 2U);
  // items follow the rejections in order and carry the permission when one is given.
  EXPECT_EQ(recorded.items[1].permission, "order.void_line_post");
}

TEST(Sync, ArchiveOfOnlyUnacknowledgedEntriesGrowsRatherThanLoseOne) {
  std::vector<ArchivedRejection> archive(ARCHIVE_MAX, {event("x"), "BUSINESS_RULE", "", "t", false, false});
  for (std::size_t i = 0; i < archive.size(); ++i) archive[i].event["id"] = "u" + std::to_string(i);
  const std::vector<RejectedEvent> rejections = {{"n1", "BUSINESS_RULE", "", std::nullopt}};
  const std::vector<Json> events = {event("n1")};
  // With nothing acknowledged to drop, the archive exceeds ARCHIVE_MAX by one rather than losing
  // an entry.
  EXPECT_EQ(recordRejections(archive, rejections, events, "t").archive.size(), ARCHIVE_MAX + 1);
}

TEST(Sync, JournalRebuiltFromNewestUnacknowledgedArchiveEntries) {
  Json archive = Json::array();
  for (int i = 0; i < 60; ++i) {
    archive.push_back({{"event", event("e" + std::to_string(i))}, {"code", "BUSINESS_RULE"}, {"acked", i < 5}});
  }
  // An entry whose event has no id is dropped on load, leaving 60.
  archive.push_back({{"event", {{"type", "no id"}}}, {"code", "X"}});
  const auto loaded = loadRejections(std::nullopt, archive.dump());
  EXPECT_EQ(loaded.archive.size(), 60U);
  ASSERT_EQ(loaded.journal.size(), MAX_REJECTED);
  // Entries e0 to e4 are acknowledged. The journal is the newest MAX_REJECTED of the 55 others, so
  // these ids, e10 through e59, hold when MAX_REJECTED is 50.
  EXPECT_EQ(loaded.journal.front().event["id"], "e10");
  EXPECT_EQ(loaded.journal.back().event["id"], "e59");
}

TEST(Sync, DescribeCauseCutsOwnPartAndWholeChain) {
  const std::string longMessage(300, 'x');
  const std::vector<CauseLevel> chain = {{"OfflineError", "server bilan aloqa yoʻq", false},
                                         {"TypeError", longMessage, false},
                                         {"Error", longMessage, false}};
  // Each level is written as "name: message", and levels are joined by " ← ". Each level's own
  // text is cut, then the whole is cut to CAUSE_MAX code points.
  const std::string text = describeCause(chain);
  EXPECT_EQ(utf8::length(text), CAUSE_MAX);
  EXPECT_EQ(text.rfind("OfflineError: server bilan aloqa yoʻq ← TypeError: xxx", 0), 0U);
}

TEST(Sync, FailureLineJoinsPresentParts) {
  SyncFailure f;
  f.kind = SyncFailureKind::Http;
  f.status = 500;
  f.code = "INTERNAL";
  f.detail = "boom";
  // Present parts are joined by " · ", with HTTP and the status first.
  EXPECT_EQ(failureLine(f), "HTTP 500 · INTERNAL · boom");
  // A failure of kind Other, without status or code, shows the step name and then the cause text.
  EXPECT_EQ(failureLine(syncFailureOf({FailureKind::Other, 0, "", ""}, "Error: disk", "saveMenu")),
            "saveMenu · Error: disk");
}

}  // namespace
}  // namespace kavrol
