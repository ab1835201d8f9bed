// The diagnostic log: line format, cleaning, byte-order mark and rotation.
#include "log.hpp"

#include <gtest/gtest.h>

#include "commands.hpp"
#include "test_support.hpp"

namespace kavrol::host {
namespace {

using test::readFile;
using test::TempDir;
namespace fs = std::filesystem;

// Seconds since the Unix epoch; every expected line below shows it as its UTC stamp.
constexpr std::int64_t MAY_1_2024_10_05_09 = 1714557909;

TEST(Log, LineFormatAndCleaning) {
  struct Case {
    std::string level;
    std::string message;
    std::string line;
  };
  // The level keeps only letters and is cut to eight of them: "warn!!" gives "warn", twenty
  // letters give "abcdefgh", and "<é r-r>" gives "rr". In the message, CR and LF each become a
  // space, so "a\r\nb" gives "a  b".
  const Case cases[] = {
      {"info", "ulandi", "2024-05-01 10:05:09 UTC [info] ulandi\n"},
      {"warn!!", "a\r\nb", "2024-05-01 10:05:09 UTC [warn] a  b\n"},
      {"abcdefghijklmnopqrst", "x", "2024-05-01 10:05:09 UTC [abcdefgh] x\n"},
      {"<é r-r>", "", "2024-05-01 10:05:09 UTC [rr] \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatLogLine(MAY_1_2024_10_05_09, c.level, c.message), c.line);
  EXPECT_EQ(formatLogLine(0, "info", "x"), "1970-01-01 00:00:00 UTC [info] x\n");
}

TEST(Log, MessageIsCutAfterAThousandCharacters) {
  EXPECT_EQ(cleanMessage(std::string(1500, 'a')), std::string(1000, 'a'));
  // Characters, not bytes: "ў" is two bytes in UTF-8.
  std::string cyrillic;
  // 1200 two-byte characters make 2400 bytes. Keeping 1000 characters leaves 2000 bytes, whereas a
  // cut at 1000 bytes would keep only 500 characters.
  for (int i = 0; i < 1200; ++i) cyrillic += "ў";
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "ў";
  EXPECT_EQ(cleanMessage(cyrillic), expected);
}

TEST(Log, NewFileGetsAByteOrderMark) {
  TempDir dir;
  appendLogLine(dir.path, MAY_1_2024_10_05_09, "info", "birinchi");
  appendLogLine(dir.path, MAY_1_2024_10_05_09, "error", "ikkinchi");
  // The mark is written only when the file is created; the second append adds just its line.
  EXPECT_EQ(readFile(dir.path / "logs" / "pos.log"),
            "\xEF\xBB\xBF"
            "2024-05-01 10:05:09 UTC [info] birinchi\n"
            "2024-05-01 10:05:09 UTC [error] ikkinchi\n");
}

TEST(Log, RotatesAbove512KiB) {
  TempDir dir;
  const fs::path log = dir.path / "logs" / "pos.log";
  const std::string full(LOG_ROTATE_BYTES, 'x');
  test::writeFile(log, full);
  // A file of exactly LOG_ROTATE_BYTES is not rotated; only a larger one is.
  appendLogLine(dir.path, 0, "info", "exactly at the limit: no rotation");
  EXPECT_FALSE(fs::exists(dir.path / "logs" / "pos.log.1"));

  test::writeFile(dir.path / "logs" / "pos.log.1", "older generation");
  // The file now holds the full text plus one line, so it is over the limit. It replaces the
  // existing pos.log.1, whose old text no longer begins it, and a fresh pos.log starts with the
  // mark and the new line.
  appendLogLine(dir.path, 0, "info", "after the limit");
  EXPECT_EQ(readFile(dir.path / "logs" / "pos.log.1").substr(0, LOG_ROTATE_BYTES), full);
  EXPECT_EQ(readFile(log),
            "\xEF\xBB\xBF"
            "1970-01-01 00:00:00 UTC [info] after the limit\n");
}

TEST(Log, NeverFails) {
  TempDir dir;
  // With a file where the logs folder should be, the folder cannot be made. The append returns
  // without throwing and leaves that file untouched.
  test::writeFile(dir.path / "logs", "a file where the folder should be");
  appendLogLine(dir.path, 0, "info", "dropped");
  EXPECT_EQ(readFile(dir.path / "logs"), "a file where the folder should be");
}

TEST(Log, AppLogCommandWritesToTheLogFolder) {
  TempDir dir;
  setLogFolder(dir.path);
  HostContext host;
  const CallOutcome outcome = callCommand(host, "app_log", {{"level", "warn"}, {"line", "navbat: 3"}});
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
  const std::string text = readFile(dir.path / "logs" / "pos.log");
  EXPECT_NE(text.find(" UTC [warn] navbat: 3\n"), std::string::npos) << text;
  // A call without a line is rejected before it reaches the log.
  EXPECT_FALSE(callCommand(host, "app_log", {{"level", "warn"}}).ok);  // missing line: refused by the bridge
}

}  // namespace
}  // namespace kavrol::host
