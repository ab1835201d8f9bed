/*
 * Tests the identifier builders: the uuidv7 layout, its big-endian time field and range refusals,
 * idempotency keys that differ within one millisecond, the built-in sha256 against known digests
 * and, outside the WebAssembly build, against OpenSSL, and uuidFromName against a digest laid out
 * by hand. CountingSource lends a seeded random source and counts the bytes drawn, so tests can
 * check that each uuidv7 draws exactly UUIDV7_RANDOM_BYTES and that a refused call draws none. hex
 * turns digests into the lowercase text the identifiers use.
 */
#include "kavrol/events/ids.hpp"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "case_runner.hpp"
#include "kavrol/events/sha256.hpp"
#include "kavrol/money/money.hpp"

#ifndef __EMSCRIPTEN__
#include <openssl/sha.h>
#endif

namespace kavrol {
namespace {

// Two lowercase digits per byte, high nibble first: 0xAB becomes "ab".
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 0x0F];
  }
  return out;
}

// A seeded stand-in for the platform's random source that counts the bytes it
// hands out.
struct CountingSource {
  std::mt19937_64 gen{20251213};
  std::size_t drawn = 0;
  // The lambda captures this, so the CountingSource must outlive every source it hands out.
  RandomSource source() {
    return [this](std::span<std::uint8_t> out) {
      for (auto& b : out) b = std::uint8_t(gen());
      drawn += out.size();
    };
  }
};

// Lowercase 8-4-4-4-12 groups whose fourth group starts with 8, 9, a or b; the version digit is
// left open so both uuidv7 and uuidFromName ids match.
const std::regex UUID_SHAPE("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

TEST(Ids, SharedCaseTable) { test::runCaseTable("ids.json", 20); }

TEST(Ids, Uuidv7OfTimeZeroKeepsTheLayout) {
  CountingSource random;
  for (int i = 0; i < 300; ++i) {
    const std::string id = uuidv7(0, random.source());
    // Time 0 leaves all twelve time digits zero, followed by the version digit 7.
    ASSERT_EQ(id.rfind("00000000-0000-7", 0), 0u) << id;
    // Index 19 is the first character of the fourth group (8 + 1 + 4 + 1 + 4 + 1 characters
    // precede it).
    ASSERT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;  // the 17th hex digit
    ASSERT_TRUE(std::regex_match(id, UUID_SHAPE)) << id;
  }
  // Every call draws exactly UUIDV7_RANDOM_BYTES, no more and no fewer.
  EXPECT_EQ(random.drawn, 300 * UUIDV7_RANDOM_BYTES);
}

TEST(Ids, Uuidv7CarriesTheTimeBigEndian) {
  CountingSource random;
  struct Case {
    std::int64_t ms;
    const char* prefix;
  };
  const Case cases[] = {
      {1, "00000000-0001-7"},
      {0x0123456789ab, "01234567-89ab-7"},
      {UUIDV7_TIME_END - 1, "ffffffff-ffff-7"},
  };
  // Fifteen characters cover the twelve time digits, two dashes and the version digit.
  for (const auto& c : cases) EXPECT_EQ(uuidv7(c.ms, random.source()).substr(0, 15), c.prefix);
}

TEST(Ids, Uuidv7RefusesWhatItCannotEncode) {
  CountingSource random;
  EXPECT_THROW(uuidv7(-1, random.source()), RuleError);
  EXPECT_THROW(uuidv7(UUIDV7_TIME_END, random.source()), RuleError);
  EXPECT_THROW(uuidv7(0, RandomSource{}), RuleError);
  // Nothing was drawn, so all three refusals are decided before the random source is touched.
  EXPECT_EQ(random.drawn, 0u);
}

TEST(Ids, IdentifiersOfOneMillisecondDiffer) {
  CountingSource random;
  std::set<std::string> seen;
  // A thousand keys at one instant all differ, so uniqueness rests on the random part alone.
  for (int i = 0; i < 1000; ++i) seen.insert(idempotencyKey(1765584000123, random.source()));
  EXPECT_EQ(seen.size(), 1000u);
}

// FIPS 180-4 example messages and their digests.
TEST(Sha256, StandardVectors) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(sha256(c.message)), c.digest) << c.message.size() << " bytes";
}

#ifndef __EMSCRIPTEN__
Sha256Digest opensslSha256(std::string_view text) {
  Sha256Digest digest;
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
  return digest;
}

// Every length around the padding boundaries (55/56 and 63/64 bytes in a
// block) and across several blocks, against OpenSSL.
TEST(Sha256, MatchesOpenSslAtEveryLengthUpTo300) {
  std::string message;
  for (int length = 0; length <= 300; ++length) {
    ASSERT_EQ(hex(sha256(message)), hex(opensslSha256(message))) << length << " bytes";
    message += char(length * 7 + 3);
  }
}

// uuidFromName against a SHA-256 computed independently and the layout
// applied by hand.
TEST(Ids, UuidFromNameMatchesAnIndependentSha256) {
  // An ASCII word, the empty name, text with multi-byte UTF-8 characters, a colon-separated key
  // and a name longer than three SHA-256 blocks.
  const std::string names[] = {
      "kavrol",
      "",
      "Oʻzbekiston — ошхона 🍽",
      "kitchen:0190a1b2-0000-7000-8000-000000000001:st-hot:2",
      std::string(200, 'x'),
  };
  for (const auto& name : names) {
    Sha256Digest digest = opensslSha256(name);
    // The high nibble of byte 6 becomes 8 (the version) and the top two bits of byte 8 become 10
    // (the variant), the layout uuidFromName must produce.
    digest[6] = std::uint8_t((digest[6] & 0x0F) | 0x80);
    digest[8] = std::uint8_t((digest[8] & 0x3F) | 0x80);
    // Only the first 16 of the 32 digest bytes make the identifier.
    const std::string h = hex(std::span(digest).first(16));
    const std::string expected =
        h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
    const std::string id = uuidFromName(name);
    EXPECT_EQ(id, expected) << name;
    EXPECT_EQ(id[14], '8') << "version digit";  // the 13th hex digit
    EXPECT_TRUE(std::regex_match(id, UUID_SHAPE)) << id;
    // The id depends on the name alone: a second call gives the same text.
    EXPECT_EQ(uuidFromName(name), id) << "same name, same id";
  }
}
#endif

}  // namespace
}  // namespace kavrol
