// The key: the passphrase rules, the key statement, and the protection that
// binds a key file to one user on one machine.
#include <gtest/gtest.h>

#include "db_key.hpp"
#include "key_protect.hpp"

namespace kavrol::host {
namespace {

TEST(DbKey, PassphraseFromTheEnvironment) {
  struct Case {
    std::optional<std::string> variable;
    std::optional<std::string> passphrase;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {" \t\n", std::nullopt},
      {"\xC2\xA0\xE3\x80\x80", std::nullopt},       // no-break space, ideographic space
      {"\xFF\xFEkey", std::nullopt},                // not UTF-8
      {"\xC0\xAFkey", std::nullopt},                // an overlong "/" is not UTF-8 either
      {"\xED\xA0\x80", std::nullopt},               // nor a surrogate
      {"\xEF\xBB\xBF \xE2\x80\xA8", std::nullopt},  // byte-order mark, line separator: the core's trim
      {" key ", " key "},                           // used exactly as set
      {"kalit", "kalit"},
  };
  for (const Case& c : cases) EXPECT_EQ(passphraseFrom(c.variable), c.passphrase) << c.variable.value_or("<unset>");
}

TEST(DbKey, KeyStatement) {
  EXPECT_EQ(DbKey(DbKey::Form::Passphrase, "kalit").pragma(), "PRAGMA key = 'kalit'");
  EXPECT_EQ(DbKey(DbKey::Form::Passphrase, "it's").pragma(), "PRAGMA key = 'it''s'");
  const std::string hex(64, 'a');
  EXPECT_EQ(DbKey(DbKey::Form::Raw, hex).pragma(), "PRAGMA key = \"x'" + hex + "'\"");
}

TEST(KeyProtect, OpensOnlyForTheSameUserOnTheSameMachine) {
  const UserIdentity me{"3d1219c7c4c5404aaa1f6d2a48adfda4", 1000};
  auto mine = userBoundKeyProtector(me, systemRandom());
  const Bytes key = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
  const Bytes blob = mine->protect(key);
  EXPECT_NE(blob, mine->protect(key));  // a fresh nonce every time
  EXPECT_EQ(mine->unprotect(blob), key);
  EXPECT_EQ(userBoundKeyProtector(me, systemRandom())->unprotect(blob), key);

  EXPECT_THROW(userBoundKeyProtector({me.machineId, 1001}, systemRandom())->unprotect(blob), KeyProtectError);
  EXPECT_THROW(userBoundKeyProtector({"ffffffffffffffffffffffffffffffff", 1000}, systemRandom())->unprotect(blob),
               KeyProtectError);
  Bytes damaged = blob;
  damaged[damaged.size() / 2] ^= 1;
  EXPECT_THROW(mine->unprotect(damaged), KeyProtectError);
  EXPECT_THROW(mine->unprotect(Bytes(10, 0)), KeyProtectError);
  EXPECT_THROW(userBoundKeyProtector({"", 1000}, systemRandom())->protect(key), KeyProtectError);
}

TEST(KeyProtect, SystemRandomFillsFreshBytes) {
  Bytes a(32), b(32);
  systemRandom().fill(a);
  systemRandom().fill(b);
  EXPECT_NE(a, b);
  EXPECT_NE(a, Bytes(32, 0));
}

}  // namespace
}  // namespace kavrol::host
