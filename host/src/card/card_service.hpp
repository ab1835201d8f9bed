// The card service: the keys held in memory, the reader's state, the one
// pending write, and what happens to a card the reader thread hands over. Card
// input and output happen only on the reader thread (pcsc_reader); the
// commands only touch the state here, each lock held just to read or replace
// a value.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "card_protocol.hpp"
#include "kavrol/boundary/json.hpp"

namespace kavrol::host::card {

enum class ReaderState { Undetermined, Ready, NoReader, NoKey };

// The name the page knows: "ready", "no-reader", "no-key" (undetermined is
// reported as "no-reader").
const char* readerStateName(ReaderState state);

inline constexpr std::int64_t WRITE_TIMEOUT_DEFAULT_MS = 15'000;
inline constexpr std::int64_t WRITE_TIMEOUT_MIN_MS = 1'000;
inline constexpr std::int64_t WRITE_TIMEOUT_MAX_MS = 60'000;
std::int64_t writeTimeoutMs(std::optional<std::int64_t> requested);

// What a waiting write is told when it ends without a card outcome.
inline constexpr std::string_view WRITE_CANCELLED = "bekor qilindi";
inline constexpr std::string_view WRITE_REPLACED = "yangi so'rov bilan almashtirildi";
inline constexpr std::string_view WRITE_SHUT_DOWN = "dastur yopilmoqda";

class CardService {
 public:
  // Receives the events for the page (`nfc:reader`, `nfc:card`,
  // `nfc:removed`); called on the reader thread.
  using EventSink = std::function<void(std::string_view name, const Json& payload)>;

  explicit CardService(EventSink sink);
  CardService(const CardService&) = delete;
  ~CardService();

  // The commands. Each throws Failure with the text the page gets.
  void configure(std::string_view cardKey, std::string_view pwdKey);
  std::string status() const;
  // Waits, on the caller's thread, until a card is written or the time is up.
  void writeCard(std::string_view tokenHex, std::optional<std::int64_t> timeoutMs, bool replaceToken);
  void cancelWrite();
  std::string uidDigest(std::string_view uid) const;

  // The program is leaving: a waiting write ends at once, new ones are refused.
  void shutDown();

  // The reader thread's side.
  void readerAttached(bool attached);
  bool hasPendingWrite() const;
  // Reads the card, or writes it when a write is pending.
  void handleCard(CardLink& link);
  void cardConnectFailed(const std::string& text);
  void cardRemoved();

 private:
  struct PendingWrite;

  void emit(std::string_view name, const Json& payload);
  std::shared_ptr<PendingWrite> takePendingWrite();
  void writePending(CardLink& link, const CardKeys& keys, PendingWrite& pending);
  void readAndReport(CardLink& link, const CardKeys& keys);

  EventSink sink_;
  mutable std::mutex stateMutex_;  // keys and reader state
  std::optional<CardKeys> keys_;
  ReaderState state_ = ReaderState::Undetermined;
  mutable std::mutex writeMutex_;  // the pending-write slot
  std::shared_ptr<PendingWrite> pending_;
  bool shutDown_ = false;
};

}  // namespace kavrol::host::card
