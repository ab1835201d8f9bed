// The pure rules of the card layer: reply shapes, key decoding, digests and
// the classification of NTAG user memory.
#include <gtest/gtest.h>

#include "card/card_keys.hpp"
#include "card/ntag_data.hpp"
#include "card/reader_commands.hpp"

namespace kavrol::host::card {
namespace {

// A reader that answers every command with the same bytes.
class FixedReply final : public CardLink {
 public:
  // Sends back the stored reply whatever the command, which lets one table drive every reply
  // check.
  explicit FixedReply(Bytes reply) : reply_(std::move(reply)) {}
  Bytes transmit(std::span<const std::uint8_t>) override { return reply_; }
  void reconnect() override {}
  Bytes atr() override { return {}; }
  std::string readerName() const override { return "fixed"; }

 private:
  Bytes reply_;
};

// Returns the CommandError text, or "ok" when the command accepts the reply. Any other exception
// escapes and fails the test.
std::string failureOf(void (*command)(CardLink&), const Bytes& reply) {
  FixedReply link(reply);
  try {
    command(link);
  } catch (const CommandError& e) {
    return e.what();
  }
  return "ok";
}

// Each helper checks its reply by length, by the trailing status bytes and by its fixed prefix,
// and names the first check that fails. The UID command refuses a bare success status with no
// data. The PACK check of ntagPwdAuth needs exactly two bytes between the prefix and the status.
TEST(CardReaderCommands, RepliesAreCheckedByTheirShape) {
  const auto authenticate = [](CardLink& l) { authenticateBlock4(l, ClassicKey{}, KeySlot::A); };
  const auto readBlock5 = [](CardLink& l) { readBlock(l, 5); };
  const auto uid = [](CardLink& l) { getUid(l); };
  const auto version = [](CardLink& l) { ntagGetVersion(l); };
  const auto read = [](CardLink& l) { ntagRead(l, 4); };
  const auto pwdAuth = [](CardLink& l) { ntagPwdAuth(l, {1, 2, 3, 4}); };
  struct Case {
    void (*command)(CardLink&);
    Bytes reply;
    std::string failure;
  };
  const Case cases[] = {
      {authenticate, {0x90, 0x00}, "ok"},
      {authenticate, {0x90}, "javob qisqa"},
      {authenticate, {0x63, 0x00}, "SW1 63"},
      {authenticate, {0x00, 0x90, 0x00}, "SW1 00"},
      {readBlock5, Bytes(18, 0x00), "SW1 00"},
      {readBlock5, {1, 2, 3, 0x90, 0x00}, "READ uzunligi"},
      {uid, {0x90, 0x00}, "UID olinmadi"},
      {uid, {0x6A, 0x81}, "UID olinmadi"},
      {version, {0xD5, 0x43, 0x00, 0x90}, "kutilmagan javob (4 bayt)"},
      {version, {0xD5, 0x41, 0x00, 0x90, 0x00}, "kutilmagan javob (5 bayt)"},
      {version, {0xD5, 0x43, 0x01, 0x90, 0x00}, "NAK 01"},
      {version, {0xD5, 0x43, 0x00, 1, 2, 3, 0x90, 0x00}, "GET_VERSION uzunligi"},
      {read, {0xD5, 0x43, 0x00, 1, 2, 3, 4, 0x90, 0x00}, "READ uzunligi"},
      {pwdAuth, {0xD5, 0x43, 0x00, 0xAA, 0x90, 0x00}, "PACK uzunligi"},
      {pwdAuth, {0xD5, 0x43, 0x00, 0xAA, 0xBB, 0x90, 0x00}, "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(failureOf(c.command, c.reply), c.failure);
}

// Padding is optional, and both the URL-safe and the standard alphabet are accepted. Input that is
// empty, only padding, contains a space, has padding in the middle or holds other characters
// yields nullopt.
TEST(CardKeys, KeysAreReadLeniently) {
  struct Case {
    std::string text;
    std::optional<Bytes> key;
  };
  const Case cases[] = {
      {"AQID", Bytes{1, 2, 3}},
      {"AQIDBA==", Bytes{1, 2, 3, 4}},
      {"AQIDBA", Bytes{1, 2, 3, 4}},
      {"-_-_", Bytes{0xFB, 0xFF, 0xBF}},
      {"+/+/", Bytes{0xFB, 0xFF, 0xBF}},
      {"QQ", Bytes{'A'}},
      {"Q", std::nullopt},  // six bits make no byte
      {"", std::nullopt},
      {"====", std::nullopt},
      {"AQ ID", std::nullopt},
      {"AQ=D", std::nullopt},
      {"AQ*D", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeKey(c.text), c.key) << c.text;
}

// Exactly 32 hex digits of either case are accepted; 30 or 34 digits, or any non-hex digit, are
// refused.
TEST(CardKeys, TokensAreThirtyTwoHexDigits) {
  EXPECT_TRUE(decodeToken("00112233445566778899aabbccddeeFF"));
  EXPECT_FALSE(decodeToken("00112233445566778899aabbccddee"));
  EXPECT_FALSE(decodeToken("00112233445566778899aabbccddeeff00"));
  EXPECT_FALSE(decodeToken("00112233445566778899aabbccddeegg"));
}

// normalizeUid uppercases hex text with an even length from 4 to 32 digits. Separators, an odd
// length, 33 digits, non-hex characters and empty text are refused, and the digest is computed
// over the uppercased form.
TEST(CardKeys, IdentifierDigestIgnoresCaseAndRefusesOtherText) {
  EXPECT_EQ(normalizeUid("04a1B2c3"), "04A1B2C3");
  for (const char* bad : {"04:A1:B2", "ABC", "0123456789ABCDEF0123456789ABCDEF0", "04A1B2G3", ""})
    EXPECT_FALSE(normalizeUid(bad)) << bad;
  EXPECT_TRUE(normalizeUid("ABCD"));
  EXPECT_TRUE(normalizeUid("0123456789abcdef0123456789ABCDEF"));
  // Reference: printf 'uid:04A1B2C3' | openssl dgst -sha256 -hmac key
  const std::string UID_REFERENCE = "74c03e5fdb951049af3152409905561f12ac86c308c4ea9e1d105ead24e32713";
  EXPECT_EQ(uidDigest({'k', 'e', 'y'}, "04A1B2C3"), UID_REFERENCE);
}

TEST(CardKeys, DigestIsLowercaseHmacOfTheToken) {
  // Reference: printf 'The quick brown ' | openssl dgst -sha256 -hmac key
  const std::string REFERENCE_DIGEST = "2b9609350d3032743c98757d15db2b9db87937edc505448e552bf16ebf42261a";
  const Bytes key{'k', 'e', 'y'};
  // The 16-character text exactly fills the 16-byte token, so the digest can be checked against a
  // known HMAC over the same bytes.
  Token token{};
  const std::string text = "The quick brown ";
  std::copy(text.begin(), text.end(), token.begin());
  const std::string digest = tokenDigest(key, token);
  EXPECT_EQ(digest.size(), 64u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(digest, REFERENCE_DIGEST);
}

TEST(CardNtagData, UserMemoryIsClassified) {
  Token token{};
  token.fill(0x5A);
  const auto ours = ntagData(token);
  // withPrefix puts bytes before our record and zero-pads to 48 bytes. changed alters one byte of
  // the record, so each case tests one field the parser must match.
  auto withPrefix = [&](Bytes prefix) {
    prefix.insert(prefix.end(), ours.begin(), ours.end());
    prefix.resize(48, 0x00);
    return prefix;
  };
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes data = withPrefix({});
    data[at] = value;
    return data;
  };
  struct Case {
    const char* name;
    Bytes data;
    NtagContent content;
  };
  // Leading zero bytes are skipped and anything after the terminator is ignored. A record that is
  // cut short, or differs in length, header, type, version or TLV tag, is Foreign rather than
  // Token.
  const Case cases[] = {
      {"all zero", Bytes(48, 0x00), NtagContent::Blank},
      {"terminator only", Bytes{0x00, 0x00, 0xFE, 0x12}, NtagContent::Blank},
      {"empty NDEF message", Bytes{0x03, 0x00, 0xFE, 0x00}, NtagContent::Foreign},
      {"our record", withPrefix({}), NtagContent::Token},
      {"our record after zeros", withPrefix({0, 0, 0, 0}), NtagContent::Token},
      {"record cut short", Bytes(ours.begin(), ours.begin() + 20), NtagContent::Foreign},
      {"other length", changed(1, 0x1E), NtagContent::Foreign},
      {"other header", changed(2, 0xD1), NtagContent::Foreign},
      {"other type", changed(6, 'x'), NtagContent::Foreign},
      {"other version", changed(16, 0x02), NtagContent::Foreign},
      {"other TLV", changed(0, 0x01), NtagContent::Foreign},
  };
  for (const Case& c : cases) {
    const ParsedNtag parsed = parseNtagData(c.data);
    EXPECT_EQ(parsed.content, c.content) << c.name;
    if (c.content == NtagContent::Token) {
      EXPECT_EQ(parsed.token, token) << c.name;
    }
  }
  // Our record opens with the 0x03 tag and has the terminator at byte 33, so it fits in the 36
  // bytes of pages 4 to 12.
  EXPECT_EQ(ours[0], 0x03);
  EXPECT_EQ(ours[33], 0xFE);
}

}  // namespace
}  // namespace kavrol::host::card
