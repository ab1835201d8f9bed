// Events the hub refused for good are never silently lost: each goes into a
// permanent archive on the device (with the whole envelope) before it leaves
// the queue, and into a short journal that feeds the staff banner until
// someone acknowledges it. Archive entries are never deleted by staff.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/json.hpp"
#include "kavrol/sync/push_rules.hpp"

namespace kavrol {

// The journal shown to staff keeps the newest 50.
inline constexpr std::size_t MAX_REJECTED = 50;
// The archive keeps at most 2 000; over that, the oldest acknowledged go,
// never an unacknowledged one.
inline constexpr std::size_t ARCHIVE_MAX = 2'000;
// Codes for which the hub keeps a full copy for a manager's decision.
inline constexpr std::array<std::string_view, 2> HELD_CODES = {"DAY_CLOSED", "ACTOR_SESSION_MISMATCH"};

// One line of the journal.
struct RejectedItem {
  Json event;  // the envelope as it was sent
  std::string code;
  std::string message;
  std::optional<std::string> permission;
};

// One entry of the archive.
struct ArchivedRejection {
  Json event;  // the whole envelope with its payload
  std::string code;
  std::string message;
  std::string at;  // device time of the rejection, ISO 8601
  bool acked = false;
  bool held = false;
};

struct RecordedRejections {
  std::vector<ArchivedRejection> archive;  // to write before the events leave the queue
  std::vector<RejectedItem> items;         // for the journal and the banner
};

// Pairs each rejection with its envelope by id (envelopes are wire events of
// the batch; a rejection without one is ignored). An id already archived is
// replaced in place and is unacknowledged again; new ones are appended with
// `at` and `held` by code; then the 2 000 limit.
RecordedRejections recordRejections(std::span<const ArchivedRejection> archive,
                                    std::span<const RejectedEvent> rejections, std::span<const Json> events,
                                    const std::string& at);

// The journal with the new items appended, the newest 50 kept.
std::vector<RejectedItem> appendJournal(std::span<const RejectedItem> journal, std::span<const RejectedItem> items);

// Everything marked acknowledged; `changed` when any entry was not.
struct AckedArchive {
  std::vector<ArchivedRejection> archive;
  bool changed = false;
};
AckedArchive acknowledgeArchive(std::span<const ArchivedRejection> archive);

// Both lists as stored (text or absent). Entries without a text event id and
// code are dropped; broken text counts as empty. When the journal is empty
// but unacknowledged archive entries exist (an upgrade, or a journal cut at
// 50), the journal is rebuilt from the newest 50 of them.
struct LoadedRejections {
  std::vector<RejectedItem> journal;
  std::vector<ArchivedRejection> archive;
};
LoadedRejections loadRejections(const std::optional<std::string>& journalText,
                                const std::optional<std::string>& archiveText);

// Stored forms.
Json toJson(const RejectedItem& item);
Json toJson(const ArchivedRejection& entry);
std::optional<RejectedItem> rejectedItemFrom(const Json& v);
std::optional<ArchivedRejection> archivedRejectionFrom(const Json& v);

}  // namespace kavrol
