// Staff cards through the real PC/SC stack: pcscd with the vpcd driver, a
// virtual card on its reader, the host's reader thread and card service.
// Run inside scripts/card-fixture.sh, which provides the reader.
#include <PCSC/winscard.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include "card/card_service.hpp"
#include "card/pcsc_link.hpp"
#include "card/pcsc_reader.hpp"
#include "failure.hpp"
#include "vpcd_card.hpp"

namespace kavrol::host::card {
namespace {

using test::CardType;
using test::VirtualCard;
using test::VpcdCard;

constexpr auto PATIENCE = std::chrono::seconds(15);
const Bytes UID7 = {0x04, 0x3C, 0x19, 0x52, 0x7A, 0x5E, 0x80};
constexpr const char* TOKEN_HEX = "7f1e2d3c4b5a69788796a5b4c3d2e1f0";
const CardKeys KEYS{.cardKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
                    .pwdKey = {17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}};

std::optional<std::uint16_t> fixturePort() {
  const char* port = std::getenv("KAVROL_VPCD_PORT");
  if (port == nullptr) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoi(port));
}

// The events the service hands to the page, waited for one by one.
class PageEvents {
 public:
  CardService::EventSink sink() {
    return [this](std::string_view name, const Json& payload) {
      {
        std::lock_guard lock(mutex_);
        events_.push_back({{"name", std::string(name)}, {"payload", payload}});
      }
      arrived_.notify_all();
    };
  }
  // The first event not yet taken that matches; nullopt after PATIENCE.
  std::optional<Json> next(const std::function<bool(const Json&)>& matches) {
    std::unique_lock lock(mutex_);
    std::optional<Json> found;
    arrived_.wait_for(lock, PATIENCE, [&] {
      for (; taken_ < events_.size(); ++taken_) {
        if (matches(events_[taken_])) {
          found = events_[taken_++];
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Json> events_;
  std::size_t taken_ = 0;
};

auto named(const char* name) {
  return [name](const Json& e) { return e.at("name") == name; };
}
auto readerState(const char* state) {
  return [state](const Json& e) { return e.at("name") == "nfc:reader" && e.at("payload").at("state") == state; };
}

// Waits until the reader reports `flag` (empty, a card present).
bool waitForReader(SCARDCONTEXT context, const std::string& reader, DWORD flag) {
  SCARD_READERSTATE state{};
  state.szReader = reader.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    const LONG rc = SCardGetStatusChange(context, 400, &state, 1);
    if (rc != SCARD_S_SUCCESS && rc != SCARD_E_TIMEOUT) return false;
    state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    if (state.dwEventState & flag) return true;
  }
  return false;
}

void expectProtected(std::mutex& cardMutex, const VirtualCard& card) {
  std::lock_guard lock(cardMutex);
  EXPECT_EQ(card.page(0x83)[3], 0x04) << "AUTH0";
  EXPECT_EQ(card.page(0x84)[0], 0x80) << "ACCESS";
}

TEST(CardPcsc, BindsABlankNtag215ThroughTheReader) {
  const auto port = fixturePort();
  if (!port) GTEST_SKIP() << "needs the reader of scripts/card-fixture.sh";
  PageEvents events;
  CardService service(events.sink());
  PcscReader reader(service);
  ASSERT_TRUE(events.next(readerState("no-key"))) << "the reader was not found";
  service.configure("AQIDBAUGBwgJCgsMDQ4PEA", "ERITFBUWFxgZGhscHQ");
  ASSERT_TRUE(events.next(readerState("ready")));

  std::mutex cardMutex;
  VirtualCard card(CardType::Ntag215, UID7);
  auto write = std::async(std::launch::async, [&]() -> std::string {
    try {
      service.writeCard(TOKEN_HEX, 20'000, false);
      return "";
    } catch (const Failure& e) {
      return e.what();
    }
  });
  {
    VpcdCard onTheReader(card, cardMutex, *port);
    EXPECT_EQ(write.get(), "");
    expectProtected(cardMutex, card);
  }
  ASSERT_TRUE(events.next(named("nfc:removed")));

  // Tapped again, the card reads as its token: the page gets the digest only.
  VpcdCard again(card, cardMutex, *port);
  const auto read = events.next(named("nfc:card"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at("payload"),
            (Json{{"kind", "token"}, {"digest", tokenDigest(KEYS.cardKey, *decodeToken(TOKEN_HEX))}}));
}

// The card protocol alone on the reader, timed: what a cashier waits for once
// the card lies on the reader.
TEST(CardPcsc, WritesABlankNtag215Directly) {
  const auto port = fixturePort();
  if (!port) GTEST_SKIP() << "needs the reader of scripts/card-fixture.sh";
  SCARDCONTEXT context = 0;
  ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context), SCARD_S_SUCCESS);
  const std::string readerName = "ACS ACR122U PICC Interface 00 00";
  // A card of an earlier test may still be seen as present: the driver is polled.
  ASSERT_TRUE(waitForReader(context, readerName, SCARD_STATE_EMPTY)) << "the reader is not empty";
  std::mutex cardMutex;
  VirtualCard card(CardType::Ntag215, UID7);
  VpcdCard onTheReader(card, cardMutex, *port);
  ASSERT_TRUE(waitForReader(context, readerName, SCARD_STATE_PRESENT)) << "the card was not seen";

  {
    PcscLink link(context, readerName);
    const auto start = std::chrono::steady_clock::now();
    const WriteOutcome outcome = writeCard(link, KEYS, WriteRequest{.token = *decodeToken(TOKEN_HEX)});
    const auto took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(outcome.code, WriteCode::Success) << outcome.detail;
    std::cout << "card write, blank NTAG215 through pcscd: " << took.count() << " ms\n";
  }
  expectProtected(cardMutex, card);
  SCardReleaseContext(context);
}

// The reader goes away with the PC/SC service and comes back with a new one:
// the page is told "no-reader", then "ready" again.
TEST(CardPcsc, ReaderUnpluggedAndPluggedBack) {
  const char* pid = std::getenv("KAVROL_PCSCD_PID");
  const char* readers = std::getenv("KAVROL_PCSCD_READERS");
  if (!fixturePort() || pid == nullptr || readers == nullptr) GTEST_SKIP() << "needs scripts/card-fixture.sh";
  PageEvents events;
  CardService service(events.sink());
  service.configure("AQIDBAUGBwgJCgsMDQ4PEA", "ERITFBUWFxgZGhscHQ");
  PcscReader reader(service);
  ASSERT_TRUE(events.next(readerState("ready")));

  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  ASSERT_TRUE(events.next(readerState("no-reader")));

  std::string config = readers;
  char* argv[] = {const_cast<char*>("pcscd"), const_cast<char*>("-f"), const_cast<char*>("-c"), config.data(), nullptr};
  // The stopped service's pid file goes with it; until then a new one refuses to start.
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::filesystem::exists("/run/pcscd/pcscd.pid") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  pid_t again = -1;
  ASSERT_EQ(posix_spawnp(&again, "pcscd", nullptr, nullptr, argv, environ), 0);
  ASSERT_GT(again, 0) << "pcscd did not start again";
  EXPECT_TRUE(events.next(readerState("ready")));
  kill(again, SIGTERM);
  waitpid(again, nullptr, 0);
}

}  // namespace
}  // namespace kavrol::host::card
