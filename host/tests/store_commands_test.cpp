// The store commands called through the command table, as the page calls
// them, against a real encrypted database file.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app_control.hpp"
#include "commands.hpp"
#include "kavrol/boundary/api.hpp"
#include "queue_counter.hpp"
#include "runtime.hpp"
#include "store.hpp"
#include "test_support.hpp"

namespace kavrol::host {
namespace {

using test::TempDir;

const char* RAW_KEY = "8f2c47a1d03b5e69c4a7f1e2b3d4c5a6978877665544332211ffeeddccbbaa99";

class StoreCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder is passed both as the home of the database file and as the store's
    // third argument; queueCountFile expects the store's queue counter file to appear in this same
    // folder.
    store = Store::open(dir.path / "kavrol_pos.db", DbKey(DbKey::Form::Raw, RAW_KEY), dir.path);
    // HostContext gets only a raw pointer, so the Store stays owned by the fixture's unique_ptr,
    // and every command called through host reaches this one connection.
    host.store = store.get();
  }

  // Runs a command synchronously through the command table. A failure is recorded as non-fatal,
  // tagged with the command name and its error, and the value is returned anyway so the test can
  // go on checking. Null arguments stand for a command called with none.
  Json ok(std::string_view name, const Json& args = nullptr) {
    const CallOutcome outcome = callCommand(host, name, args);
    EXPECT_TRUE(outcome.ok) << name << ": " << outcome.error;
    return outcome.value;
  }

  // The mirror of ok: a command that unexpectedly succeeds is reported with its dumped value, and
  // the error text is returned for substring or exact comparison.
  std::string error(std::string_view name, const Json& args = nullptr) {
    const CallOutcome outcome = callCommand(host, name, args);
    EXPECT_FALSE(outcome.ok) << name << " succeeded: " << outcome.value.dump();
    return outcome.error;
  }

  // The counter file holds the queue size as plain decimal text, so tests compare it with strings
  // such as "2".
  std::string queueCountFile() { return test::readFile(dir.path / QUEUE_COUNT_FILE); }

  // Declared first, so it is destroyed last, after host and store, and the folder outlives the
  // open database file.
  TempDir dir;
  std::unique_ptr<Store> store;
  HostContext host;
};

// Builds a queue event whose line_id and idempotency_key derive from the id, for example
// event("e1") carries line_id "l-e1" and key "k-e1". The update call merges extra at the top
// level, adding or overwriting keys such as employee_id.
Json event(const std::string& id, const Json& extra = Json::object()) {
  Json e = {{"id", id},
            {"type", "order.line_added"},
            {"aggregate_type", "order"},
            {"aggregate_id", "o-1"},
            {"occurred_at", "2024-05-01T10:00:00.000Z"},
            {"payload", {{"line_id", "l-" + id}, {"qty", 2}}},
            {"idempotency_key", "k-" + id}};
  e.update(extra);
  return e;
}

// Categories are listed against their sortOrder and items against id order. It also carries fields
// the store drops (parentId, stopReason, channelPrices), so a round trip shows both the reordering
// and the dropping.
Json sampleMenu() {
  return {
      {"categories",
       {{{"id", "c-drinks"}, {"name", {{"uz", "Ichimliklar"}}}, {"sortOrder", 2}, {"parentId", nullptr}},
        {{"id", "c-hot"}, {"name", {{"uz", "Issiq"}, {"ru", "Горячее"}}}, {"sortOrder", 1}}}},
      {"items",
       {{{"id", "i-plov"},
         {"categoryId", "c-hot"},
         {"name", {{"uz", "Osh"}}},
         {"price", 4500000},
         {"taxRateBp", 1200},
         {"stationId", "st-kitchen"},
         {"courseNo", 2},
         {"stopped", true},
         {"stopReason", "tugadi"},
         {"modifierGroupIds", {"g-size"}}},
        {{"id", "i-choy"}, {"categoryId", "c-drinks"}, {"name", {{"uz", "Choy"}}}, {"price", 500000}}}},
      {"modifierGroups",
       {{{"id", "g-size"},
         {"name", {{"uz", "Hajm"}}},
         {"required", true},
         {"maxSelect", 1},
         {"modifiers", Json::array()}}}},
      {"channelPrices", Json::object()},
  };
}

TEST_F(StoreCommands, OpenAnswersNullEveryTime) {
  // Opening an already open store answers null each time and leaves the queue untouched.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ok("db_open"), nullptr);
  EXPECT_EQ(ok("db_queue_size"), 0);
}

TEST_F(StoreCommands, EmptyDatabaseGivesEmptyMenuAndFloor) {
  // Even an empty store answers the full menu shape with empty arrays; no channelPrices key is
  // expected.
  EXPECT_EQ(ok("db_load_menu"),
            (Json{{"categories", Json::array()}, {"items", Json::array()}, {"modifierGroups", Json::array()}}));
  EXPECT_EQ(ok("db_load_floor"), (Json{{"areas", Json::array()}, {"tables", Json::array()}}));
}

TEST_F(StoreCommands, MenuRoundTrip) {
  EXPECT_EQ(ok("db_save_menu", {{"menu", sampleMenu()}}), nullptr);
  const Json menu = ok("db_load_menu");

  // Categories by sortOrder, items by id; fields the store does not keep are gone.
  ASSERT_EQ(menu["categories"].size(), 2u);
  // c-hot has sortOrder 1, so it comes first even though it was listed second.
  EXPECT_EQ(menu["categories"][0],
            (Json{{"id", "c-hot"}, {"name", {{"uz", "Issiq"}, {"ru", "Горячее"}}}, {"sortOrder", 1}}));
  EXPECT_EQ(menu["categories"][1]["id"], "c-drinks");
  // parentId was sent as null and is not kept.
  EXPECT_FALSE(menu["categories"][1].contains("parentId"));

  ASSERT_EQ(menu["items"].size(), 2u);
  // i-choy sorts before i-plov by id. It was saved without stopped and comes back with stopped
  // false.
  EXPECT_EQ(menu["items"][0], (Json{{"id", "i-choy"},
                                    {"categoryId", "c-drinks"},
                                    {"name", {{"uz", "Choy"}}},
                                    {"price", 500000},
                                    {"stopped", false}}));
  // stopReason was sent alongside stopped true and is dropped; every other field of i-plov
  // survives.
  EXPECT_EQ(menu["items"][1], (Json{{"id", "i-plov"},
                                    {"categoryId", "c-hot"},
                                    {"name", {{"uz", "Osh"}}},
                                    {"price", 4500000},
                                    {"taxRateBp", 1200},
                                    {"stationId", "st-kitchen"},
                                    {"courseNo", 2},
                                    {"stopped", true},
                                    {"modifierGroupIds", {"g-size"}}}));
  EXPECT_EQ(menu["modifierGroups"], sampleMenu()["modifierGroups"]);  // kept whole
  EXPECT_FALSE(menu.contains("channelPrices"));
}

// The save replaces the stored menu rather than merging into it. It is accepted even though
// i-choy's category c-drinks is no longer in the menu, so the store does not check that reference.
TEST_F(StoreCommands, MenuIsReplacedWhole) {
  ok("db_save_menu", {{"menu", sampleMenu()}});
  Json smaller = sampleMenu();
  // Erasing index 0 removes i-plov and leaves only i-choy.
  smaller["items"].erase(0);
  smaller["categories"] = Json::array();
  smaller["modifierGroups"] = Json::array();
  ok("db_save_menu", {{"menu", smaller}});
  const Json menu = ok("db_load_menu");
  EXPECT_EQ(menu["categories"].size(), 0u);
  ASSERT_EQ(menu["items"].size(), 1u);
  EXPECT_EQ(menu["items"][0]["id"], "i-choy");
}

TEST_F(StoreCommands, FailedMenuSaveLeavesTheOldMenu) {
  ok("db_save_menu", {{"menu", sampleMenu()}});
  const Json before = ok("db_load_menu");
  Json duplicate = sampleMenu();
  // Renaming item 1 gives two items with id i-plov, so inserting the second one hits the unique
  // constraint on menu_items.id.
  duplicate["items"][1]["id"] = "i-plov";
  // The database's constraint message is passed through to the page unchanged.
  EXPECT_EQ(error("db_save_menu", {{"menu", duplicate}}), "UNIQUE constraint failed: menu_items.id");
  // The load is identical to before, so the delete and the partial inserts of the failed save were
  // rolled back together.
  EXPECT_EQ(ok("db_load_menu"), before);
}

TEST_F(StoreCommands, FailedFloorSaveLeavesTheOldFloor) {
  const Json areas = {{{"id", "a-1"}, {"name", {{"uz", "Zal"}}}, {"sortOrder", 1}}};
  const Json tables = {{{"id", "t-1"}, {"label", "1"}, {"areaId", "a-1"}, {"joinable", true}}};
  ok("db_save_floor", {{"areas", areas}, {"tables", tables}});
  Json twice = tables;
  // t-1 now appears twice in the list.
  twice.push_back(tables[0]);
  EXPECT_EQ(error("db_save_floor", {{"areas", areas}, {"tables", twice}}), "UNIQUE constraint failed: tables.id");
  // Still one table: the first floor is intact after the refused save.
  EXPECT_EQ(ok("db_load_floor")["tables"].size(), 1u);
}

// Areas come back ordered by sortOrder, while tables keep the order they were saved in (t-2 before
// t-1), not id order.
TEST_F(StoreCommands, FloorRoundTrip) {
  const Json schedule = {{"mon", {{"10:00", "23:00"}}}};
  const Json areas = {{{"id", "a-terrace"},
                       {"name", {{"uz", "Terrasa"}}},
                       {"sortOrder", 2},
                       {"schedule", schedule},
                       {"serviceChargeBp", 1000}},
                      {{"id", "a-hall"}, {"name", {{"uz", "Zal"}}}, {"sortOrder", 1}}};
  const Json tables = {{{"id", "t-2"},
                        {"label", "2"},
                        {"areaId", "a-hall"},
                        {"joinable", false},
                        {"joinGroup", nullptr},
                        {"dirtySince", nullptr}},
                       {{"id", "t-1"},
                        {"label", "1"},
                        {"areaId", "a-hall"},
                        {"seats", 4},
                        {"joinable", true},
                        {"joinGroup", "g1"},
                        {"dirtySince", "2024-05-01T10:00:00.000Z"},
                        {"posX", 10},
                        {"posY", 20},
                        {"width", 80},
                        {"height", 60}}};
  ok("db_save_floor", {{"areas", areas}, {"tables", tables}});
  const Json floor = ok("db_load_floor");
  // schedule is kept, while serviceChargeBp is not.
  EXPECT_EQ(floor["areas"],
            (Json{{{"id", "a-hall"}, {"name", {{"uz", "Zal"}}}, {"sortOrder", 1}},
                  {{"id", "a-terrace"}, {"name", {{"uz", "Terrasa"}}}, {"sortOrder", 2}, {"schedule", schedule}}}));
  // Stored order; null optionals come back absent.
  EXPECT_EQ(floor["tables"][0], (Json{{"id", "t-2"}, {"label", "2"}, {"areaId", "a-hall"}, {"joinable", false}}));
  // A table with every optional field set comes back exactly as it was saved.
  EXPECT_EQ(floor["tables"][1], tables[1]);
}

// The store has no default of its own for `joinable` (a table without it is
// refused, see MalformedArgumentsAreRefused): the default is the core's, set
// where the hub's snapshot leaves the flag out, and the store keeps what the
// core decided.
TEST_F(StoreCommands, JoinableFromTheHubSnapshotSurvivesTheStore) {
  // The snapshot uses the hub's field names (area_id, number, is_joinable). t-1 leaves is_joinable
  // out, so its flag must come from the core.
  const Json sections = {{"service_areas", {{{"id", "a-hall"}, {"name", "Zal"}, {"sort_order", 1}}}},
                         {"tables",
                          {{{"id", "t-1"}, {"area_id", "a-hall"}, {"number", "1"}, {"capacity", 4}},
                           {{"id", "t-vip"}, {"area_id", "a-hall"}, {"number", "VIP1"}, {"is_joinable", false}},
                           {{"id", "t-2"}, {"area_id", "a-hall"}, {"number", "2"}, {"is_joinable", true}}}}};
  // api::call takes a function name and a JSON array of arguments as a string, and answers a JSON
  // string that has an "ok" member on success.
  const Json answer = Json::parse(kavrol::api::call("floorFromSnapshot", Json::array({sections}).dump()));
  ASSERT_TRUE(answer.contains("ok")) << answer.dump();
  // The core's answer is passed straight in as the arguments of db_save_floor.
  ok("db_save_floor", answer["ok"]);
  const Json tables = ok("db_load_floor")["tables"];
  ASSERT_EQ(tables.size(), 3u);
  // t-1 comes back true although the snapshot never set it.
  const std::pair<const char*, bool> expected[] = {{"t-1", true}, {"t-vip", false}, {"t-2", true}};
  for (std::size_t i = 0; i < tables.size(); ++i) {
    EXPECT_EQ(tables[i]["id"], expected[i].first);
    EXPECT_EQ(tables[i]["joinable"], expected[i].second) << expected[i].first;
  }
}

TEST_F(StoreCommands, EnqueueKeepsTheFirstCopyOfAnId) {
  ok("db_enqueue_events",
     {{"events", {event("e1"), event("e2", {{"employee_id", "emp-7"}, {"device_clock_offset", -1500}})}}});
  // After the first call the counter file already holds 2.
  EXPECT_EQ(queueCountFile(), "2");
  Json again = event("e1");
  again["type"] = "order.changed";
  ok("db_enqueue_events", {{"events", {again, event("e3", {{"employee_id", nullptr}})}}});
  // The total is 3, not 4: the second e1 was dropped.
  EXPECT_EQ(ok("db_queue_size"), 3);
  EXPECT_EQ(queueCountFile(), "3");

  const Json queue = ok("db_peek_queue", {{"limit", 100}});
  ASSERT_EQ(queue.size(), 3u);
  // The stored columns in their order: seq first, attempts last.
  Json first = {{"seq", 1}};
  // The queued e1 still has type order.line_added, so the first copy won and the later
  // order.changed copy was ignored. Sequence numbers start at 1 and attempts start at 0.
  first.update(event("e1"));
  first["attempts"] = 0;
  EXPECT_EQ(queue[0], first);
  EXPECT_EQ(queue[1]["employee_id"], "emp-7");
  EXPECT_EQ(queue[1]["device_clock_offset"], -1500);
  // seq grows with each enqueue.
  EXPECT_GT(queue[2]["seq"], queue[1]["seq"]);
  // employee_id sent as null, and device_clock_offset never sent, both come back absent.
  EXPECT_FALSE(queue[2].contains("employee_id"));
  EXPECT_FALSE(queue[2].contains("device_clock_offset"));
}

TEST_F(StoreCommands, PeekLimits) {
  // Ids are enqueued as b, a, c so that queue order can be told apart from id order.
  ok("db_enqueue_events", {{"events", {event("b"), event("a"), event("c")}}});
  // A limit of 0 gives an empty array rather than an error.
  EXPECT_EQ(ok("db_peek_queue", {{"limit", 0}}), Json::array());
  const Json two = ok("db_peek_queue", {{"limit", 2}});
  ASSERT_EQ(two.size(), 2u);
  // Peek follows enqueue order: b, then a.
  EXPECT_EQ(two[0]["id"], "b");
  EXPECT_EQ(two[1]["id"], "a");
  // A limit above the queue size simply returns everything.
  EXPECT_EQ(ok("db_peek_queue", {{"limit", 1000}}).size(), 3u);
}

TEST_F(StoreCommands, AckRemovesKnownIdsAndRefreshesTheCounter) {
  ok("db_enqueue_events", {{"events", {event("e1"), event("e2")}}});
  // An unknown id is skipped without error while e1 is still removed.
  EXPECT_EQ(ok("db_ack_queue", {{"ids", {"e1", "unknown"}}}), nullptr);
  EXPECT_EQ(ok("db_queue_size"), 1);
  EXPECT_EQ(queueCountFile(), "1");
  // An empty id list changes nothing, and e2 is still at the front.
  ok("db_ack_queue", {{"ids", Json::array()}});
  EXPECT_EQ(ok("db_peek_queue", {{"limit", 5}})[0]["id"], "e2");
}

TEST_F(StoreCommands, ClearIsRefusedWhileEventsWait) {
  ok("db_save_menu", {{"menu", sampleMenu()}});
  // One value is set for each meta key, so the test can see which keys db_clear keeps and which it
  // removes.
  for (const char* key : {"device", "order_seq", "app_control_log", "app_control_pending", "rejected_archive",
                          "clock_offset", "staff", "session", "sync_cursor"}) {
    ok("db_set_meta", {{"key", key}, {"value", std::string("v-") + key}});
  }
  ok("db_enqueue_events", {{"events", {event("e1")}}});

  // The refusal message carries the number of waiting events (1 here).
  EXPECT_EQ(error("db_clear"), "navbatda 1 ta yuborilmagan event bor — tozalanmaydi");
  // Meta and menu are untouched by the refused clear.
  EXPECT_EQ(ok("db_get_meta", {{"key", "staff"}}), "v-staff");
  EXPECT_EQ(ok("db_load_menu")["items"].size(), 2u);

  ok("db_ack_queue", {{"ids", {"e1"}}});
  // With the queue empty the clear goes through.
  EXPECT_EQ(ok("db_clear"), nullptr);
  for (const char* kept :
       {"device", "order_seq", "app_control_log", "app_control_pending", "rejected_archive", "clock_offset"}) {
    EXPECT_EQ(ok("db_get_meta", {{"key", kept}}), std::string("v-") + kept);
  }
  // staff, session and sync_cursor are removed.
  for (const char* gone : {"staff", "session", "sync_cursor"}) EXPECT_EQ(ok("db_get_meta", {{"key", gone}}), nullptr);
  EXPECT_EQ(ok("db_load_menu")["items"].size(), 0u);
  // The counter file follows the now empty queue.
  EXPECT_EQ(queueCountFile(), "0");
}

TEST_F(StoreCommands, Meta) {
  EXPECT_EQ(ok("db_get_meta", {{"key", "device"}}), nullptr);
  // Setting a value of null deletes the key, and deleting a key that is missing still answers
  // null.
  EXPECT_EQ(ok("db_set_meta", {{"key", "device"}, {"value", nullptr}}), nullptr);  // deleting a missing key
  ok("db_set_meta", {{"key", "device"}, {"value", R"({"id":"d-1"})"}});
  ok("db_set_meta", {{"key", "device"}, {"value", R"({"id":"d-2"})"}});
  // A later set overwrites an earlier one.
  EXPECT_EQ(ok("db_get_meta", {{"key", "device"}}), R"({"id":"d-2"})");
  ok("db_set_meta", {{"key", "device"}, {"value", nullptr}});
  EXPECT_EQ(ok("db_get_meta", {{"key", "device"}}), nullptr);
  // A key that looks like SQL is only a key.
  ok("db_set_meta", {{"key", "x'); DROP TABLE meta; --"}, {"value", "1"}});
  // Reading the key back also shows the meta table is still there.
  EXPECT_EQ(ok("db_get_meta", {{"key", "x'); DROP TABLE meta; --"}}), "1");
}

// Malformed or missing arguments are refused before the command runs, with a
// message that names the field; nothing changes.
TEST_F(StoreCommands, MalformedArgumentsAreRefused) {
  struct Case {
    const char* command;
    Json args;
    const char* message;
  };
  Json noPrice = sampleMenu();
  // Item 1 is i-choy, and it loses its price.
  noPrice["items"][1].erase("price");
  Json floatPrice = sampleMenu();
  // 12.5 is a JSON number but not an integer, so it is refused.
  floatPrice["items"][0]["price"] = 12.5;
  Json groupWithoutId = sampleMenu();
  groupWithoutId["modifierGroups"][0].erase("id");
  Json eventWithoutPayload = event("e9");
  eventWithoutPayload.erase("payload");
  const Case cases[] = {
      {"db_get_meta", Json::object(), "invalid args for command `db_get_meta`: key: missing required field"},
      {"db_get_meta", {{"key", 5}}, "invalid args for command `db_get_meta`: key: expected a string, got number"},
      {"db_set_meta", {{"key", "device"}}, "invalid args for command `db_set_meta`: value: missing required field"},
      {"db_set_meta", {{"key", "device"}, {"value", 1}}, "value: expected a string, got number"},
      {"db_save_menu", {{"menu", noPrice}}, "menu.items[1].price: missing required field"},
      {"db_save_menu", {{"menu", floatPrice}}, "menu.items[0].price: expected an integer, got number"},
      {"db_save_menu", {{"menu", groupWithoutId}}, "menu.modifierGroups[0].id: missing required field"},
      {"db_save_menu", {{"menu", {{"items", Json::array()}}}}, "menu.categories: missing required field"},
      {"db_save_floor",
       {{"areas", Json::array()}, {"tables", {{{"id", "t"}, {"label", "1"}, {"areaId", "a"}}}}},
       "tables[0].joinable: missing required field"},
      {"db_save_floor",
       {{"areas", Json::array()}, {"tables", {{{"id", "t"}, {"label", "1"}, {"areaId", "a"}, {"joinable", 1}}}}},
       "tables[0].joinable: expected a boolean, got number"},
      {"db_enqueue_events", {{"events", {eventWithoutPayload}}}, "events[0].payload: missing required field"},
      {"db_enqueue_events",
       {{"events", {event("e9", {{"device_clock_offset", "5"}})}}},
       "events[0].device_clock_offset: expected an integer, got string"},
      {"db_enqueue_events", {{"events", Json::array({1})}}, "events[0]: expected an object, got number"},
      {"db_enqueue_events", {{"events", {{"id", "e9"}}}}, "events: expected an array, got object"},
      {"db_peek_queue", {{"limit", -1}}, "limit: expected a non-negative integer, got -1"},
      {"db_peek_queue", Json::object(), "limit: missing required field"},
      {"db_ack_queue", {{"ids", {"e1", 2}}}, "ids[1]: expected a string, got number"},
      {"db_queue_size", Json::array(), "invalid args for command `db_queue_size`: expected an object, got array"},
      {"db_frobnicate", Json::object(), "unknown command `db_frobnicate`"},
  };
  for (const Case& c : cases) {
    const std::string message = error(c.command, c.args);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.command << " " << c.args.dump() << " -> " << message;
  }
  // After every refusal the queue and the menu are still empty.
  EXPECT_EQ(ok("db_queue_size"), 0);
  EXPECT_EQ(ok("db_load_menu")["items"].size(), 0u);
}

// Commands from several worker threads take turns on the one connection.
TEST_F(StoreCommands, ConcurrentCommandsTakeTurns) {
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([this, w] {
      for (int batch = 0; batch < 10; ++batch) {
        Json events = Json::array();
        for (int i = 0; i < 5; ++i)
          events.push_back(event("w" + std::to_string(w) + "-" + std::to_string(batch * 5 + i)));
        const CallOutcome written = callCommand(host, "db_enqueue_events", {{"events", events}});
        EXPECT_TRUE(written.ok) << written.error;
        EXPECT_TRUE(callCommand(host, "db_peek_queue", {{"limit", 3}}).ok);
      }
    });
  }
  for (auto& t : workers) t.join();
  // A count of exactly 200 means no batch was lost or applied twice.
  EXPECT_EQ(ok("db_queue_size"), 200);
  EXPECT_EQ(queueCountFile(), "200");
}

// The window's side of leaving: records what a fresh start of the program
// would find in the database file at the moment this one is told to go.
class LeavingApp final : public AppControl {
 public:
  // key_ is only a pointer, so the string must outlive the object; the test passes the static
  // RAW_KEY.
  LeavingApp(std::filesystem::path database, const char* key) : database_(std::move(database)), key_(key) {}
  std::vector<std::string> left;
  // Stays -1 until leave runs.
  std::int64_t queuedAtLeaving = -1;

  void minimizeWindow() override {}
  void zoomView(std::int64_t) override {}
  void restart() override { leave("restart"); }
  void exit() override { leave("exit"); }

 private:
  void leave(const std::string& how) {
    left.push_back(how);
    TempDir freshFolder;
    // A second connection to the same file counts only what has reached the file. The temporary
    // Store is destroyed at the end of this statement, before freshFolder. A fresh folder keeps
    // this connection from sharing the fixture's folder.
    queuedAtLeaving = Store::open(database_, DbKey(DbKey::Form::Raw, key_), freshFolder.path)->queueSize();
  }
  std::filesystem::path database_;
  const char* key_;
};

// Restart and exit let every job the page handed over run first: the events of
// the calls just before them are in the file when the program is told to go.
TEST_F(StoreCommands, LeavingRunsEveryAcceptedJobFirst) {
  for (const char* command : {"app_restart", "app_exit"}) {
    SCOPED_TRACE(command);
    const std::string prefix = std::string(command) + "-";
    LeavingApp app(dir.path / "kavrol_pos.db", RAW_KEY);
    std::mutex mutex;
    std::vector<CallOutcome> answers;
    // This is 0 for app_restart and 300 for app_exit, since the first round's events stay in the
    // file.
    const std::int64_t before = store->queueSize();
    {
      // The runtime is scoped to this block, so its destruction at the closing brace comes before
      // the answers are checked.
      Runtime runtime;
      HostContext leaving{.store = store.get(), .app = &app, .runtime = &runtime};
      // Three batches of the page's event window, not awaited, then the command.
      for (int batch = 0; batch < 3; ++batch) {
        Json events = Json::array();
        for (int i = 0; i < 100; ++i) events.push_back(event(prefix + std::to_string(batch * 100 + i)));
        // The callback runs off the test thread, so answers is filled under the mutex.
        const auto now = dispatchCall(leaving, "db_enqueue_events", {{"events", events}}, [&](CallOutcome outcome) {
          std::lock_guard lock(mutex);
          answers.push_back(std::move(outcome));
        });
        // An empty optional means the call was queued on the runtime and will be answered through
        // the callback.
        EXPECT_FALSE(now.has_value()) << "a store command runs on the runtime";
      }
      // The app command must answer at once. The callback fails the test if it is ever called.
      const auto left = dispatchCall(leaving, command, nullptr, [](CallOutcome) { ADD_FAILURE() << "answered later"; });
      ASSERT_TRUE(left.has_value());
      EXPECT_TRUE(left->ok) << left->error;
    }
    ASSERT_EQ(app.left.size(), 1u);
    // The reopened connection saw all 300 events, so every accepted enqueue ran before leave.
    EXPECT_EQ(app.queuedAtLeaving, before + 300);
    // All three deferred answers arrived by the time the runtime was gone.
    ASSERT_EQ(answers.size(), 3u);
    for (const CallOutcome& a : answers) EXPECT_TRUE(a.ok) << a.error;
  }
  // 600 is two rounds of 300, and the command-name prefix keeps the ids of the two rounds
  // distinct.
  EXPECT_EQ(ok("db_queue_size"), 600);
  EXPECT_EQ(queueCountFile(), "600");
}

TEST_F(StoreCommands, LargeIntegersSurvive) {
  Json menu = sampleMenu();
  // This value exceeds 2^53 (9007199254740992), the largest range in which a double holds every
  // integer exactly.
  menu["items"][0]["price"] = 900719925474099300LL;  // beyond a double's exact range
  ok("db_save_menu", {{"menu", menu}});
  // Index 1 is used because i-plov sorts after i-choy on load.
  EXPECT_EQ(ok("db_load_menu")["items"][1]["price"], 900719925474099300LL);
  // The largest unsigned 64-bit value is above the signed 64-bit maximum, so the save is refused.
  menu["items"][0]["price"] = 18446744073709551615ULL;
  EXPECT_NE(error("db_save_menu", {{"menu", menu}}).find("integer out of range"), std::string::npos);
}

}  // namespace
}  // namespace kavrol::host
