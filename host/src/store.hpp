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
#include "sqlite.hpp"
#include "store_rows.hpp"

namespace kavrol::host {

// Meta keys that outlive the end-of-shift clean-up.
inline constexpr std::array<std::string_view, 6> KEPT_META_KEYS = {
    "device", "order_seq", "app_control_log", "app_control_pending", "rejected_archive", "clock_offset"};

inline constexpr std::chrono::seconds STORE_ACQUIRE_TIMEOUT{30};
inline constexpr int STORE_BUSY_TIMEOUT_MS = 5000;

class Store {
 public:
  // Opens `file` (creating it when missing) with the key statement first, WAL
  // and synchronous FULL, then runs the schema script and the column
  // migration. `localDataFolder` receives queue.count. Throws Failure with the
  // database's message; a wrong key gives "file is not a database".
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
