// The card protocol against emulated cards: what a read answers, what a write
// leaves on the card, and what a write refuses to touch.
#include "card/card_protocol.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "card/ntag_data.hpp"
#include "emulated_link.hpp"

namespace kavrol::host::card {
namespace {

using test::CardType;
using test::EmulatedLink;
using test::VirtualCard;

// Both key sets share cardKey and differ only in pwdKey. The Classic keys and NTAG password are
// derived from pwdKey and the UID, so a card protected with one set reads as Locked under the
// other.
const CardKeys KEYS{.cardKey = {1, 2, 3, 4, 5}, .pwdKey = {9, 8, 7, 6, 5, 4, 3}};
const CardKeys OTHER_KEYS{.cardKey = {1, 2, 3, 4, 5}, .pwdKey = {42}};
constexpr Token TOKEN = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                         0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
constexpr Token OTHER_TOKEN = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
                               0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
// NTAG cards get the seven-byte UID and Classic cards the four-byte one; blankCard picks between
// them by type.
const Bytes UID7 = {0x04, 0x51, 0x6A, 0x22, 0x7F, 0x61, 0x80};
const Bytes UID4 = {0xDE, 0xAD, 0x4B, 0x1D};

VirtualCard blankCard(CardType type) {
  const bool classic = type == CardType::Classic1K || type == CardType::Classic4K;
  return VirtualCard(type, classic ? UID4 : UID7);
}

// Each call opens a fresh EmulatedLink on the same VirtualCard, so whatever one write leaves on
// the card is what the next read or write finds. replaceToken defaults to false.
WriteOutcome write(VirtualCard& card, const CardKeys& keys, const Token& token, bool replace = false) {
  EmulatedLink link(card);
  return writeCard(link, keys, WriteRequest{.token = token, .replaceToken = replace});
}

ReadOutcome read(VirtualCard& card, const CardKeys& keys = KEYS) {
  EmulatedLink link(card);
  return readCard(link, keys);
}

std::string describe(const WriteOutcome& o) { return std::string(writeCodeName(o.code)) + " " + o.detail; }

// Pages 4 through 12 are the nine pages (36 bytes) that the "our record" case below fills from
// ntagData. The check is true only when all of them are zero.
bool ntagDataZero(const VirtualCard& card) {
  for (std::size_t p = 4; p <= 12; ++p)
    if (card.page(p) != std::array<std::uint8_t, 4>{}) return false;
  return true;
}

// The index of the first command that writes NTAG page `page`.
std::size_t commandWritingPage(const VirtualCard& card, std::uint8_t page) {
  // Only 13-byte commands with 0xA2 at offset 7 and the page number at offset 8 count as a write
  // of that page. When none matches, the test is marked failed and 0 is returned so the caller can
  // go on.
  const auto& commands = card.commands();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const auto& c = commands[i];
    if (c.size() == 13 && c[7] == 0xA2 && c[8] == page) return i;
  }
  ADD_FAILURE() << "no write of page " << int(page);
  return 0;
}

// The two key labels differ only in their last character, 'A' or 'B'.
TEST(CardProtocol, LabelsAndRecordTypeHaveTheirFixedWidths) {
  EXPECT_EQ(KEY_A_LABEL.size(), 16u);
  EXPECT_EQ(KEY_B_LABEL.size(), 16u);
  EXPECT_EQ(KEY_A_LABEL.substr(0, 15), KEY_B_LABEL.substr(0, 15));
  EXPECT_EQ(KEY_A_LABEL.back(), 'A');
  EXPECT_EQ(KEY_B_LABEL.back(), 'B');
  EXPECT_EQ(NTAG_LABEL.size(), 15u);
  EXPECT_EQ(RECORD_TYPE.size(), 11u);
  EXPECT_TRUE(RECORD_TYPE.ends_with(":c"));
}

// The family depends on bytes 13 and 14 of a Classic 1K answer-to-reset. Byte 14 value 0x01 is
// Classic1K, and 0x02 and 0x26 are unsupported Classic. Any other value, a changed byte 13, a
// 14-byte answer or a short unrelated answer all fall back to Ntag.
TEST(CardProtocol, FamilyFromTheAnswerToReset) {
  struct Case {
    Bytes atr;
    CardFamily family;
  };
  const Bytes base = VirtualCard(CardType::Classic1K, UID4).atr();
  auto withName = [&](std::uint8_t name) {
    Bytes atr = base;
    atr[14] = name;
    return atr;
  };
  Bytes notStorage = base;
  notStorage[13] = 0x01;
  const Case cases[] = {
      {withName(0x01), CardFamily::Classic1K},
      {withName(0x02), CardFamily::ClassicUnsupported},
      {withName(0x26), CardFamily::ClassicUnsupported},
      {withName(0x03), CardFamily::Ntag},
      {notStorage, CardFamily::Ntag},
      {Bytes(base.begin(), base.begin() + 14), CardFamily::Ntag},
      {{0x3B, 0x80, 0x80, 0x01, 0x01}, CardFamily::Ntag},
  };
  for (const Case& c : cases) EXPECT_EQ(cardFamily(c.atr), c.family);
}

// Each supported type: a blank card is written, protected, and reads back as
// the token, also on another terminal with the same keys.
TEST(CardProtocol, BlankCardsAreWrittenProtectedAndReadBack) {
  for (CardType type : {CardType::Classic1K, CardType::Ntag213, CardType::Ntag215, CardType::Ntag216}) {
    SCOPED_TRACE(test::cardTypeName(type));
    VirtualCard card = blankCard(type);
    ASSERT_EQ(read(card).kind, ReadKind::Blank);
    const WriteOutcome written = write(card, KEYS, TOKEN);
    ASSERT_EQ(written.code, WriteCode::Success) << describe(written);
    EXPECT_EQ(written.uid, card.uid());

    // The copy stands for a second terminal configured with the same keys; reading with it must
    // still yield the same digest.
    const CardKeys sameKeysElsewhere = KEYS;
    const ReadOutcome back = read(card, sameKeysElsewhere);
    EXPECT_EQ(back.kind, ReadKind::Token);
    EXPECT_EQ(back.digest, tokenDigest(KEYS.cardKey, TOKEN));
    EXPECT_EQ(read(card, OTHER_KEYS).kind, ReadKind::Locked);
    if (card.isClassic()) {
      // In block 7, key A from pwdKey and the UID fills the start. The four bytes at offsets 6 to
      // 9 must be the fixed values below, and key B starts at offset 10.
      const auto trailer = card.block(7);
      const ClassicKey keyA = classicKeyA(KEYS.pwdKey, card.uid());
      const ClassicKey keyB = classicKeyB(KEYS.pwdKey, card.uid());
      EXPECT_TRUE(std::equal(keyA.begin(), keyA.end(), trailer.begin()));
      EXPECT_EQ((std::array<std::uint8_t, 4>{trailer[6], trailer[7], trailer[8], trailer[9]}),
                (std::array<std::uint8_t, 4>{0x78, 0x77, 0x88, 0x69}));
      EXPECT_TRUE(std::equal(keyB.begin(), keyB.end(), trailer.begin() + 10));
    } else {
      // configPage differs by NTAG type. The first config page carries AUTH0 in byte 3, the next
      // carries ACCESS in byte 0, and the one after holds the password derived from pwdKey and the
      // UID.
      const std::size_t cfg0 = card.configPage();
      EXPECT_EQ(card.page(cfg0)[3], 0x04) << "AUTH0";
      EXPECT_EQ(card.page(cfg0 + 1)[0], 0x80) << "ACCESS";
      const NtagSecret secret = ntagSecret(KEYS.pwdKey, card.uid());
      EXPECT_EQ(card.page(cfg0 + 2), secret.pwd);
    }
  }
}

// On an NTAG215 the configuration starts at page 0x83, and the write must leave both whole pages
// as shown, not only the AUTH0 and ACCESS bytes.
TEST(CardProtocol, Ntag215KeepsItsConfigurationPagesWhereTheTypeHasThem) {
  VirtualCard card = blankCard(CardType::Ntag215);
  ASSERT_EQ(write(card, KEYS, TOKEN).code, WriteCode::Success);
  EXPECT_EQ(card.page(0x83), (std::array<std::uint8_t, 4>{0x04, 0x00, 0x00, 0x04}));
  EXPECT_EQ(card.page(0x84), (std::array<std::uint8_t, 4>{0x80, 0x05, 0x00, 0x00}));
}

// Cards that are not ours: what a read calls them and that a write leaves them as they were.
TEST(CardProtocol, CardsThatAreNotOursAreRefusedAndLeftAlone) {
  struct Case {
    const char* name;
    CardType type;
    void (*prepare)(VirtualCard&);
    ReadKind read;
    WriteCode write;
  };
  // Each case prepares a card, checks what a read calls it, then tries to write OTHER_TOKEN with
  // KEYS and expects a refusal. The third case shows that our record without protection counts as
  // Foreign, and the Classic 4K case is refused as NotNtag.
  const Case cases[] = {
      {"NFC-formatted NTAG with an empty message", CardType::Ntag215,
       [](VirtualCard& c) {
         // The same four bytes that CardNtagData classifies as an empty NDEF message, so the card
         // is formatted but not ours.
         c.setPage(4, {0x03, 0x00, 0xFE, 0x00});
       },
       ReadKind::Foreign, WriteCode::NotOurs},
      {"NTAG protected by someone else's password", CardType::Ntag213,
       [](VirtualCard& c) { ASSERT_EQ(write(c, OTHER_KEYS, TOKEN).code, WriteCode::Success); }, ReadKind::Locked,
       WriteCode::NotOurs},
      {"our record on an NTAG anyone can read", CardType::Ntag216,
       [](VirtualCard& c) {
         // Copies ntagData into pages 4 to 12 four bytes at a time, without setting any password
         // or AUTH0.
         const auto data = ntagData(TOKEN);
         for (std::size_t p = 0; p < 9; ++p)
           c.setPage(4 + p, {data[4 * p], data[4 * p + 1], data[4 * p + 2], data[4 * p + 3]});
       },
       ReadKind::Foreign, WriteCode::NotOurs},
      {"Classic with factory keys and data", CardType::Classic1K,
       [](VirtualCard& c) {
         c.setBlock(4, {'h', 'e', 'l', 'l', 'o'});
       },
       ReadKind::Foreign, WriteCode::NotOurs},
      {"Classic with someone else's keys", CardType::Classic1K,
       [](VirtualCard& c) { ASSERT_EQ(write(c, OTHER_KEYS, TOKEN).code, WriteCode::Success); }, ReadKind::Locked,
       WriteCode::NotOurs},
      {"Classic 4K", CardType::Classic4K, [](VirtualCard&) {}, ReadKind::Unsupported, WriteCode::NotNtag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualCard card = blankCard(c.type);
    c.prepare(card);
    EXPECT_EQ(read(card).kind, c.read);
    // The snapshot is taken after the read, so the comparison below covers only what the refused
    // write might have changed.
    const VirtualCard before = card;
    const WriteOutcome outcome = write(card, KEYS, OTHER_TOKEN);
    EXPECT_EQ(outcome.code, c.write) << describe(outcome);
    // Compares the first eleven blocks before and after the write.
    for (std::size_t b = 0; b < 11; ++b) EXPECT_EQ(card.block(b), before.block(b)) << "block " << b;
  }
}

// A card holding another token under our keys is refused with HasToken. Writing the token it
// already holds succeeds without change, and with replaceToken the data changes while keys,
// password and configuration stay as first issued.
TEST(CardProtocol, CardWithAnotherTokenIsReplacedOnlyWhenAsked) {
  for (CardType type : {CardType::Classic1K, CardType::Ntag215}) {
    SCOPED_TRACE(test::cardTypeName(type));
    VirtualCard card = blankCard(type);
    ASSERT_EQ(write(card, KEYS, TOKEN).code, WriteCode::Success);
    const VirtualCard issued = card;

    EXPECT_EQ(write(card, KEYS, OTHER_TOKEN).code, WriteCode::HasToken);
    EXPECT_EQ(read(card).digest, tokenDigest(KEYS.cardKey, TOKEN));
    // The same token again is no overwrite.
    EXPECT_EQ(write(card, KEYS, TOKEN).code, WriteCode::Success);

    const WriteOutcome replaced = write(card, KEYS, OTHER_TOKEN, true);
    ASSERT_EQ(replaced.code, WriteCode::Success) << describe(replaced);
    EXPECT_EQ(read(card).digest, tokenDigest(KEYS.cardKey, OTHER_TOKEN));
    // The card keeps its keys: trailer, password and configuration are untouched.
    if (card.isClassic()) {
      EXPECT_EQ(card.block(7), issued.block(7));
    } else {
      // Compares the four configuration pages starting at configPage.
      for (std::size_t p = card.configPage(); p < card.configPage() + 4; ++p) EXPECT_EQ(card.page(p), issued.page(p));
    }
  }
}

// A failure at any step of the protection leaves the user pages zeroed and
// the card blank for the next try.
TEST(CardProtocol, FailedProtectionStepLeavesTheDataPagesZeroed) {
  // A clean run is used only to find where the write sends the password page (0x83 + 2 on an
  // NTAG215).
  VirtualCard clean = blankCard(CardType::Ntag215);
  ASSERT_EQ(write(clean, KEYS, TOKEN).code, WriteCode::Success);
  const std::size_t firstProtectionStep = commandWritingPage(clean, 0x83 + 2);
  for (std::size_t step = 0; step < 5; ++step) {
    SCOPED_TRACE("protection step " + std::to_string(step + 1));
    VirtualCard card = blankCard(CardType::Ntag215);
    // Each of the five runs fails a different command, counting on from that position, so every
    // protection command in turn is the one that fails.
    card.failCommand(firstProtectionStep + step + 1);
    const WriteOutcome outcome = write(card, KEYS, TOKEN);
    EXPECT_EQ(outcome.code, WriteCode::WriteFailed) << describe(outcome);
    EXPECT_TRUE(ntagDataZero(card));
    // A blank card here has 0xFF in AUTH0, so an unchanged value shows the protection was never
    // switched on.
    EXPECT_EQ(card.page(0x83)[3], 0xFF) << "AUTH0 untouched";
    EXPECT_EQ(read(card).kind, ReadKind::Blank);
    EXPECT_EQ(write(card, KEYS, TOKEN).code, WriteCode::Success);
  }
}

// The first data write has already changed the card, so failing the second checks that a write on
// a blank card wipes its own partial data. The card then reads as Blank again on both Classic and
// NTAG.
TEST(CardProtocol, FailedDataWriteOnABlankCardIsWipedOnClassicAndNtag) {
  for (CardType type : {CardType::Classic1K, CardType::Ntag213}) {
    SCOPED_TRACE(test::cardTypeName(type));
    VirtualCard clean = blankCard(type);
    ASSERT_EQ(write(clean, KEYS, TOKEN).code, WriteCode::Success);
    // The second data write: the first one has already changed the card.
    const auto& commands = clean.commands();
    const bool classic = type == CardType::Classic1K;
    const auto isDataWrite = [&](const Bytes& c) {
      // Classic data writes are recognised as 21-byte commands with 0xD6 at offset 1; NTAG page
      // writes use the same shape as commandWritingPage.
      return classic ? (c.size() == 21 && c[1] == 0xD6) : (c.size() == 13 && c[7] == 0xA2);
    };
    const auto first = std::find_if(commands.begin(), commands.end(), isDataWrite);
    // The position of the second data write in the clean run; failCommand gets that position plus
    // one.
    const std::size_t second =
        static_cast<std::size_t>(std::find_if(first + 1, commands.end(), isDataWrite) - commands.begin());
    VirtualCard card = blankCard(type);
    card.failCommand(second + 1);
    EXPECT_EQ(write(card, KEYS, TOKEN).code, WriteCode::WriteFailed);
    EXPECT_EQ(read(card).kind, ReadKind::Blank);
  }
}

TEST(CardProtocol, CardTakenAwayMidWriteEndsInAFailureNotAnError) {
  VirtualCard clean = blankCard(CardType::Ntag215);
  ASSERT_EQ(write(clean, KEYS, TOKEN).code, WriteCode::Success);
  const std::size_t total = clean.commands().size();
  const std::size_t firstDataWrite = commandWritingPage(clean, 4);
  // The card is removed just after the first data write, a few commands later, near the end and at
  // the last command. Each must end as a reported WriteFailed or VerifyFailed whose detail carries
  // the link's SCard error text, never as an exception.
  for (std::size_t at : {firstDataWrite + 1, firstDataWrite + 5, total - 2, total}) {
    SCOPED_TRACE("removed at command " + std::to_string(at));
    VirtualCard card = blankCard(CardType::Ntag215);
    card.removeAtCommand(at);
    const WriteOutcome outcome = write(card, KEYS, TOKEN);
    EXPECT_TRUE(outcome.code == WriteCode::WriteFailed || outcome.code == WriteCode::VerifyFailed) << describe(outcome);
    EXPECT_NE(outcome.detail.find("SCard"), std::string::npos) << outcome.detail;
  }
  VirtualCard gone = blankCard(CardType::Ntag215);
  // A card gone at the first command makes readCard return an Error outcome with a message, rather
  // than throw.
  gone.removeAtCommand(1);
  EmulatedLink link(gone);
  const ReadOutcome outcome = readCard(link, KEYS);
  EXPECT_EQ(outcome.kind, ReadKind::Error);
  EXPECT_FALSE(outcome.message.empty());
}

}  // namespace
}  // namespace kavrol::host::card
