// The encrypted local store: one SQLCipher connection shared by every store
// command, which holds it for its whole duration so that commands never
// interleave.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db_key.hpp"
#include "failure.hpp"
#include "sqlite.hpp"
#include "store_rows.hpp"

namespace kavrol::host {

// Meta keys that outlive the end-of-shift clean-up.
inline constexpr std::array<std::string_view, 6> KEPT_META_KEYS = {
    "device", "order_seq", "app_control_log", "app_control_pending", "rejected_archive", "clock_offset"};

// The size of one page of the store (the cipher's default). A store is never
// shorter: the first start writes its header page before anything else.
inline constexpr std::uintmax_t STORE_PAGE_BYTES = 4096;

// Opening found a store that cannot be trusted; what() tells how. `whole`:
// the store itself is damaged. Otherwise it is sound but holds fewer unsent
// events than the last run counted (the engine drops every transaction of the
// -wal from a damaged part on). `atRisk`: unsent events that may be lost,
// nothing when unknown. `queued`: the unsent events a sound store still holds.
class StoreDamaged : public Failure {
 public:
  StoreDamaged(const std::string& detail, bool whole, std::optional<std::int64_t> atRisk, std::int64_t queued = 0)
      : Failure(detail), whole(whole), atRisk(atRisk), queued(queued) {}
  bool whole;
  std::optional<std::int64_t> atRisk;
  std::int64_t queued;
};

inline constexpr std::chrono::seconds STORE_ACQUIRE_TIMEOUT{30};
inline constexpr int STORE_BUSY_TIMEOUT_MS = 5000;

class Store {
 public:
  // Opens `file` (creating it when missing) with the key statement first. An
  // existing file is checked before anything writes to it: its size, the
  // cipher's check of every page, SQLite's integrity check, and the queue
  // against the count the last run left in `localDataFolder`/queue.count;
  // StoreDamaged then, with the files left as they were. The failure of the
  // very first read is passed on unchanged: a wrong key reads as "file is not
  // a database", and so does a damaged first page, which nothing tells apart
  // from it. Then WAL and synchronous FULL, the schema script, the column
  // migration and a write, which a read-only file or a full disk refuses.
  // Throws Failure with the database's message.
  static std::unique_ptr<Store> open(const std::filesystem::path& file, const DbKey& key,
                                     std::filesystem::path localDataFolder);

  void saveMenu(const MenuSnapshot& menu);
  MenuSnapshot loadMenu();
  void saveFloor(const Floor& floor);
  Floor loadFloor();
  void enqueueEvents(const std::vector<PosEvent>& events);
  std::vector<QueuedEvent> peekQueue(std::int64_t limit);
  void ackQueue(const std::vector<std::string>& ids);
  std::int64_t queueSize();
  // Refuses (Failure) while events wait to be sent.
  void clear();
  std::optional<std::string> getMeta(const std::string& key);
  // A null value deletes the key.
  void setMeta(const std::string& key, const std::optional<std::string>& value);

  const std::filesystem::path& localDataFolder() const { return localDataFolder_; }

 private:
  class Lease;
  Store(std::unique_ptr<sql::Connection> connection, std::filesystem::path localDataFolder);
  void refreshQueueCounter(sql::Connection& db);

  std::timed_mutex mutex_;
  std::unique_ptr<sql::Connection> connection_;
  std::filesystem::path localDataFolder_;
};

}  // namespace kavrol::host
