// The start-up paths: the real kavrol-pos --startup-check with its data
// folders in a temporary folder, and the hook itself where the key-lost
// question must be answered Yes.
#include "startup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "commands.hpp"
#include "db_key.hpp"
#include "queue_counter.hpp"
#include "test_support.hpp"
#include "text.hpp"

namespace kavrol::host {
namespace {

using test::LoginSession;
using test::readFile;
using test::runProgram;
using test::runProgramBoundByPermissions;
using test::TempDir;
using test::writeFile;

// The heading the failure dialog uses both for a wrong key and for a damaged store, as the dialog
// cases at the end show.
const char* WRONG_KEY_HEADING = "Baza kaliti noto'g'ri yoki baza fayli buzilgan.";

// A user profile in a temporary folder.
struct Profile {
  // dir is declared first, so it is built before the paths below, which are derived from dir.path
  // in declaration order.
  TempDir dir;
  fs::path home = dir.path / "home";
  fs::path local = dir.path / "data" / "uz.kavrol.pos";
  fs::path roaming = dir.path / "config" / "uz.kavrol.pos";
  fs::path localDb = local / "kavrol_pos.db";
  fs::path roamingDb = roaming / "kavrol_pos.db";

  // Points HOME and both XDG folders into the temporary folder. KAVROL_DB_KEY is set only for a
  // non-empty value, so the default "" means no passphrase variable, while "   " does set it.
  std::map<std::string, std::string> env(const std::string& dbKey = "") const {
    std::map<std::string, std::string> e = {{"HOME", home.string()},
                                            {"XDG_DATA_HOME", (dir.path / "data").string()},
                                            {"XDG_CONFIG_HOME", (dir.path / "config").string()}};
    if (!dbKey.empty()) e["KAVROL_DB_KEY"] = dbKey;
    return e;
  }
  std::string log() const {
    std::error_code ec;
    // The error_code overload keeps a missing or unreachable folder from throwing; the log then
    // reads as "".
    return fs::exists(local / "logs" / "pos.log", ec) ? readFile(local / "logs" / "pos.log") : "";
  }
};

// Raw keys: opening with them skips key derivation, so the tests stay quick.
constexpr const char* PROFILE_KEY = "a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90";
// A second raw key. A database made with it cannot be opened with the profile's key file, which
// sends start-up down the lost-key path.
constexpr const char* LOST_KEY = "0f0e0d0c0b0a09080706050403020100f0e0d0c0b0a090807060504030201000";

DbKey raw(const char* hex) { return DbKey(DbKey::Form::Raw, hex); }

// The profile's db.key, protected for this user on this machine, holding PROFILE_KEY.
void installProfileKey(const Profile& p) {
  Bytes key;
  // Two hex characters per byte: the 64 characters of PROFILE_KEY give 32 bytes.
  for (std::size_t i = 0; i < 64; i += 2)
    key.push_back(static_cast<std::uint8_t>(std::stoi(std::string(PROFILE_KEY + i, 2), nullptr, 16)));
  // Protected for the current user and machine and written as db.key, in the form the program
  // reads back.
  const Bytes blob = userBoundKeyProtector(currentUserIdentity(), systemRandom())->protect(key);
  writeFile(p.local / "db.key", std::string(blob.begin(), blob.end()));
}

// Makes a database with one meta key, the way a running terminal leaves it.
void makeDatabase(const fs::path& file, const DbKey& key, const std::string& device = "d-1") {
  fs::create_directories(file.parent_path());
  // Opening the store creates the file, and setMeta gives it a row, so the file is a real database
  // rather than an empty one.
  auto store = Store::open(file, key, file.parent_path());
  store->setMeta("device", device);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search restarts at at + 1, so overlapping matches are counted too.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(StartupCheck, FreshInstall) {
  Profile p;
  const auto run = runProgram("--startup-check", p.env());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_directory(p.roaming));
  EXPECT_TRUE(fs::is_regular_file(p.local / "db.key"));
  EXPECT_TRUE(fs::is_regular_file(p.localDb));
  // A fresh install writes a counter of zero.
  EXPECT_EQ(readFile(p.local / "queue.count"), "0");
  // No message about the database appears on a fresh install: nothing was moved and no warning was
  // given.
  EXPECT_EQ(p.log().find("baza"), std::string::npos) << p.log();

  // The next start reuses the key and the database.
  const std::string key = readFile(p.local / "db.key");
  // The second start must reuse db.key exactly and not make a new one.
  ASSERT_EQ(runProgram("--startup-check", p.env()).exitCode, 0);
  EXPECT_EQ(readFile(p.local / "db.key"), key);
}

TEST(StartupCheck, FoldersDefaultUnderHome) {
  Profile p;
  // With only HOME set, the folders fall back to .local/share and .config under it.
  const auto run = runProgram("--startup-check", {{"HOME", p.home.string()}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(p.home / ".local/share/uz.kavrol.pos/kavrol_pos.db"));
  EXPECT_TRUE(fs::is_directory(p.home / ".config/uz.kavrol.pos"));
}

TEST(StartupCheck, MovesARoamingDatabaseWithItsWal) {
  Profile p;
  {
    // Copy a live database: its newest content is still in the -wal file.
    TempDir live;
    // The store stays open while both files are copied, so the device value exists only in the
    // -wal. If the move left the -wal behind, that value would be lost.
    auto store = Store::open(live.path / "kavrol_pos.db", raw(PROFILE_KEY), live.path);
    store->setMeta("device", "from-roaming");
    ASSERT_TRUE(fs::exists(live.path / "kavrol_pos.db-wal"));
    fs::create_directories(p.roaming);
    fs::copy_file(live.path / "kavrol_pos.db", p.roamingDb);
    fs::copy_file(live.path / "kavrol_pos.db-wal", fs::path(p.roamingDb.string() + "-wal"));
  }
  installProfileKey(p);
  ASSERT_EQ(runProgram("--startup-check", p.env()).exitCode, 0);
  EXPECT_FALSE(fs::exists(p.roamingDb));
  EXPECT_FALSE(fs::exists(p.roamingDb.string() + "-wal"));
  // Both files leave the roaming folder and the move is logged exactly once.
  EXPECT_EQ(occurrences(p.log(), "[info] baza Roaming'dan Local'ga ko'chirildi"), 1u) << p.log();

  ASSERT_EQ(runProgram("--startup-check", p.env()).exitCode, 0);
  // The second start finds nothing to move, so the total of "baza" lines stays 1.
  EXPECT_EQ(occurrences(p.log(), "baza"), 1u) << p.log();
  auto store = Store::open(p.localDb, raw(PROFILE_KEY), p.local);
  // The value that lived only in the -wal survived the move.
  EXPECT_EQ(store->getMeta("device"), "from-roaming");
}

TEST(StartupCheck, DatabasesInBothFoldersUseTheLocalOne) {
  Profile p;
  makeDatabase(p.roamingDb, raw(PROFILE_KEY), "roaming");
  makeDatabase(p.localDb, raw(PROFILE_KEY), "local");
  installProfileKey(p);
  const std::string roamingBytes = readFile(p.roamingDb);
  // Two starts give two warnings; each start warns again and moves nothing.
  for (int start = 0; start < 2; ++start) ASSERT_EQ(runProgram("--startup-check", p.env()).exitCode, 0);
  EXPECT_EQ(occurrences(p.log(), "[warn] ikki joyda baza bor — Local ishlatiladi, Roaming'dagisi tegilmadi"), 2u);
  // The roaming copy stays byte for byte as it was.
  EXPECT_EQ(readFile(p.roamingDb), roamingBytes);
  auto store = Store::open(p.localDb, raw(PROFILE_KEY), p.local);
  EXPECT_EQ(store->getMeta("device"), "local");
}

TEST(StartupCheck, FailedMoveRollsBackAndOpensTheRoamingDatabase) {
  Profile p;
  makeDatabase(p.roamingDb, raw(PROFILE_KEY));
  installProfileKey(p);
  // An empty -wal makes the move two renames: the database file, then the -wal.
  writeFile(p.roamingDb.string() + "-wal", "");
  // A folder in the way of the -wal file makes the second rename fail.
  fs::create_directories(p.local / "kavrol_pos.db-wal" / "blocker");
  const auto run = runProgram("--startup-check", p.env());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Rolled back: the database was opened where it was, nothing is left in the local folder.
  EXPECT_TRUE(fs::exists(p.roamingDb));
  EXPECT_FALSE(fs::exists(p.localDb));
  EXPECT_TRUE(fs::exists(p.local / "kavrol_pos.db-wal" / "blocker"));
  EXPECT_NE(p.log().find("[error] baza yangi joyga surilmadi (" + p.roamingDb.string() + "-wal): "), std::string::npos)
      << p.log();
  // The program's output names the roaming path, the one it opened.
  EXPECT_NE(run.out.find(p.roamingDb.string()), std::string::npos) << run.out;
}

TEST(StartupCheck, BlankPassphraseCountsAsUnset) {
  Profile p;
  // "   " counts as unset, so a key file is made, and the second start without the variable opens
  // the same database with it.
  ASSERT_EQ(runProgram("--startup-check", p.env("   ")).exitCode, 0);
  EXPECT_TRUE(fs::exists(p.local / "db.key"));
  ASSERT_EQ(runProgram("--startup-check", p.env()).exitCode, 0);  // the same key without the variable
}

TEST(StartupCheck, WrongPassphraseChangesNothing) {
  Profile p;
  makeDatabase(p.localDb, DbKey(DbKey::Form::Passphrase, "right"));
  const std::string before = readFile(p.localDb);
  const auto run = runProgram("--startup-check", p.env("wrong"));
  // The start fails, the database is unchanged, and no key file is written for the wrong
  // passphrase.
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(WRONG_KEY_HEADING), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Texnik tafsilot: file is not a database"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(p.localDb), before);
  EXPECT_FALSE(fs::exists(p.local / "db.key"));
  EXPECT_NE(p.log().find("[error] file is not a database"), std::string::npos) << p.log();
}

TEST(StartupCheck, PassphraseWithQuotesIsUsedAsGiven) {
  Profile p;
  // Quotes, a semicolon and "--" must reach the key statement as given; DbKey doubles single
  // quotes inside it.
  const std::string passphrase = "it's a 'key' \" ; --";
  ASSERT_EQ(runProgram("--startup-check", p.env(passphrase)).exitCode, 0);
  auto store = Store::open(p.localDb, DbKey(DbKey::Form::Passphrase, passphrase), p.local);
  EXPECT_EQ(store->queueSize(), 0);
}

// A database without its key: without the user's consent nothing is touched.
TEST(StartupCheck, LostKeyRefusals) {
  struct Case {
    const char* name;
    std::optional<std::string> queueCount;
    // An empty keyFile means no db.key is written for the case.
    std::string keyFile;  // empty: no key file
    std::string expected;
  };
  const std::string refusal = "KALIT_YOQOLGAN: baza kaliti ochilmayapti (";
  // No counter, or one that is not a number, reports the waiting count as unknown, while "3"
  // reports 3. A key file in another format gives the unprotect error as the reason. " 0\n" reads
  // as zero despite its spaces, and with nothing waiting the detail becomes the cancelled-creation
  // text with no count.
  const Case cases[] = {
      {"no counter", std::nullopt, "", refusal + "kalit fayli yo'q). Navbatda yuborilmagan buyurtmalar: noma'lum"},
      {"counter not a number", "abc", "", refusal + "kalit fayli yo'q). Navbatda yuborilmagan buyurtmalar: noma'lum"},
      {"events waiting", "3", "", refusal + "kalit fayli yo'q). Navbatda yuborilmagan buyurtmalar: 3"},
      {"key file of another format", "7", "not a protected key",
       refusal + "DPAPI CryptUnprotectData: ma'lumot formati noto'g'ri). Navbatda yuborilmagan buyurtmalar: 7"},
      {"nothing waiting, question answered No", " 0\n", "",
       "KALIT_YOQOLGAN: yangi baza yaratish bekor qilindi (kalit fayli yo'q)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p;
    makeDatabase(p.localDb, raw(LOST_KEY));
    if (c.queueCount) writeFile(p.local / "queue.count", *c.queueCount);
    if (!c.keyFile.empty()) writeFile(p.local / "db.key", c.keyFile);
    const std::string before = readFile(p.localDb);

    const auto run = runProgram("--startup-check", p.env());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("Baza kaliti yo'qolgan yoki ochilmayapti."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Texnik tafsilot: " + c.expected), std::string::npos) << run.err;
    // Nothing is touched: the database is byte-identical, a key file exists only if the case wrote
    // one, and no ".lost-" copy is made. Those copies appear only after a Yes, as in the
    // StartupHook test.
    EXPECT_EQ(readFile(p.localDb), before);
    EXPECT_EQ(fs::exists(p.local / "db.key"), !c.keyFile.empty());
    for (const auto& entry : fs::directory_iterator(p.local)) {
      EXPECT_EQ(entry.path().filename().string().find(".lost-"), std::string::npos) << entry.path();
    }
  }
}

// A damaged store never passes for an empty one: the start keeps the damaged
// files next to where they were, tells what may be lost, and fails.

constexpr int UNSENT = 25;

std::vector<PosEvent> unsentEvents(int n) {
  std::vector<PosEvent> events;
  for (int i = 0; i < n; ++i) {
    // The ids run e-1000, e-1001 and so on, so every event has its own idempotency key.
    const std::string id = "e-" + std::to_string(1000 + i);
    events.push_back({.id = id,
                      .type = "order.line_added",
                      .aggregateType = "order",
                      .aggregateId = "o-1",
                      .occurredAt = "2026-12-14T12:00:00.000Z",
                      .payload = {{"line_id", id}, {"qty", 1}},
                      .idempotencyKey = "k-" + id,
                      .employeeId = std::nullopt,
                      .deviceClockOffset = std::nullopt});
  }
  return events;
}

// The store a busy shift leaves at its end: the device, a menu and 25 unsent
// events, all written into the database file; queue.count says 25.
void makeBusyStore(const Profile& p) {
  fs::create_directories(p.local);
  auto store = Store::open(p.localDb, raw(PROFILE_KEY), p.local);
  store->setMeta("device", "d-1");
  MenuSnapshot menu;
  // Forty menu items, with a menu save and 25 events, make the file span many pages; the damage
  // test needs at least 10 of 4096 bytes.
  for (int i = 0; i < 40; ++i) {
    menu.items.push_back({.id = "i-" + std::to_string(i),
                          .categoryId = "c-1",
                          .name = {{"uz", "Taom " + std::to_string(i)}},
                          .price = 1000000 + i,
                          .taxRateBp = std::nullopt,
                          .stationId = std::nullopt,
                          .courseNo = std::nullopt,
                          .stopped = false,
                          .modifierGroupIds = std::nullopt});
  }
  store->saveMenu(menu);
  // The store sets queue.count to 25 here; each busy-store test asserts that before doing damage.
  store->enqueueEvents(unsentEvents(UNSENT));
}

void overwrite(const fs::path& file, std::uintmax_t offset, const std::string& bytes) {
  // Opening with in and out keeps the file's length and all other bytes; only the given range
  // changes.
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The files of `folder` whose names begin with `prefix`.
std::vector<fs::path> filesNamed(const fs::path& folder, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // rfind(prefix, 0) == 0 is a prefix test.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  return found;
}

std::string atRisk(std::int64_t n) {
  return "Yuborilmagan buyurtmalardan yo'qolgan bo'lishi mumkin: " + std::to_string(n);
}

TEST(StartupCheck, DamagedStoreIsKeptAsideAndItsUnsentEventsReported) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
    std::string detail;
  };
  // Files too short to be a database report their size in bytes. A file cut short inside its last
  // page fails the integrity check.
  std::vector<Case> cases = {
      {"zero-length file", [](const fs::path& db) { fs::resize_file(db, 0); }, "baza fayli 0 bayt"},
      {"one-byte file", [](const fs::path& db) { writeFile(db, "x"); }, "baza fayli 1 bayt"},
      {"cut short inside its last page", [](const fs::path& db) { fs::resize_file(db, fs::file_size(db) - 100); },
       "cipher_integrity_check: "},
  };
  // 64 bytes overwritten in any one page but the first (see the test below).
  std::uintmax_t pages = 0;
  {
    // A throwaway busy store is made only to count its pages, since the file's size depends on the
    // store.
    Profile probe;
    makeBusyStore(probe);
    pages = fs::file_size(probe.localDb) / 4096;
  }
  ASSERT_GE(pages, 10u);
  // Pages are counted from 1. Page 1 is left out because damage there reads as a wrong key, as the
  // test below shows.
  for (std::uintmax_t page = 2; page <= pages; ++page) {
    // The offset lands 1000 bytes into the chosen page: for page 3 it is 2 × 4096 + 1000 = 9192,
    // so the HMAC check must name page 3.
    cases.push_back({"page " + std::to_string(page),
                     [page](const fs::path& db) { overwrite(db, (page - 1) * 4096 + 1000, std::string(64, '\x5a')); },
                     "cipher_integrity_check: HMAC verification failed for page " + std::to_string(page)});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p;
    makeBusyStore(p);
    installProfileKey(p);
    ASSERT_EQ(readFile(p.local / "queue.count"), std::to_string(UNSENT));
    c.damage(p.localDb);
    // The damaged bytes are recorded so the kept copy can be compared with them.
    const std::string damaged = readFile(p.localDb);

    const auto run = runProgram("--startup-check", p.env());
    EXPECT_NE(run.exitCode, 0);
    const std::string told = "BAZA_BUZILGAN: baza fayli buzilgan (" + c.detail;
    EXPECT_NE(run.err.find(std::string("Kavrol POS ochilmadi.\n\n") + WRONG_KEY_HEADING + "\n\nbaza fayli buzilgan ("),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(atRisk(UNSENT)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Texnik tafsilot: " + told), std::string::npos) << run.err;
    // Kept, byte for byte, under a stamped name next to where it was; its
    // counter goes with it.
    const auto kept = filesNamed(p.local, "kavrol_pos.db.damaged-");
    EXPECT_EQ(kept.size(), 1u);
    if (kept.size() != 1) continue;
    EXPECT_EQ(readFile(kept[0]), damaged);
    EXPECT_NE(run.err.find("Buzilgan fayl saqlab qo'yildi: " + kept[0].string() + " — "), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(p.localDb));
    // The counter is set aside with the store and still says 25.
    const auto counter = filesNamed(p.local, "queue.count.damaged-");
    EXPECT_EQ(counter.size(), 1u);
    if (counter.size() == 1) {
      EXPECT_EQ(readFile(counter[0]), std::to_string(UNSENT));
    }
    EXPECT_NE(p.log().find("[error] " + told), std::string::npos) << p.log();

    // The next start makes a new store with the same key; the kept file stays.
    const auto next = runProgram("--startup-check", p.env());
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_NE(next.out.find(", 0 queued events"), std::string::npos) << next.out;
    EXPECT_EQ(readFile(kept[0]), damaged);
  }
}

// A store file that is gone while the counter says events were waiting is
// told as a loss, its counter kept aside; only the next start is a fresh one.
TEST(StartupCheck, MissingStoreWithEventsWaitingIsToldAsALoss) {
  Profile p;
  makeBusyStore(p);
  installProfileKey(p);
  // The database and its side files go, but queue.count still says 25 events were waiting.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p.localDb.string() + suffix);

  const auto run = runProgram("--startup-check", p.env());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("baza fayli yo'qolgan: " + p.localDb.string()), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(atRisk(UNSENT)), std::string::npos) << run.err;
  // Nothing is left to keep, so the message about a kept file must not appear.
  EXPECT_EQ(run.err.find("Buzilgan fayl saqlab qo'yildi"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(p.localDb));
  const auto counter = filesNamed(p.local, "queue.count.damaged-");
  ASSERT_EQ(counter.size(), 1u);
  EXPECT_EQ(readFile(counter[0]), std::to_string(UNSENT));

  const auto next = runProgram("--startup-check", p.env());
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_NE(next.out.find(", 0 queued events"), std::string::npos) << next.out;
}

// The first page cannot be told apart from a wrong key: the wrong-key
// dialog, and nothing is touched.
TEST(StartupCheck, DamagedFirstPageReadsAsAWrongKey) {
  Profile p;
  makeBusyStore(p);
  installProfileKey(p);
  // Offset 1000 lies in page 1, so this damages the first page.
  overwrite(p.localDb, 1000, std::string(64, '\x5a'));
  const std::string damaged = readFile(p.localDb);
  const auto run = runProgram("--startup-check", p.env());
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(std::string(WRONG_KEY_HEADING) + "\n\nKalit o'zgargan"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Texnik tafsilot: file is not a database"), std::string::npos) << run.err;
  EXPECT_EQ(readFile(p.localDb), damaged);
  // The counter and the database stay as they were, and no damaged copy is made.
  EXPECT_EQ(readFile(p.local / "queue.count"), std::to_string(UNSENT));
  EXPECT_TRUE(filesNamed(p.local, "kavrol_pos.db.damaged-").empty());
}

// The engine drops every transaction of the -wal from a damaged frame on, and
// the store then holds fewer events than the last run counted.
TEST(StartupCheck, DamagedWalIsKeptAndTheMissingEventsReported) {
  Profile p;
  std::string damagedWal;
  {
    // A live store's files: the events are still only in the -wal.
    TempDir live;
    // The store stays open, so the events written after walBefore exist only in the -wal.
    const fs::path liveDb = live.path / "kavrol_pos.db";
    auto store = Store::open(liveDb, raw(PROFILE_KEY), live.path);
    store->setMeta("device", "d-1");
    const std::uintmax_t walBefore = fs::file_size(liveDb.string() + "-wal");
    store->enqueueEvents(unsentEvents(UNSENT));
    fs::create_directories(p.local);
    fs::copy_file(liveDb, p.localDb);
    fs::copy_file(liveDb.string() + "-wal", p.localDb.string() + "-wal");
    writeFile(p.local / "queue.count", readFile(live.path / "queue.count"));
    // Inside the page of the first frame the events were written in.
    overwrite(p.localDb.string() + "-wal", walBefore + 24 + 1000, std::string(64, '\x5a'));
    damagedWal = readFile(p.localDb.string() + "-wal");
  }
  installProfileKey(p);
  ASSERT_EQ(readFile(p.local / "queue.count"), std::to_string(UNSENT));

  const auto run = runProgram("--startup-check", p.env());
  EXPECT_NE(run.exitCode, 0);
  // The store opens with 0 events while the counter said 25, so the 25 are reported as possibly
  // lost.
  EXPECT_NE(run.err.find(std::string(WRONG_KEY_HEADING) +
                         "\n\nbaza fayli buzilgan (navbatda 0 ta event, queue.count esa 25). " + atRisk(UNSENT)),
            std::string::npos)
      << run.err;
  const auto keptWal = filesNamed(p.local, "kavrol_pos.db-wal.damaged-");
  ASSERT_EQ(keptWal.size(), 1u);
  EXPECT_EQ(readFile(keptWal[0]), damagedWal);
  // Both the -wal and the database file are kept as damaged copies.
  EXPECT_EQ(filesNamed(p.local, "kavrol_pos.db.damaged-").size(), 1u);
  // Said in the dialog: the counter now follows the store, which stays in use.
  EXPECT_EQ(readFile(p.local / "queue.count"), "0");

  const auto next = runProgram("--startup-check", p.env());
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_NE(next.out.find(", 0 queued events"), std::string::npos) << next.out;
  // The device value, written before the damaged frames, survives.
  EXPECT_EQ(Store::open(p.localDb, raw(PROFILE_KEY), p.local)->getMeta("device"), "d-1");
  EXPECT_EQ(readFile(keptWal[0]), damagedWal);
}

// A counter behind the store (the run ended between a write and the counter's
// refresh) or unreadable is no loss: the start passes and counts again.
TEST(StartupCheck, CounterBehindTheStoreIsNoLoss) {
  // A counter of 20, below the store's 25, and one that is not a number both pass, and the counter
  // is rewritten from the store.
  for (const char* counter : {"20", "abc"}) {
    SCOPED_TRACE(counter);
    Profile p;
    makeBusyStore(p);
    installProfileKey(p);
    writeFile(p.local / "queue.count", counter);
    const auto run = runProgram("--startup-check", p.env());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(", 25 queued events"), std::string::npos) << run.out;
    EXPECT_EQ(readFile(p.local / "queue.count"), "25");
  }
}

// The counter is replaced whole: when the new count cannot be written the old
// one stays readable, never an empty or half-written file.
TEST(QueueCounter, ReplacedWholeOrNotAtAll) {
  TempDir d;
  writeQueueCount(d.path, 25);
  EXPECT_EQ(readQueueCount(d.path), 25);
  // A folder with the temporary file's name stops the temporary file from being made.
  fs::create_directory(d.path / "queue.count.tmp");  // the temporary file cannot be made
  // The failed write does not throw, and the old count of 25 stays readable.
  writeQueueCount(d.path, 3);
  EXPECT_EQ(readQueueCount(d.path), 25);
  fs::remove(d.path / "queue.count.tmp");
  // A negative count is written as "0", and no temporary file is left behind.
  writeQueueCount(d.path, -4);
  EXPECT_EQ(readFile(d.path / "queue.count"), "0");
  EXPECT_FALSE(fs::exists(d.path / "queue.count.tmp"));
}

// Files the program may not touch: refused under the general heading, and
// nothing is set aside or rewritten.
TEST(StartupCheck, StoreOrFolderWithoutPermissionIsRefusedAsIs) {
  struct Case {
    const char* name;
    // A pointer to a member of Profile chooses which path each case locks.
    fs::path Profile::*target;
    fs::perms locked;
    std::string detail;
  };
  const Case cases[] = {
      {"read-only database file", &Profile::localDb,
       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, "bazaga yozib bo'lmadi ("},
      {"unreadable data folder", &Profile::local, fs::perms::none, "ma'lumot papkasiga kirib bo'lmadi ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p;
    makeBusyStore(p);
    installProfileKey(p);
    const std::string before = readFile(p.localDb);
    const fs::perms was = fs::status(p.*c.target).permissions();
    fs::permissions(p.*c.target, c.locked);
    const auto run = runProgramBoundByPermissions("--startup-check", p.env());
    // Permissions are restored right after the run, before any assertion can stop the test, so the
    // temporary folder can be removed.
    fs::permissions(p.*c.target, was);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("Kavrol POS ochilmadi.\n\nIlova ishga tushmadi.\n\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Texnik tafsilot: " + c.detail), std::string::npos) << run.err;
    // Refused as is: the database, the counter of 25 and the absence of damaged copies all stay
    // unchanged.
    EXPECT_EQ(readFile(p.localDb), before);
    EXPECT_EQ(readFile(p.local / "queue.count"), std::to_string(UNSENT));
    EXPECT_TRUE(filesNamed(p.local, "kavrol_pos.db.damaged-").empty());
  }
}

TEST(StartupCheck, VersionAndUnknownArgument) {
  const auto version = runProgram("--version", {});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, std::string(KAVROL_VERSION) + "\n");
  const auto unknown = runProgram("--frobnicate", {});
  // An unknown argument exits with 2.
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("unknown argument"), std::string::npos);
}

// The key kept in the user's Secret Service: the real program in a login
// session with a real GNOME keyring.

std::map<std::string, std::string> inSession(std::map<std::string, std::string> env, const LoginSession& session) {
  // env is taken by value, so the caller's map is left unchanged.
  env["DBUS_SESSION_BUS_ADDRESS"] = session.busAddress();
  return env;
}

constexpr const char* SECRET_SERVICE_FORM = "KVS1";
constexpr const char* FILE_FORM = "KVK1";

// Key files are told apart by a four-character tag at their start.
bool inForm(const std::string& keyFile, const char* form) { return keyFile.rfind(form, 0) == 0; }

TEST(SecretServiceKey, StoredInTheKeyringAndFoundAgainByTheNextLogin) {
  Profile p;
  // Both sessions keep their keyrings under the same folder, so the second session stands for the
  // same user's next login.
  const fs::path keyrings = p.dir.path / "data";
  {
    LoginSession session(keyrings);
    const auto run = runProgram("--startup-check", inSession(p.env(), session));
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  const std::string keyFile = readFile(p.local / "db.key");
  EXPECT_TRUE(inForm(keyFile, SECRET_SERVICE_FORM));
  // Twenty bytes are the four-character tag plus a 16-byte id, the same shape the missing-key test
  // below builds.
  EXPECT_EQ(keyFile.size(), 20u);  // only the item's id: no room for a 32-byte key
  {
    LoginSession session(keyrings);
    const auto run = runProgram("--startup-check", inSession(p.env(), session));
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  EXPECT_EQ(readFile(p.local / "db.key"), keyFile);

  // The data folder opens nothing without this user's keyring: no session at
  // all, or another user's keyring. The lost-key path, nothing changed.
  const std::string before = readFile(p.localDb);
  const std::string lost =
      "Texnik tafsilot: KALIT_YOQOLGAN: yangi baza yaratish bekor qilindi (DPAPI CryptUnprotectData: Secret Service: ";
  // Without a session, and with a stranger's keyring, both starts take the lost-key path. The
  // stranger's run adds that the item was not found, and neither the database nor db.key changes.
  const auto outside = runProgram("--startup-check", p.env());
  EXPECT_NE(outside.exitCode, 0);
  EXPECT_NE(outside.err.find(lost), std::string::npos) << outside.err;
  LoginSession stranger(p.dir.path / "stranger");
  const auto other = runProgram("--startup-check", inSession(p.env(), stranger));
  EXPECT_NE(other.exitCode, 0);
  EXPECT_NE(other.err.find(lost + "bu kalit topilmadi)"), std::string::npos) << other.err;
  EXPECT_EQ(readFile(p.localDb), before);
  EXPECT_EQ(readFile(p.local / "db.key"), keyFile);
}

TEST(SecretServiceKey, WithoutAnOpenKeyringTheKeyIsKeptInTheFileForm) {
  enum class Session { None, BusWithoutKeyring, LockedKeyring };
  const std::pair<const char*, Session> cases[] = {{"no D-Bus session", Session::None},
                                                   {"a session without a keyring", Session::BusWithoutKeyring},
                                                   {"a locked keyring", Session::LockedKeyring}};
  for (const auto& [name, kind] : cases) {
    SCOPED_TRACE(name);
    Profile p;
    std::optional<LoginSession> session;
    // The data folder holds the keyring for the session cases. A locked keyring is made with the
    // flag set and then has its default collection locked.
    if (kind != Session::None) session.emplace(p.dir.path / "data", kind == Session::LockedKeyring);
    if (kind == Session::LockedKeyring) session->lockDefaultCollection();
    const auto env = session ? inSession(p.env(), *session) : p.env();

    const auto run = runProgram("--startup-check", env);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string keyFile = readFile(p.local / "db.key");
    ASSERT_TRUE(inForm(keyFile, FILE_FORM));
    // The file form opens the store for this user on this machine.
    const Bytes key =
        userBoundKeyProtector(currentUserIdentity(), systemRandom())->unprotect(Bytes(keyFile.begin(), keyFile.end()));
    ASSERT_EQ(key.size(), RAW_KEY_BYTES);
    EXPECT_EQ(Store::open(p.localDb, DbKey(DbKey::Form::Raw, toHex(key)), p.local)->queueSize(), 0);

    // The second start keeps the file form unchanged rather than trying the move again.
    ASSERT_EQ(runProgram("--startup-check", env).exitCode, 0);
    EXPECT_EQ(readFile(p.local / "db.key"), keyFile);
  }
}

TEST(SecretServiceKey, AFileKeyMovesIntoTheKeyringAndKeepsOpeningTheSameDatabase) {
  Profile p;
  makeDatabase(p.localDb, raw(PROFILE_KEY), "d-file");
  installProfileKey(p);
  const std::string moved = "[info] db.key kaliti Secret Service'ga ko'chirildi";
  {
    LoginSession session(p.dir.path / "data");
    const auto run = runProgram("--startup-check", inSession(p.env(), session));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(inForm(readFile(p.local / "db.key"), SECRET_SERVICE_FORM));
    // The file key moves into the keyring once, which is logged once; the next login logs nothing
    // more.
    EXPECT_EQ(occurrences(p.log(), moved), 1u) << p.log();
  }
  LoginSession nextLogin(p.dir.path / "data");
  ASSERT_EQ(runProgram("--startup-check", inSession(p.env(), nextLogin)).exitCode, 0);
  EXPECT_EQ(occurrences(p.log(), moved), 1u) << p.log();
  // The key itself did not change: PROFILE_KEY still opens the database made before the move.
  EXPECT_EQ(Store::open(p.localDb, raw(PROFILE_KEY), p.local)->getMeta("device"), "d-file");
}

TEST(SecretServiceKey, AKeyMissingFromTheKeyringTakesTheLostKeyPath) {
  Profile p;
  makeDatabase(p.localDb, raw(LOST_KEY));
  writeFile(p.local / "queue.count", "3");
  // A keyring-form file whose id is in no keyring.
  const std::string keyFile = std::string(SECRET_SERVICE_FORM) + std::string(16, '\x5a');
  writeFile(p.local / "db.key", keyFile);
  const std::string before = readFile(p.localDb);
  LoginSession session(p.dir.path / "data");

  const auto run = runProgram("--startup-check", inSession(p.env(), session));
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("Texnik tafsilot: KALIT_YOQOLGAN: baza kaliti ochilmayapti (DPAPI CryptUnprotectData: Secret "
                         "Service: bu kalit topilmadi). Navbatda yuborilmagan buyurtmalar: 3"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(readFile(p.localDb), before);
  EXPECT_EQ(readFile(p.local / "db.key"), keyFile);
}

// The hook in this process, with a message box that answers the question.
class AnsweringBox final : public MessageBox {
 public:
  // Records every question and every error, and answers each question with the one fixed answer.
  explicit AnsweringBox(bool answer) : answer_(answer) {}
  std::vector<std::string> questions;
  std::vector<std::string> errors;

 protected:
  void presentError(const std::string& text) override { errors.push_back(text); }
  bool presentQuestion(const std::string& text) override {
    questions.push_back(text);
    return answer_;
  }

 private:
  bool answer_;
};

struct Hook {
  Profile& profile;
  AnsweringBox box;
  // box and protector are declared before services, so both exist when services is built from
  // them.
  std::unique_ptr<KeyProtector> protector = userBoundKeyProtector(currentUserIdentity(), systemRandom());
  StartupServices services;

  Hook(Profile& p, bool answer)
      : profile(p),
        box(answer),
        services{[env = p.env()](std::string_view name) -> std::optional<std::string> {
                   auto it = env.find(std::string(name));
                   return it == env.end() ? std::nullopt : std::optional(it->second);
                 },
                 *protector, systemRandom(), box, [] { return std::int64_t{1714557600}; }} {}
};

TEST(StartupHook, YesSetsTheOldDatabaseAsideAndStartsEmpty) {
  Profile p;
  makeDatabase(p.localDb, raw(LOST_KEY));
  // With a counter of zero nothing is waiting, so the hook asks the question, and this box answers
  // Yes.
  writeFile(p.local / "queue.count", " 0\n");
  // An empty -wal checks that it is set aside together with the database.
  writeFile(p.localDb.string() + "-wal", "");
  const std::string before = readFile(p.localDb);

  Hook hook(p, true);
  StartedHost started = runStartupHook(hook.services);
  ASSERT_EQ(hook.box.questions.size(), 1u);
  EXPECT_EQ(hook.box.questions[0].rfind(
                "Baza kaliti yo'qolgan (Windows hisobi o'zgargan bo'lishi mumkin), eski baza ochilmaydi.\n\n", 0),
            0u);
  EXPECT_EQ(readFile(p.local / "kavrol_pos.db.lost-1714557600"), before);
  EXPECT_TRUE(fs::exists(p.local / "kavrol_pos.db-wal.lost-1714557600"));
  EXPECT_TRUE(fs::exists(p.local / "db.key"));

  // The new store is empty: no menu items, no device value, and a counter of "0".
  HostContext host{.store = started.store.get(), .app = nullptr};
  const CallOutcome menu = callCommand(host, "db_load_menu", nullptr);
  ASSERT_TRUE(menu.ok) << menu.error;
  EXPECT_TRUE(menu.value["items"].empty());
  EXPECT_EQ(callCommand(host, "db_get_meta", {{"key", "device"}}).value, nullptr);
  EXPECT_EQ(readFile(p.local / "queue.count"), "0");
}

TEST(StartupHook, KeyOfAnotherUserOrMachineTakesTheLostKeyPath) {
  struct Case {
    const char* name;
    UserIdentity owner;
  };
  const UserIdentity me = currentUserIdentity();
  // The blob is protected for either another machine id or the next user id, so this user cannot
  // unprotect it.
  const Case cases[] = {{"another machine", {"0123456789abcdef0123456789abcdef", me.userId}},
                        {"another user", {me.machineId, me.userId + 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Profile p;
    makeDatabase(p.localDb, raw(LOST_KEY));
    // The key has the right length, so the failure can only come from the protection.
    const Bytes key(RAW_KEY_BYTES, 7);
    const Bytes blob = userBoundKeyProtector(c.owner, systemRandom())->protect(key);
    writeFile(p.local / "db.key", std::string(blob.begin(), blob.end()));
    // With two events counted as waiting, no question is asked, even though the box would answer
    // Yes; only the error dialog appears.
    writeFile(p.local / "queue.count", "2");

    Hook hook(p, true);
    try {
      runStartupHook(hook.services);
      // Reached only if the hook did not throw.
      ADD_FAILURE() << "start-up succeeded";
    } catch (const StartupFailure& e) {
      EXPECT_TRUE(e.dialogShown);
      EXPECT_EQ(std::string(e.what()).rfind("KALIT_YOQOLGAN: baza kaliti ochilmayapti (DPAPI CryptUnprotectData: ", 0),
                0u)
          << e.what();
    }
    EXPECT_TRUE(hook.box.questions.empty());
    ASSERT_EQ(hook.box.errors.size(), 1u);
    EXPECT_EQ(hook.box.errors[0].rfind("Kavrol POS ochilmadi.\n\nBaza kaliti yo'qolgan yoki ochilmayapti.\n\n", 0), 0u);
  }
}

TEST(StartupHook, KeyFileOfWrongLength) {
  Profile p;
  makeDatabase(p.localDb, raw(LOST_KEY));
  auto protector = userBoundKeyProtector(currentUserIdentity(), systemRandom());
  // A validly protected key of 16 bytes, which is the wrong length for a database key.
  const Bytes blob = protector->protect(Bytes(16, 1));
  writeFile(p.local / "db.key", std::string(blob.begin(), blob.end()));
  Hook hook(p, false);
  EXPECT_THROW(
      {
        try {
          runStartupHook(hook.services);
        } catch (const StartupFailure& e) {
          EXPECT_NE(std::string(e.what()).find("(kalit fayli yaroqsiz)"), std::string::npos) << e.what();
          // Rethrows so EXPECT_THROW sees the type after the message has been checked.
          throw;
        }
      },
      StartupFailure);
}

TEST(StartupHook, MigratesThePlanColumnsOfAnOldDatabase) {
  Profile p;
  {
    fs::create_directories(p.local);
    // A raw connection builds a tables table without the plan columns, as an old database has it.
    sql::Connection db(p.localDb);
    db.exec(raw(PROFILE_KEY).pragma());
    db.exec(
        "CREATE TABLE tables (id TEXT PRIMARY KEY, label TEXT NOT NULL, area_id TEXT NOT NULL, seats INTEGER, "
        "joinable INTEGER NOT NULL, join_group TEXT, dirty_since TEXT);"
        "INSERT INTO tables (id, label, area_id, seats, joinable) VALUES ('t-1', '1', 'a-1', 4, 1);");
  }
  installProfileKey(p);
  const Json planned = {{"id", "t-1"}, {"label", "1"}, {"areaId", "a-1"}, {"joinable", true},
                        {"posX", 5},   {"posY", 6},    {"width", 7},      {"height", 8}};
  {
    Hook hook(p, false);
    StartedHost started = runStartupHook(hook.services);
    HostContext host{.store = started.store.get(), .app = nullptr};
    const CallOutcome floor = callCommand(host, "db_load_floor", nullptr);
    ASSERT_TRUE(floor.ok) << floor.error;
    // The migrated row has no plan fields, and its seats of 4 is still there.
    EXPECT_EQ(floor.value["tables"][0],
              (Json{{"id", "t-1"}, {"label", "1"}, {"areaId", "a-1"}, {"seats", 4}, {"joinable", true}}));
    const CallOutcome saved =
        callCommand(host, "db_save_floor", {{"areas", Json::array()}, {"tables", Json::array({planned})}});
    ASSERT_TRUE(saved.ok) << saved.error;
  }
  // The next start finds the columns and adds nothing.
  Hook hook(p, false);
  // The second start finds the columns and adds nothing. The saved table comes back exactly as
  // planned, with no seats, since planned gave none.
  StartedHost started = runStartupHook(hook.services);
  HostContext host{.store = started.store.get(), .app = nullptr};
  EXPECT_EQ(callCommand(host, "db_load_floor", nullptr).value["tables"][0], planned);
}

TEST(StartupFailureDialog, HeadingsAndAdvice) {
  struct Case {
    std::string m;
    std::string heading;
    std::string advice;
  };
  // A message starting with KALIT_YOQOLGAN gets the lost-key heading, with the rest of the message
  // as advice. A message containing "file is not a database" gets the wrong-key heading and fixed
  // advice. One starting with BAZA_BUZILGAN gets the same heading, with the rest of the message as
  // advice. Anything else gets the general heading and general advice.
  const Case cases[] = {
      {"KALIT_YOQOLGAN: yangi baza yaratish bekor qilindi (kalit fayli yo'q)",
       "Baza kaliti yo'qolgan yoki ochilmayapti.", "yangi baza yaratish bekor qilindi (kalit fayli yo'q)"},
      {"KALIT_YOQOLGAN: file is not a database", "Baza kaliti yo'qolgan yoki ochilmayapti.", "file is not a database"},
      {"file is not a database", WRONG_KEY_HEADING,
       "Kalit o'zgargan bo'lishi mumkin. Administratorga xabar bering; ma'lumotni o'chirmang (navbatdagi buyurtmalar "
       "shu bazada)."},
      {"disk: file is encrypted or is not a database", WRONG_KEY_HEADING,
       "Kalit o'zgargan bo'lishi mumkin. Administratorga xabar bering; ma'lumotni o'chirmang (navbatdagi buyurtmalar "
       "shu bazada)."},
      {"BAZA_BUZILGAN: baza fayli buzilgan (x). Buzilgan fayl saqlab qo'yildi: /k", WRONG_KEY_HEADING,
       "baza fayli buzilgan (x). Buzilgan fayl saqlab qo'yildi: /k"},
      {"kalit fayli yozilmadi: No space left on device", "Ilova ishga tushmadi.",
       "Administratorga xabar bering va shu oynadagi matnni ko'rsating."},
  };
  for (const Case& c : cases) {
    // The text is a fixed first line, then heading, advice and the whole message, separated by
    // blank lines.
    EXPECT_EQ(startupFailureText(c.m),
              "Kavrol POS ochilmadi.\n\n" + c.heading + "\n\n" + c.advice + "\n\nTexnik tafsilot: " + c.m);
  }
}

}  // namespace
}  // namespace kavrol::host
