/*
 * Keeps rejected events in two stores. The archive holds each event with its code, message, time
 * and acked and held flags, and grows past ARCHIVE_MAX only when too few entries are acknowledged
 * to drop. The journal lists rejected items for display and keeps only the newest MAX_REJECTED.
 * Recording a push's rejections updates both, acknowledging marks the whole archive, and loading
 * parses stored JSON text, rebuilding the journal from unacknowledged archive entries when it
 * comes back empty.
 */
#include "kavrol/sync/rejected_archive.hpp"

#include <algorithm>
#include <map>

namespace kavrol {

namespace {

bool held(std::string_view code) { return std::find(HELD_CODES.begin(), HELD_CODES.end(), code) != HELD_CODES.end(); }

std::string eventId(const Json& event) {
  // Not an object, or a missing or non-string id, gives an empty id.
  if (!event.is_object()) return {};
  const auto id = event.find("id");
  return id != event.end() && id->is_string() ? id->get<std::string>() : std::string();
}

std::optional<std::string> textMember(const Json& v, const char* key) {
  const auto found = v.find(key);
  if (found == v.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Drops the oldest acknowledged entries while over the limit.
void limitArchive(std::vector<ArchivedRejection>& archive) {
  // Only acknowledged entries go, oldest first; with a limit of 100, 103 entries and two
  // acknowledged, both are dropped and 101 stay.
  std::size_t over = archive.size() > ARCHIVE_MAX ? archive.size() - ARCHIVE_MAX : 0;
  if (over == 0) return;
  std::vector<ArchivedRejection> kept;
  kept.reserve(archive.size());
  for (auto& entry : archive) {
    if (over > 0 && entry.acked) {
      --over;
      continue;
    }
    kept.push_back(std::move(entry));
  }
  archive = std::move(kept);
}

std::vector<Json> parsedList(const std::optional<std::string>& text) {
  // Missing text, unparseable text or a non-array all give an empty list.
  if (!text) return {};
  const Json parsed = Json::parse(*text, nullptr, false);
  if (!parsed.is_array()) return {};
  return {parsed.begin(), parsed.end()};
}

}  // namespace

RecordedRejections recordRejections(std::span<const ArchivedRejection> archive,
                                    std::span<const RejectedEvent> rejections, std::span<const Json> events,
                                    const std::string& at) {
  std::map<std::string, const Json*> byId;
  // emplace keeps the first event for a repeated id.
  for (const Json& event : events) byId.emplace(eventId(event), &event);

  RecordedRejections out;
  out.archive.assign(archive.begin(), archive.end());
  std::map<std::string, std::size_t> archived;
  // Maps each archived event id to its index; a repeated id maps to its last entry.
  for (std::size_t i = 0; i < out.archive.size(); ++i) archived[eventId(out.archive[i].event)] = i;

  for (const RejectedEvent& r : rejections) {
    const auto envelope = byId.find(r.id);
    if (r.id.empty() || envelope == byId.end()) continue;
    ArchivedRejection entry{*envelope->second, r.code, r.message, at, false, held(r.code)};
    // A rejection of an event already archived replaces that entry in place, keeping its position
    // and clearing acked.
    if (const auto found = archived.find(r.id); found != archived.end()) {
      out.archive[found->second] = std::move(entry);
    } else {
      archived[r.id] = out.archive.size();
      out.archive.push_back(std::move(entry));
    }
    // Every recorded rejection reaches the journal items, repeats included.
    out.items.push_back({*envelope->second, r.code, r.message, r.permission});
  }
  limitArchive(out.archive);
  return out;
}

std::vector<RejectedItem> appendJournal(std::span<const RejectedItem> journal, std::span<const RejectedItem> items) {
  std::vector<RejectedItem> all(journal.begin(), journal.end());
  all.insert(all.end(), items.begin(), items.end());
  // Drops from the front, keeping the newest MAX_REJECTED.
  if (all.size() > MAX_REJECTED) all.erase(all.begin(), all.end() - MAX_REJECTED);
  return all;
}

AckedArchive acknowledgeArchive(std::span<const ArchivedRejection> archive) {
  AckedArchive out{{archive.begin(), archive.end()}, false};
  for (auto& entry : out.archive) {
    // Changed only when some entry was not yet acknowledged.
    out.changed = out.changed || !entry.acked;
    entry.acked = true;
  }
  return out;
}

LoadedRejections loadRejections(const std::optional<std::string>& journalText,
                                const std::optional<std::string>& archiveText) {
  LoadedRejections out;
  for (const Json& v : parsedList(journalText)) {
    if (auto item = rejectedItemFrom(v)) out.journal.push_back(std::move(*item));
  }
  for (const Json& v : parsedList(archiveText)) {
    if (auto entry = archivedRejectionFrom(v)) out.archive.push_back(std::move(*entry));
  }
  // Rebuilt only when the stored journal is empty or unreadable; archive entries carry no
  // permission, so rebuilt items have none.
  if (out.journal.empty()) {
    std::vector<RejectedItem> open;
    for (const auto& entry : out.archive) {
      if (!entry.acked) open.push_back({entry.event, entry.code, entry.message, std::nullopt});
    }
    out.journal = appendJournal({}, open);
  }
  return out;
}

Json toJson(const RejectedItem& item) {
  Json out = {{"event", item.event}, {"code", item.code}, {"message", item.message}};
  if (item.permission) out["permission"] = *item.permission;
  return out;
}

Json toJson(const ArchivedRejection& entry) {
  return {{"event", entry.event}, {"code", entry.code},   {"message", entry.message},
          {"at", entry.at},       {"acked", entry.acked}, {"held", entry.held}};
}

std::optional<RejectedItem> rejectedItemFrom(const Json& v) {
  // An entry needs an event with a string id and a string code; the message defaults to empty.
  if (!v.is_object() || !v.contains("event") || eventId(v["event"]).empty()) return std::nullopt;
  const auto code = textMember(v, "code");
  if (!code) return std::nullopt;
  return RejectedItem{v["event"], *code, textMember(v, "message").value_or(""), textMember(v, "permission")};
}

std::optional<ArchivedRejection> archivedRejectionFrom(const Json& v) {
  if (!v.is_object() || !v.contains("event") || eventId(v["event"]).empty()) return std::nullopt;
  const auto code = textMember(v, "code");
  if (!code) return std::nullopt;
  const auto flag = [&](const char* key) {
    const auto found = v.find(key);
    // A flag is true only for a JSON boolean true.
    return found != v.end() && found->is_boolean() && found->get<bool>();
  };
  return ArchivedRejection{
      v["event"],    *code,       textMember(v, "message").value_or(""), textMember(v, "at").value_or(""),
      flag("acked"), flag("held")};
}

}  // namespace kavrol
