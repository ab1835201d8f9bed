// The card service: keys, reader state, the one pending write and the events
// for the page, with emulated cards handed over as the reader thread would;
// and its commands through the command table.
#include "card/card_service.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "app_control.hpp"
#include "card/pcsc_reader.hpp"
#include "commands.hpp"
#include "emulated_link.hpp"
#include "failure.hpp"
#include "log.hpp"
#include "runtime.hpp"

namespace kavrol::host::card {
namespace {

using test::CardType;
using test::EmulatedLink;
using test::VirtualCard;

// base64 of the bytes 01..10 and 11..1C.
constexpr const char* CARD_KEY_B64 = "AQIDBAUGBwgJCgsMDQ4PEA==";
// Written without the trailing padding, so every configure() call in the fixture also exercises
// unpadded input.
constexpr const char* PWD_KEY_B64 = "ERITFBUWFxgZGhscHQ";
// CARD_KEY and PWD_KEY are the raw bytes of the two base64 keys. The tests pass them straight to
// tokenDigest, classicKeyA and the like, so expected values are computed apart from the service.
const Bytes CARD_KEY = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const Bytes PWD_KEY = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};
// 32 hex digits, that is 16 bytes; a 4-digit, a 34-digit and a non-hex string are refused further
// down.
constexpr const char* TOKEN_HEX = "00112233445566778899aabbccddeeff";
constexpr const char* OTHER_TOKEN_HEX = "f0e1d2c3b4a5968778695a4b3c2d1e0f";
// A seven-byte UID for the NTAG cards; the Classic cards below get four-byte UIDs.
const Bytes UID7 = {0x04, 0x51, 0x6A, 0x22, 0x7F, 0x61, 0x80};

// Waits for a condition another thread brings about, for at most ten seconds.
template <typename Predicate>
bool eventually(Predicate predicate) {
  // Polls every 2 ms. On timeout it returns false rather than failing, so each caller wraps it in
  // EXPECT or ASSERT.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A log folder of its own, removed at the end.
struct LogFolder {
  std::filesystem::path path;
  LogFolder() {
    // mkdtemp rewrites the XXXXXX in place, hence the mutable buffer from name.data().
    std::string name = (std::filesystem::temp_directory_path() / "kavrol-card-log-XXXXXX").string();
    path = ::mkdtemp(name.data());
    setLogFolder(path);
  }
  ~LogFolder() {
    // Logging is pointed away from the folder before the folder is deleted.
    setLogFolder({});
    std::filesystem::remove_all(path);
  }
  std::string text() const {
    std::ifstream in(path / "logs" / "pos.log");
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
};

// The sink may be called from a write thread and from the test thread at once, so the list is
// guarded.
struct Events {
  std::mutex mutex;
  std::vector<std::pair<std::string, Json>> list;

  CardService::EventSink sink() {
    // The lambda holds this, so Events must outlive the service. In the fixture, events is
    // declared before service, so it is built first and destroyed last.
    return [this](std::string_view name, const Json& payload) {
      std::lock_guard lock(mutex);
      list.emplace_back(std::string(name), payload);
    };
  }
  std::vector<std::pair<std::string, Json>> taken() {
    std::lock_guard lock(mutex);
    // Empties the list, so each check sees only the events since the previous call.
    return std::exchange(list, {});
  }
};

// The outcome of a write command: "" on success, else the failure text.
std::string outcomeOf(CardService& service, const char* token, std::optional<std::int64_t> timeoutMs,
                      bool replace = false) {
  // Turns a Failure into its text so outcomes compare as strings; any other exception still
  // propagates.
  try {
    service.writeCard(token, timeoutMs, replace);
    return "";
  } catch (const Failure& e) {
    return e.what();
  }
}

class CardServiceTest : public ::testing::Test {
 protected:
  Events events;
  CardService service{events.sink()};

  void configure() { service.configure(CARD_KEY_B64, PWD_KEY_B64); }

  // Starts a write on another thread and returns once it is pending.
  std::future<std::string> startWrite(const char* token, std::int64_t timeoutMs = 60'000, bool replace = false) {
    // token, timeoutMs and replace are captured by value. The wait below ensures a tap that
    // follows finds the write registered; otherwise the card would be read as blank instead of
    // written.
    auto write = std::async(std::launch::async, [=, this] { return outcomeOf(service, token, timeoutMs, replace); });
    EXPECT_TRUE(eventually([&] { return service.hasPendingWrite(); }));
    return write;
  }

  void tap(VirtualCard& card) {
    // A fresh link per tap; its constructor resets the card, so no authentication carries over
    // from an earlier tap.
    EmulatedLink link(card);
    service.handleCard(link);
  }
};

// Dereferences the decoded token, so only valid hex may be passed.
std::string digestOf(const char* tokenHex) { return tokenDigest(CARD_KEY, *decodeToken(tokenHex)); }

TEST(CardServiceRules, WriteTimeoutIsBounded) {
  // No timeout gives 15 s; given values are clamped to 1..60 s, so 100 becomes 1000 and 120000
  // becomes 60000.
  EXPECT_EQ(writeTimeoutMs(std::nullopt), 15'000);
  EXPECT_EQ(writeTimeoutMs(100), 1'000);
  EXPECT_EQ(writeTimeoutMs(120'000), 60'000);
  EXPECT_EQ(writeTimeoutMs(4'321), 4'321);
}

TEST(CardServiceRules, TheContactlessInterfaceIsChosen) {
  struct Case {
    std::vector<std::string> names;
    std::optional<std::string> chosen;
  };
  // PICC is preferred to SAM, a lone unlabelled reader is taken, and a lone SAM or an empty list
  // gives none. The lowercase name shows that matching is case-sensitive.
  const Case cases[] = {
      {{"ACS ACR1252 1S CL Reader SAM 00 00", "ACS ACR1252 1S CL Reader PICC 00 01"},
       "ACS ACR1252 1S CL Reader PICC 00 01"},
      {{"Generic Smart Card Reader 00 00", "ACS ACR122U PICC Interface 00 00"}, "ACS ACR122U PICC Interface 00 00"},
      {{"ACS ACR122 0"}, "ACS ACR122 0"},
      {{"ACS ACR1252 1S CL Reader SAM 00 00"}, std::nullopt},
      {{"acs acr122u picc interface"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseReader(c.names), c.chosen);
}

TEST_F(CardServiceTest, KeysAreCheckedInOrderAndPaddingIsOptional) {
  struct Case {
    const char* cardKey;
    const char* pwdKey;
    std::string failure;
  };
  // Both keys are bad in the third case but only card_key is reported, so the card key is checked
  // first. An empty key and a lone "=" are refused.
  const Case cases[] = {
      {"AQID", "BAUG", ""},
      {"AQID==", "BAUG=", ""},
      {"AQ.D", "BA.G", "card_key yaroqsiz"},
      {"AQID", "BA G", "pwd_key yaroqsiz"},
      {"", "BAUG", "card_key yaroqsiz"},
      {"AQID", "=", "pwd_key yaroqsiz"},
  };
  for (const Case& c : cases) {
    std::string failure;
    try {
      service.configure(c.cardKey, c.pwdKey);
    } catch (const Failure& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, c.failure) << c.cardKey << " " << c.pwdKey;
  }
  // The padded and the bare key give the same digests.
  service.configure("AQID", "BAUG");
  // Digests agree across padded and bare keys, and across upper- and lowercase UIDs.
  const std::string bare = service.uidDigest("04A1B2C3");
  service.configure("AQID==", "BAUG");
  EXPECT_EQ(service.uidDigest("04a1b2c3"), bare);
}

TEST_F(CardServiceTest, ReaderStateIsAnnouncedWhenItChanges) {
  EXPECT_EQ(service.status(), "no-reader");
  service.readerAttached(true);
  // A second attach with no change emits nothing; the three expected events below rely on it.
  service.readerAttached(true);
  EXPECT_EQ(service.status(), "no-key");
  configure();
  service.readerAttached(true);
  EXPECT_EQ(service.status(), "ready");
  service.readerAttached(false);
  EXPECT_EQ(service.status(), "no-reader");
  const auto list = events.taken();
  std::vector<std::string> states;
  for (const auto& [name, payload] : list) {
    EXPECT_EQ(name, "nfc:reader");
    states.push_back(payload.at("state"));
  }
  EXPECT_EQ(states, (std::vector<std::string>{"no-key", "ready", "no-reader"}));
}

TEST_F(CardServiceTest, TappedCardsAreReportedAsTheirKind) {
  VirtualCard card(CardType::Ntag215, UID7);
  tap(card);
  auto list = events.taken();
  ASSERT_EQ(list.size(), 1u) << "no keys: the state is announced, the card is not read";
  EXPECT_EQ(list[0].first, "nfc:reader");
  EXPECT_EQ(list[0].second.at("state"), "no-key");

  // After configure, the first tap reads blank. The tap that satisfies the write adds no nfc:card
  // event. The next tap reads the token back, so exactly three events follow.
  configure();
  tap(card);
  auto write = startWrite(TOKEN_HEX);
  tap(card);
  EXPECT_EQ(write.get(), "");
  tap(card);
  service.cardRemoved();
  list = events.taken();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].second, (Json{{"kind", "blank"}}));
  EXPECT_EQ(list[1].first, "nfc:card");
  EXPECT_EQ(list[1].second, (Json{{"kind", "token"}, {"digest", digestOf(TOKEN_HEX)}}));
  EXPECT_EQ(list[2].first, "nfc:removed");

  // The card is gone at the very next command, so the read fails and reports kind "error" with a
  // message.
  card.removeAtCommand(1);
  tap(card);
  list = events.taken();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].second.at("kind"), "error");
  EXPECT_FALSE(list[0].second.at("message").get<std::string>().empty());
}

TEST_F(CardServiceTest, ACardHoldingATokenIsOverwrittenOnlyWhenTheRequestSaysSo) {
  configure();
  VirtualCard card(CardType::Ntag213, UID7);
  auto first = startWrite(TOKEN_HEX);
  tap(card);
  ASSERT_EQ(first.get(), "");

  // The same card left lying on the reader when the next write starts.
  auto keep = startWrite(OTHER_TOKEN_HEX);
  tap(card);
  EXPECT_EQ(keep.get(), "has-token");
  auto replace = startWrite(OTHER_TOKEN_HEX, 60'000, true);
  tap(card);
  EXPECT_EQ(replace.get(), "");
  tap(card);
  const auto list = events.taken();
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back().second.at("digest"), digestOf(OTHER_TOKEN_HEX));
}

TEST_F(CardServiceTest, ASecondWriteReplacesTheFirstWhoseWaiterIsTold) {
  configure();
  auto first = startWrite(TOKEN_HEX);
  // Started directly rather than through startWrite: the first write is still pending, so
  // hasPendingWrite would already be true.
  auto second = std::async(std::launch::async, [&] { return outcomeOf(service, OTHER_TOKEN_HEX, 60'000); });
  EXPECT_EQ(first.get(), WRITE_REPLACED);
  // Waits for the second write to be registered before tapping, since the first one's release
  // alone does not show that.
  ASSERT_TRUE(eventually([&] { return service.hasPendingWrite(); }));
  VirtualCard card(CardType::Classic1K, {0xDE, 0xAD, 0x4B, 0x1D});
  tap(card);
  EXPECT_EQ(second.get(), "");
  tap(card);
  EXPECT_EQ(events.taken().back().second.at("digest"), digestOf(OTHER_TOKEN_HEX));
}

TEST_F(CardServiceTest, CancelledAndTimedOutWritesLeaveNothingPending) {
  configure();
  auto cancelled = startWrite(TOKEN_HEX);
  service.cancelWrite();
  EXPECT_EQ(cancelled.get(), WRITE_CANCELLED);
  EXPECT_FALSE(service.hasPendingWrite());

  // 100 ms is clamped to 1000 ms, so this blocks about a second before "timeout".
  EXPECT_EQ(outcomeOf(service, TOKEN_HEX, 100), "timeout");
  EXPECT_FALSE(service.hasPendingWrite()) << "a card tapped later is not written";
  VirtualCard card(CardType::Ntag215, UID7);
  tap(card);
  EXPECT_EQ(events.taken().back().second.at("kind"), "blank");
}

TEST_F(CardServiceTest, WritesAreRefusedBeforeTheyWait) {
  // Without keys the write fails at once with "no-key" rather than waiting out its timeout.
  EXPECT_EQ(outcomeOf(service, TOKEN_HEX, 1000), "no-key");
  configure();
  for (const char* bad : {"", "0011", "00112233445566778899aabbccddeeffaa", "zz112233445566778899aabbccddeeff"})
    EXPECT_EQ(outcomeOf(service, bad, 1000), "token yaroqsiz") << bad;
  EXPECT_FALSE(service.hasPendingWrite());
}

TEST_F(CardServiceTest, NoDiagnosticLineHoldsASecret) {
  const LogFolder logs;
  configure();
  VirtualCard ntag(CardType::Ntag215, UID7);
  VirtualCard classic(CardType::Classic1K, {0xDE, 0xAD, 0x4B, 0x1D});
  for (VirtualCard* card : {&ntag, &classic}) {
    auto write = startWrite(TOKEN_HEX);
    tap(*card);
    EXPECT_EQ(write.get(), "");
    tap(*card);
    // Failures at each step of a rewrite and of a read, with their diagnostics.
    for (std::size_t at = 1; at <= card->commands().size() / 2; ++at) {
      // A copy keeps the original untouched; it carries the command history, and the fault offsets
      // count from that history.
      VirtualCard faulty = *card;
      faulty.failCommand(at);
      auto rewrite = startWrite(OTHER_TOKEN_HEX, 60'000, true);
      tap(faulty);
      // Only the diagnostics matter here, so the outcome is discarded.
      rewrite.get();
      faulty.removeAtCommand(at);
      tap(faulty);
    }
  }
  std::string diagnostics = logs.text();
  for (const auto& [name, payload] : events.taken())
    if (payload.contains("message")) diagnostics += payload.at("message").get<std::string>() + "\n";
  // Proves that the log and the link errors were really captured; without this the absence checks
  // below would pass on empty text.
  ASSERT_NE(diagnostics.find("karta yozildi"), std::string::npos);
  ASSERT_NE(diagnostics.find("SCard"), std::string::npos);

  const Token token = *decodeToken(TOKEN_HEX);
  std::vector<Bytes> secrets = {CARD_KEY, PWD_KEY, Bytes(token.begin(), token.end())};
  for (const Bytes& uid : {ntag.uid(), classic.uid()}) {
    const ClassicKey a = classicKeyA(PWD_KEY, uid);
    const ClassicKey b = classicKeyB(PWD_KEY, uid);
    const NtagSecret n = ntagSecret(PWD_KEY, uid);
    secrets.push_back(Bytes(a.begin(), a.end()));
    secrets.push_back(Bytes(b.begin(), b.end()));
    secrets.push_back(Bytes(n.pwd.begin(), n.pwd.end()));
    // The load-key command FF 82 00 00 06 followed by key A, as the reader would receive it.
    Bytes loadKey = {0xFF, 0x82, 0x00, 0x00, 0x06};
    loadKey.insert(loadKey.end(), a.begin(), a.end());
    secrets.push_back(loadKey);
  }
  // Each secret is searched as lowercase, uppercase and space-separated uppercase hex; {0x0A,
  // 0xFF} gives "0aff", "0AFF" and "0A FF". The substr drops the trailing space.
  const auto hexForms = [](const Bytes& bytes) {
    std::string lower, upper, spaced;
    for (std::uint8_t byte : bytes) {
      char text[4];
      std::snprintf(text, sizeof text, "%02x", byte);
      lower += text;
      std::snprintf(text, sizeof text, "%02X", byte);
      upper += text;
      spaced += std::string(text) + " ";
    }
    return std::vector<std::string>{lower, upper, spaced.substr(0, spaced.size() - 1)};
  };
  std::vector<std::string> forbidden = {digestOf(TOKEN_HEX), digestOf(OTHER_TOKEN_HEX)};
  for (const Bytes& secret : secrets)
    for (const std::string& form : hexForms(secret)) forbidden.push_back(form);
  for (const std::string& text : forbidden) EXPECT_EQ(diagnostics.find(text), std::string::npos) << text;
}

// The program leaving releases a write waiting for a card at once instead of
// holding the exit until the write's time is up.
TEST(CardServiceCommands, LeavingReleasesAPendingWrite) {
  // Counts calls to restart and exit, so the test can check that leaving happened exactly once.
  struct Leaving final : AppControl {
    int left = 0;
    void minimizeWindow() override {}
    void zoomView(std::int64_t) override {}
    void restart() override { ++left; }
    void exit() override { ++left; }
  } app;
  // No event sink is needed here, so the service gets nullptr.
  CardService service(nullptr);
  service.configure(CARD_KEY_B64, PWD_KEY_B64);
  std::promise<CallOutcome> written;
  {
    Runtime runtime;
    HostContext host{.app = &app, .runtime = &runtime, .cards = &service};
    // An empty result means the answer is deferred to the callback, which receives it when the
    // write ends.
    const auto now = dispatchCall(host, "nfc_write_card", {{"tokenHex", TOKEN_HEX}, {"timeoutMs", 60'000}},
                                  [&](CallOutcome outcome) { written.set_value(std::move(outcome)); });
    ASSERT_FALSE(now.has_value());
    ASSERT_TRUE(eventually([&] { return service.hasPendingWrite(); }));
    // app_exit must return while the write is still pending. The inner scope then ends, destroying
    // the runtime before the outcome is awaited.
    const CallOutcome exit = callCommand(host, "app_exit", nullptr);
    EXPECT_TRUE(exit.ok) << exit.error;
  }
  EXPECT_EQ(app.left, 1);
  const CallOutcome outcome = written.get_future().get();
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.error, WRITE_SHUT_DOWN);
  // Once shut down, the service refuses new writes at once with the same text, even with no
  // timeout given.
  HostContext after{.cards = &service};
  EXPECT_EQ(callCommand(after, "nfc_write_card", {{"tokenHex", TOKEN_HEX}}).error, WRITE_SHUT_DOWN);
}

TEST(CardServiceCommands, CommandsAnswerThroughTheTable) {
  CardService service(nullptr);
  HostContext host{.cards = &service};
  const auto call = [&](const char* name, const Json& args) { return callCommand(host, name, args); };
  EXPECT_EQ(call("nfc_status", nullptr).value, "no-reader");
  // With no keys a well-formed UID gets "no-key" but a malformed one gets "uid yaroqsiz", so the
  // UID is checked before the keys.
  EXPECT_EQ(call("nfc_uid_digest", {{"uid", "04A1B2C3"}}).error, "no-key");
  EXPECT_EQ(call("nfc_uid_digest", {{"uid", "04:A1"}}).error, "uid yaroqsiz");
  EXPECT_EQ(call("nfc_configure", {{"cardKey", "A*"}, {"pwdKey", "AQID"}}).error, "card_key yaroqsiz");
  EXPECT_TRUE(call("nfc_configure", {{"cardKey", CARD_KEY_B64}, {"pwdKey", PWD_KEY_B64}}).ok);
  const CallOutcome lower = call("nfc_uid_digest", {{"uid", "04a1b2c3"}});
  ASSERT_TRUE(lower.ok) << lower.error;
  EXPECT_EQ(lower.value, call("nfc_uid_digest", {{"uid", "04A1B2C3"}}).value);
  EXPECT_EQ(lower.value, uidDigest(CARD_KEY, "04A1B2C3"));
  // An odd digit count and a 33-digit UID are both refused.
  for (const char* uid : {"ABC", "0123456789ABCDEF0123456789ABCDEF0"})
    EXPECT_EQ(call("nfc_uid_digest", {{"uid", uid}}).error, "uid yaroqsiz");
  // Cancelling with nothing pending still succeeds.
  EXPECT_TRUE(call("nfc_cancel_write", nullptr).ok);
  EXPECT_EQ(call("nfc_write_card", {{"tokenHex", "00"}}).error, "token yaroqsiz");
  // A missing tokenHex fails in argument parsing, and the error names the command.
  EXPECT_NE(call("nfc_write_card", Json::object()).error.find("invalid args for command `nfc_write_card`"),
            std::string::npos);
  // Without a service (a host without cards) the state reads as no reader.
  HostContext none;
  EXPECT_EQ(callCommand(none, "nfc_status", nullptr).value, "no-reader");
  EXPECT_EQ(callCommand(none, "nfc_write_card", {{"tokenHex", TOKEN_HEX}}).error, "ichki xato");
}

}  // namespace
}  // namespace kavrol::host::card
