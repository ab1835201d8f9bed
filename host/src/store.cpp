/*
 * Keeps the encrypted local store behind one SQLite connection. open() checks an existing file
 * before anything writes to it, then turns on WAL, runs the schema and the plan-column migration
 * and proves the file writable. Each public command takes a Lease, which serializes commands on
 * the store's timed mutex and rolls back any transaction a failed command left open. Menu and
 * floor commands replace whole tables in one transaction, and JSON-valued fields are stored as
 * compact text and parsed back on load. The queue commands and clear write the queue size to
 * queue.count, which the next open compares with what the queue holds.
 */
#include "store.hpp"

#include "failure.hpp"
#include "queue_counter.hpp"

namespace kavrol::host {

namespace fs = std::filesystem;

namespace {

// Run on every start; every statement leaves an existing database alone.
constexpr std::string_view SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS menu_categories (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS menu_items (
  id TEXT PRIMARY KEY,
  category_id TEXT NOT NULL,
  name TEXT NOT NULL,
  price INTEGER NOT NULL,
  tax_rate_bp INTEGER,
  station_id TEXT,
  course_no INTEGER,
  stopped INTEGER NOT NULL DEFAULT 0,
  modifier_group_ids TEXT
);
CREATE INDEX IF NOT EXISTS menu_items_category ON menu_items(category_id);
CREATE TABLE IF NOT EXISTS modifier_groups (
  id TEXT PRIMARY KEY,
  data TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS areas (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  sort_order INTEGER NOT NULL,
  schedule TEXT
);
CREATE TABLE IF NOT EXISTS tables (
  id TEXT PRIMARY KEY,
  label TEXT NOT NULL,
  area_id TEXT NOT NULL,
  seats INTEGER,
  joinable INTEGER NOT NULL,
  join_group TEXT,
  dirty_since TEXT,
  pos_x INTEGER,
  pos_y INTEGER,
  width INTEGER,
  height INTEGER
);
CREATE TABLE IF NOT EXISTS event_queue (
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  type TEXT NOT NULL,
  aggregate_type TEXT NOT NULL,
  aggregate_id TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  payload TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  employee_id TEXT,
  device_clock_offset INTEGER,
  attempts INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)sql";

// Columns of the hall plan that databases made before it lack.
constexpr std::array<std::string_view, 4> PLAN_COLUMNS = {"pos_x", "pos_y", "width", "height"};

// Shift-bound tables emptied by the end-of-shift clean-up, in this order.
constexpr std::array<std::string_view, 5> SHIFT_TABLES = {"menu_items", "menu_categories", "modifier_groups", "tables",
                                                          "areas"};

// Dumps with no indentation (-1) and without escaping non-ASCII; invalid UTF-8 is replaced instead
// of throwing, so a bad string never fails a save.
std::string jsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A stored JSON text back as its value; a damaged text fails the command.
Json storedJson(const std::string& text, std::string_view column) {
  // Parsing with exceptions off gives a discarded value for bad text, which is turned into a
  // Failure that names the column.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) throw Failure("saqlangan JSON buzilgan: " + std::string(column));
  return value;
}

// count(*) always yields exactly one row, so the single step needs no check.
std::int64_t countQueue(sql::Connection& db) {
  auto count = db.prepare("SELECT count(*) FROM event_queue");
  count.step();
  return count.integer(0);
}

void migratePlanColumns(sql::Connection& db) {
  for (std::string_view column : PLAN_COLUMNS) {
    auto probe = db.prepare("SELECT 1 FROM pragma_table_info('tables') WHERE name = ?");
    probe.bind(1, column);
    // The column names come from the fixed list above, never from outside.
    if (!probe.step()) db.exec("ALTER TABLE tables ADD COLUMN " + std::string(column) + " INTEGER");
  }
}

// The checks of an existing store, before anything writes to it. While they
// run, and after they throw, closing the connection leaves the files as they
// are (no checkpoint), so that the damaged ones can be kept.
void keepFilesOnClose(sql::Connection& db, bool keep) {
  // Sets SQLite's no-checkpoint-on-close flag on the raw handle. checkExistingStore turns it on
  // before its checks and off only after they all pass, so any throw in between leaves it on.
  sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, keep ? 1 : 0, nullptr);
}

// The first read: it proves the key, or fails as a wrong key does.
bool hasQueue(sql::Connection& db) {
  // This read is made before the try in checkExistingStore, so a wrong key's failure reaches the
  // caller unchanged instead of becoming StoreDamaged.
  auto table = db.prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'event_queue'");
  table.step();
  return table.integer(0) != 0;
}

// The first problem a checking pragma reports, or nothing when it has none.
std::optional<std::string> pragmaProblem(sql::Connection& db, const char* pragma, bool okRow) {
  // Only the first row is read. No row means no problem; with okRow, a first row of "ok" also
  // means none. cipher_integrity_check is called with okRow false, so any row it returns counts as
  // a problem. Example: integrity_check answering "ok" gives nothing, while answering with a page
  // error gives "integrity_check: " plus that text.
  auto check = db.prepare(std::string("PRAGMA ") + pragma);
  if (!check.step()) return std::nullopt;
  std::string first = check.text(0);
  if (okRow && first == "ok") return std::nullopt;
  return std::string(pragma) + ": " + first;
}

// The unsent events the last run counted that the store no longer holds:
// nothing when the count is unknown or the store holds them all.
std::optional<std::int64_t> missingEvents(std::optional<std::int64_t> counted, std::int64_t queued) {
  // Example: counted 7 and queued 4 gives 3; counted 4 and queued 7, or no count at all, gives
  // nothing.
  if (!counted || *counted <= queued) return std::nullopt;
  return *counted - queued;
}

// A store that is gone while the last run counted events waiting in it is a
// loss to tell, never a first start.
void checkNothingWasQueued(const fs::path& file, const fs::path& localDataFolder) {
  // Runs only when the store file does not exist. No count, or a count of zero or less, lets a new
  // store be made; a positive count throws a whole-store StoreDamaged with that count at risk.
  const std::optional<std::int64_t> counted = readQueueCount(localDataFolder);
  if (!counted || *counted <= 0) return;
  throw StoreDamaged("baza fayli yo'qolgan: " + file.string() + ", queue.count esa " + std::to_string(*counted), true,
                     counted);
}

// The engine would take a file shorter than a page for a new, empty store (and
// delete its -wal).
void checkStoreFileSize(const fs::path& file, std::optional<std::int64_t> counted) {
  // An error reading the size skips this check and leaves any problem to the open that follows.
  // Example: a 1000-byte file is below 4096 bytes and throws whole-store damage carrying the last
  // count.
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size >= STORE_PAGE_BYTES) return;
  throw StoreDamaged("baza fayli " + std::to_string(size) + " bayt — bitta sahifadan ham qisqa", true, counted);
}

void checkExistingStore(sql::Connection& db, std::optional<std::int64_t> counted) {
  // From here until the last line, closing the connection skips the checkpoint, so any throw
  // leaves the -wal unmerged and the files can be kept as they are.
  keepFilesOnClose(db, true);
  const bool queue = hasQueue(db);
  std::int64_t queued = 0;  // none when the first start ended before its schema
  try {
    // Every page against the cipher's HMAC; then the b-trees as SQLite reads them.
    std::optional<std::string> problem = pragmaProblem(db, "cipher_integrity_check", false);
    if (!problem) problem = pragmaProblem(db, "integrity_check", true);
    if (problem) throw StoreDamaged(*problem, true, counted);
    // The queue is counted only when its table exists; otherwise queued stays 0.
    if (queue) queued = countQueue(db);
  } catch (const sql::Error& e) {
    // Only corrupt and not-a-database errors become whole-store damage; any other database error
    // is rethrown as it is.
    if (e.primaryCode() != SQLITE_CORRUPT && e.primaryCode() != SQLITE_NOTADB) throw;
    throw StoreDamaged(e.what(), true, counted);
  }
  // A sound store holding fewer events than the count throws partial damage: whole is false,
  // atRisk is the difference, and queued is what remains. The no-checkpoint flag is still on, so
  // the files stay as they were.
  if (const auto missing = missingEvents(counted, queued)) {
    throw StoreDamaged("navbatda " + std::to_string(queued) + " ta event, queue.count esa " + std::to_string(*counted),
                       false, missing, queued);
  }
  // Reached only when every check passed; from here on, closing checkpoints normally.
  keepFilesOnClose(db, false);
}

// A read-only file or a full disk refuses the start, not every later command.
void checkStoreWritable(sql::Connection& db, const fs::path& file) {
  try {
    // Writes the header page back unchanged: a real write through the -wal.
    std::int64_t value = 0;
    {
      auto version = db.prepare("PRAGMA user_version");
      version.step();
      value = version.integer(0);
    }
    // Writing back the value just read changes nothing but still forces a write, so a read-only
    // file or a full disk fails here. A Failure from either statement is rethrown with the file
    // path added.
    db.exec("PRAGMA user_version = " + std::to_string(value));
  } catch (const Failure& e) {
    throw Failure("bazaga yozib bo'lmadi (" + file.string() + "): " + e.what());
  }
}

}  // namespace

// Holds the single connection for the duration of one command.
class Store::Lease {
 public:
  // Waits at most STORE_ACQUIRE_TIMEOUT (30 s) for the mutex and then throws instead of blocking;
  // the lock is released when the Lease is destroyed at the end of the command.
  explicit Lease(Store& store) : lock_(store.mutex_, std::defer_lock), store_(store) {
    if (!lock_.try_lock_for(STORE_ACQUIRE_TIMEOUT)) throw Failure("baza ulanishi 30 soniya ichida bo'shamadi");
    // Tested before use: a transaction left open by a failed command is rolled
    // back, so the next command starts clean.
    if (sqlite3_get_autocommit(db().handle()) == 0) db().exec("ROLLBACK");
  }
  sql::Connection& db() { return *store_.connection_; }

 private:
  std::unique_lock<std::timed_mutex> lock_;
  Store& store_;
};

Store::Store(std::unique_ptr<sql::Connection> connection, fs::path localDataFolder)
    : connection_(std::move(connection)), localDataFolder_(std::move(localDataFolder)) {}

// The order matters. Existence is read before the connection is made, because making the
// connection creates a missing file.
std::unique_ptr<Store> Store::open(const fs::path& file, const DbKey& key, fs::path localDataFolder) {
  std::error_code ec;
  const bool existing = fs::exists(file, ec);
  // queue.count is read here only for an existing file; for a missing one, checkNothingWasQueued
  // reads it itself.
  const std::optional<std::int64_t> counted = existing ? readQueueCount(localDataFolder) : std::nullopt;
  if (existing) checkStoreFileSize(file, counted);
  if (!existing) checkNothingWasQueued(file, localDataFolder);
  auto db = std::make_unique<sql::Connection>(file);
  // The key statement must come before any read on the connection.
  db->exec(key.pragma());
  // A lock held by another connection is waited on for up to 5000 ms before the database reports
  // busy.
  sqlite3_busy_timeout(db->handle(), STORE_BUSY_TIMEOUT_MS);
  if (existing) checkExistingStore(*db, counted);
  // WAL mode, synchronous FULL and the schema come only after the checks, so that nothing has
  // written to an existing file while it is checked.
  db->exec("PRAGMA journal_mode = WAL");
  db->exec("PRAGMA synchronous = FULL");
  db->exec(SCHEMA);
  migratePlanColumns(*db);
  checkStoreWritable(*db, file);
  // The constructor is private, so make_unique cannot reach it.
  return std::unique_ptr<Store>(new Store(std::move(db), std::move(localDataFolder)));
}

void Store::refreshQueueCounter(sql::Connection& db) {
  try {
    // Any Failure while writing queue.count is swallowed, so a command that succeeded in the store
    // never fails because of the counter.
    writeQueueCount(localDataFolder_, countQueue(db));
  } catch (const Failure&) {
    // The counter refresh never fails a command.
  }
}

void Store::saveMenu(const MenuSnapshot& menu) {
  Lease lease(*this);
  auto& db = lease.db();
  // If an insert throws, commit is never reached; the next Lease also rolls back any transaction
  // still open, so the deletes do not stand alone.
  sql::Transaction tx(db);
  db.exec("DELETE FROM menu_items");
  db.exec("DELETE FROM menu_categories");
  db.exec("DELETE FROM modifier_groups");
  auto group = db.prepare("INSERT INTO modifier_groups (id, data) VALUES (?, ?)");
  // Modifier group data and category names are stored as JSON text.
  for (const auto& g : menu.modifierGroups) group.bind(1, g.id).bind(2, jsonText(g.data)).run();
  auto category = db.prepare("INSERT INTO menu_categories (id, name, sort_order) VALUES (?, ?, ?)");
  for (const auto& c : menu.categories) category.bind(1, c.id).bind(2, jsonText(c.name)).bind(3, c.sortOrder).run();
  auto item = db.prepare(
      "INSERT INTO menu_items (id, category_id, name, price, tax_rate_bp, station_id, course_no, stopped, "
      "modifier_group_ids) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto& i : menu.items) {
    std::optional<std::string> groupIds;
    // The id list is stored as JSON array text, or NULL when the item has none; loadMenu expects
    // an array of strings back.
    if (i.modifierGroupIds) groupIds = jsonText(Json(*i.modifierGroupIds));
    item.bind(1, i.id)
        .bind(2, i.categoryId)
        .bind(3, jsonText(i.name))
        .bind(4, i.price)
        .bind(5, i.taxRateBp)
        .bind(6, i.stationId)
        .bind(7, i.courseNo)
        .bind(8, std::int64_t{i.stopped ? 1 : 0})
        .bind(9, groupIds)
        .run();
  }
  tx.commit();
}

MenuSnapshot Store::loadMenu() {
  Lease lease(*this);
  auto& db = lease.db();
  MenuSnapshot menu;
  // Categories come back ordered by sort_order, items by id, and modifier groups in table order.
  auto categories = db.prepare("SELECT id, name, sort_order FROM menu_categories ORDER BY sort_order");
  while (categories.step()) {
    menu.categories.push_back({.id = categories.text(0),
                               .name = storedJson(categories.text(1), "menu_categories.name"),
                               .sortOrder = categories.integer(2)});
  }
  auto items = db.prepare(
      "SELECT id, category_id, name, price, tax_rate_bp, station_id, course_no, stopped, modifier_group_ids "
      "FROM menu_items ORDER BY id");
  while (items.step()) {
    MenuItemRow row{.id = items.text(0),
                    .categoryId = items.text(1),
                    .name = storedJson(items.text(2), "menu_items.name"),
                    .price = items.integer(3),
                    .taxRateBp = items.optionalInteger(4),
                    .stationId = items.optionalText(5),
                    .courseNo = items.optionalInteger(6),
                    .stopped = items.integer(7) != 0,
                    .modifierGroupIds = std::nullopt};
    // NULL gives no list; a value that is not an array, or an element that is not a string, fails
    // the whole load instead of being skipped.
    if (auto ids = items.optionalText(8)) {
      const Json parsed = storedJson(*ids, "menu_items.modifier_group_ids");
      if (!parsed.is_array()) throw Failure("saqlangan JSON buzilgan: menu_items.modifier_group_ids");
      std::vector<std::string> groupIds;
      for (const Json& id : parsed) {
        if (!id.is_string()) throw Failure("saqlangan JSON buzilgan: menu_items.modifier_group_ids");
        groupIds.push_back(id.get<std::string>());
      }
      row.modifierGroupIds = std::move(groupIds);
    }
    menu.items.push_back(std::move(row));
  }
  auto groups = db.prepare("SELECT data FROM modifier_groups");
  while (groups.step()) {
    Json data = storedJson(groups.text(0), "modifier_groups.data");
    // The group id comes from the stored JSON's own id field, because the id column is not read
    // here; data without a string id gets an empty id.
    std::string id =
        data.is_object() && data.contains("id") && data["id"].is_string() ? data["id"].get<std::string>() : "";
    menu.modifierGroups.push_back({.id = std::move(id), .data = std::move(data)});
  }
  return menu;
}

void Store::saveFloor(const Floor& floor) {
  Lease lease(*this);
  auto& db = lease.db();
  sql::Transaction tx(db);
  // tables is emptied before areas, the same order that SHIFT_TABLES uses.
  db.exec("DELETE FROM tables");
  db.exec("DELETE FROM areas");
  auto area = db.prepare("INSERT INTO areas (id, name, sort_order, schedule) VALUES (?, ?, ?, ?)");
  for (const auto& a : floor.areas) {
    std::optional<std::string> schedule;
    // A missing schedule is stored as NULL and read back as no schedule.
    if (a.schedule) schedule = jsonText(*a.schedule);
    area.bind(1, a.id).bind(2, jsonText(a.name)).bind(3, a.sortOrder).bind(4, schedule).run();
  }
  auto table = db.prepare(
      "INSERT INTO tables (id, label, area_id, seats, joinable, join_group, dirty_since, pos_x, pos_y, width, height) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const auto& t : floor.tables) {
    table.bind(1, t.id)
        .bind(2, t.label)
        .bind(3, t.areaId)
        .bind(4, t.seats)
        .bind(5, std::int64_t{t.joinable ? 1 : 0})
        .bind(6, t.joinGroup)
        .bind(7, t.dirtySince)
        .bind(8, t.posX)
        .bind(9, t.posY)
        .bind(10, t.width)
        .bind(11, t.height)
        .run();
  }
  tx.commit();
}

Floor Store::loadFloor() {
  Lease lease(*this);
  auto& db = lease.db();
  Floor floor;
  auto areas = db.prepare("SELECT id, name, sort_order, schedule FROM areas ORDER BY sort_order");
  while (areas.step()) {
    std::optional<Json> schedule;
    if (auto text = areas.optionalText(3)) schedule = storedJson(*text, "areas.schedule");
    floor.areas.push_back({.id = areas.text(0),
                           .name = storedJson(areas.text(1), "areas.name"),
                           .sortOrder = areas.integer(2),
                           .schedule = std::move(schedule)});
  }
  auto tables = db.prepare(
      "SELECT id, label, area_id, seats, joinable, join_group, dirty_since, pos_x, pos_y, width, height FROM tables");
  while (tables.step()) {
    floor.tables.push_back({.id = tables.text(0),
                            .label = tables.text(1),
                            .areaId = tables.text(2),
                            .seats = tables.optionalInteger(3),
                            .joinable = tables.integer(4) != 0,
                            .joinGroup = tables.optionalText(5),
                            .dirtySince = tables.optionalText(6),
                            .posX = tables.optionalInteger(7),
                            .posY = tables.optionalInteger(8),
                            .width = tables.optionalInteger(9),
                            .height = tables.optionalInteger(10)});
  }
  return floor;
}

void Store::enqueueEvents(const std::vector<PosEvent>& events) {
  Lease lease(*this);
  auto& db = lease.db();
  {
    // The transaction is closed in its own block, so queue.count is written only after the commit.
    sql::Transaction tx(db);
    // A repeated id is skipped, so re-sending a batch never duplicates.
    auto insert = db.prepare(
        "INSERT OR IGNORE INTO event_queue (id, type, aggregate_type, aggregate_id, occurred_at, payload, "
        "idempotency_key, employee_id, device_clock_offset) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const auto& e : events) {
      insert.bind(1, e.id)
          .bind(2, e.type)
          .bind(3, e.aggregateType)
          .bind(4, e.aggregateId)
          .bind(5, e.occurredAt)
          .bind(6, jsonText(e.payload))
          .bind(7, e.idempotencyKey)
          .bind(8, e.employeeId)
          .bind(9, e.deviceClockOffset)
          .run();
    }
    tx.commit();
  }
  refreshQueueCounter(db);
}

std::vector<QueuedEvent> Store::peekQueue(std::int64_t limit) {
  Lease lease(*this);
  auto rows = lease.db().prepare(
      "SELECT seq, id, type, aggregate_type, aggregate_id, occurred_at, payload, idempotency_key, employee_id, "
      "device_clock_offset, attempts FROM event_queue ORDER BY seq LIMIT ?");
  // SQLite treats a negative limit as no limit.
  rows.bind(1, limit);
  std::vector<QueuedEvent> out;
  while (rows.step()) {
    out.push_back({.seq = rows.integer(0),
                   .event = {.id = rows.text(1),
                             .type = rows.text(2),
                             .aggregateType = rows.text(3),
                             .aggregateId = rows.text(4),
                             .occurredAt = rows.text(5),
                             .payload = storedJson(rows.text(6), "event_queue.payload"),
                             .idempotencyKey = rows.text(7),
                             .employeeId = rows.optionalText(8),
                             .deviceClockOffset = rows.optionalInteger(9)},
                   .attempts = rows.integer(10)});
  }
  return out;
}

void Store::ackQueue(const std::vector<std::string>& ids) {
  Lease lease(*this);
  auto& db = lease.db();
  {
    sql::Transaction tx(db);
    auto remove = db.prepare("DELETE FROM event_queue WHERE id = ?");
    // An id that is not queued deletes nothing and is not an error.
    for (const auto& id : ids) remove.bind(1, id).run();
    tx.commit();
  }
  refreshQueueCounter(db);
}

std::int64_t Store::queueSize() {
  Lease lease(*this);
  return countQueue(lease.db());
}

void Store::clear() {
  Lease lease(*this);
  auto& db = lease.db();
  // The count and the clean-up run under the same Lease, so no other command can enqueue between
  // the check and the deletes.
  const std::int64_t queued = countQueue(db);
  if (queued != 0) throw Failure("navbatda " + std::to_string(queued) + " ta yuborilmagan event bor — tozalanmaydi");
  {
    sql::Transaction tx(db);
    for (std::string_view table : SHIFT_TABLES) db.exec("DELETE FROM " + std::string(table));
    // The six placeholders match the six KEPT_META_KEYS; every other meta key is deleted.
    auto meta = db.prepare("DELETE FROM meta WHERE key NOT IN (?, ?, ?, ?, ?, ?)");
    // Placeholders are 1-based, so key i goes to position i + 1.
    for (std::size_t i = 0; i < KEPT_META_KEYS.size(); ++i) meta.bind(static_cast<int>(i + 1), KEPT_META_KEYS[i]);
    meta.run();
    tx.commit();
  }
  refreshQueueCounter(db);
}

std::optional<std::string> Store::getMeta(const std::string& key) {
  Lease lease(*this);
  auto row = lease.db().prepare("SELECT value FROM meta WHERE key = ?");
  row.bind(1, key);
  // A missing key gives nothing rather than a Failure.
  if (!row.step()) return std::nullopt;
  return row.text(0);
}

void Store::setMeta(const std::string& key, const std::optional<std::string>& value) {
  Lease lease(*this);
  auto& db = lease.db();
  if (!value) {
    // Deleting a key that does not exist is not an error.
    db.prepare("DELETE FROM meta WHERE key = ?").bind(1, key).run();
    return;
  }
  // Inserts the key, or replaces the value of an existing one.
  db.prepare("INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value")
      .bind(1, key)
      .bind(2, *value)
      .run();
}

}  // namespace kavrol::host
