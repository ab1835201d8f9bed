// The store library itself: SQLCipher 4.6.0 makes an encrypted WAL database,
// opens it again with the right key and refuses a wrong one.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "kavrol-sqlcipher-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

struct Db {
  sqlite3* handle = nullptr;
  explicit Db(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &handle) != SQLITE_OK) throw std::runtime_error("open failed");
  }
  ~Db() { sqlite3_close(handle); }
  // Runs sql; answers "" on success or SQLite's message.
  std::string exec(const std::string& sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &err);
    std::string message = rc == SQLITE_OK ? "" : (err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return message;
  }
  std::string text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }
};

const char* RAW_KEY = "PRAGMA key = \"x'2DD29CA851E7B56E4697B0E1F08507293D761A05CE4D1B628663F411A8086D99'\"";

TEST(SqlCipher, EncryptedWalRoundTrip) {
  TempDir dir;
  const fs::path file = dir.path / "pos.db";
  {
    Db db(file);
    ASSERT_EQ(db.exec(RAW_KEY), "");
    EXPECT_EQ(db.text("PRAGMA cipher_version"), "4.6.0 community");
    EXPECT_EQ(db.text("PRAGMA journal_mode = WAL"), "wal");
    ASSERT_EQ(db.exec("PRAGMA synchronous = FULL; CREATE TABLE t(v TEXT); INSERT INTO t VALUES ('plov')"), "");
  }
  // Nothing readable on disk: the header is not SQLite's.
  std::ifstream raw(file, std::ios::binary);
  std::string head(16, '\0');
  raw.read(head.data(), 16);
  EXPECT_NE(head, std::string("SQLite format 3\0", 16));

  {
    Db db(file);
    ASSERT_EQ(db.exec(RAW_KEY), "");
    EXPECT_EQ(db.text("SELECT v FROM t"), "plov");
  }
  {
    Db db(file);
    ASSERT_EQ(db.exec("PRAGMA key = 'not the key'"), "");  // the key pragma itself succeeds
    EXPECT_EQ(db.exec("SELECT count(*) FROM t"), "file is not a database");
  }
}

}  // namespace
