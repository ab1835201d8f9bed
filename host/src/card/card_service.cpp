/*
 * Hands one write at a time from a command thread to the reader thread and reports cards to the
 * page. Commands update keys under stateMutex_, and a write places a PendingWrite in the single
 * slot under writeMutex_, then blocks on it. The reader thread's handleCard takes the slot: it
 * writes when a write is waiting, and otherwise reads the card and emits an event. The two mutexes
 * are never held together, and events are emitted after the locks are released.
 */
#include "card_service.hpp"

#include <algorithm>
#include <chrono>

#include "../failure.hpp"
#include "../log.hpp"

namespace kavrol::host::card {

namespace {

// A write the reader thread has already taken on is let finish rather than
// cut off by the requester's time-out: the card is being written right now.
constexpr std::chrono::seconds WRITE_UNDER_WAY_GRACE{10};

}  // namespace

// Shared by the requester and whichever thread answers it, so either may outlive the slot.
struct CardService::PendingWrite {
  WriteRequest request;
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<std::string> answer;  // empty text: written and verified

  void reply(std::string_view text) {
    {
      std::lock_guard lock(mutex);
      // The first answer wins. A cancel arriving after the card result, or a second reply, is
      // ignored.
      if (answer) return;
      answer = std::string(text);
    }
    // Notified after the lock is dropped, so woken waiters do not block on it.
    answered.notify_all();
  }

  std::optional<std::string> waitFor(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex);
    answered.wait_for(lock, time, [this] { return answer.has_value(); });
    return answer;
  }
};

const char* readerStateName(ReaderState state) {
  switch (state) {
    case ReaderState::Ready: return "ready";
    case ReaderState::NoKey: return "no-key";
    case ReaderState::NoReader:
    case ReaderState::Undetermined: return "no-reader";
  }
  return "no-reader";
}

std::int64_t writeTimeoutMs(std::optional<std::int64_t> requested) {
  // Example: no value gives 15000, 500 gives 1000, and 90000 gives 60000.
  if (!requested) return WRITE_TIMEOUT_DEFAULT_MS;
  return std::clamp(*requested, WRITE_TIMEOUT_MIN_MS, WRITE_TIMEOUT_MAX_MS);
}

CardService::CardService(EventSink sink) : sink_(std::move(sink)) {}

CardService::~CardService() { shutDown(); }

void CardService::emit(std::string_view name, const Json& payload) {
  if (sink_) sink_(name, payload);
}

void CardService::configure(std::string_view cardKey, std::string_view pwdKey) {
  auto card = decodeKey(cardKey);
  if (!card) throw Failure("card_key yaroqsiz");
  auto pwd = decodeKey(pwdKey);
  if (!pwd) throw Failure("pwd_key yaroqsiz");
  std::lock_guard lock(stateMutex_);
  keys_ = CardKeys{.cardKey = std::move(*card), .pwdKey = std::move(*pwd)};
}

std::string CardService::status() const {
  std::lock_guard lock(stateMutex_);
  return readerStateName(state_);
}

std::string CardService::uidDigest(std::string_view uid) const {
  std::optional<CardKeys> keys;
  {
    std::lock_guard lock(stateMutex_);
    keys = keys_;
  }
  const auto normalized = normalizeUid(uid);
  if (!normalized) throw Failure("uid yaroqsiz");
  if (!keys) throw Failure("no-key");
  return card::uidDigest(keys->cardKey, *normalized);
}

void CardService::writeCard(std::string_view tokenHex, std::optional<std::int64_t> timeoutMs, bool replaceToken) {
  // The checks run in order: token text, then keys, then shutdown. A malformed token is refused
  // even when no keys are set.
  const auto token = decodeToken(tokenHex);
  if (!token) throw Failure("token yaroqsiz");
  const std::chrono::milliseconds timeout(writeTimeoutMs(timeoutMs));
  {
    std::lock_guard lock(stateMutex_);
    if (!keys_) throw Failure("no-key");
  }
  auto pending = std::make_shared<PendingWrite>();
  pending->request = WriteRequest{.token = *token, .replaceToken = replaceToken};
  std::shared_ptr<PendingWrite> replaced;
  {
    std::lock_guard lock(writeMutex_);
    if (shutDown_) throw Failure(std::string(WRITE_SHUT_DOWN));
    replaced = std::exchange(pending_, pending);
  }
  // The displaced requester is answered outside the lock, so it wakes and throws with the
  // replacement text.
  if (replaced) replaced->reply(WRITE_REPLACED);

  std::optional<std::string> answer = pending->waitFor(timeout);
  if (!answer) {
    bool underWay = false;
    {
      std::lock_guard lock(writeMutex_);
      // Still in the slot means no other thread touched it, so it is withdrawn. Otherwise the
      // reader took it, or it was replaced, cancelled or shut down, in which case the answer is
      // already set and the grace wait returns at once.
      if (pending_ == pending) {
        pending_.reset();  // a card tapped later is not written for a requester who gave up
      } else {
        underWay = true;
      }
    }
    if (underWay) answer = pending->waitFor(WRITE_UNDER_WAY_GRACE);
    if (!answer) throw Failure("timeout");
  }
  // The empty answer means success; any other text, such as "has-token", reaches the page as the
  // Failure text.
  if (!answer->empty()) throw Failure(*answer);
}

void CardService::cancelWrite() {
  std::shared_ptr<PendingWrite> dropped;
  {
    std::lock_guard lock(writeMutex_);
    dropped = std::move(pending_);
  }
  // Only a write still in the slot is stopped. One the reader thread has already taken runs to its
  // end, and its result is dropped by reply.
  if (dropped) dropped->reply(WRITE_CANCELLED);
}

void CardService::shutDown() {
  std::shared_ptr<PendingWrite> dropped;
  {
    std::lock_guard lock(writeMutex_);
    // Set before the slot is emptied, so a writeCard arriving later throws at its shutdown check
    // instead of waiting.
    shutDown_ = true;
    dropped = std::move(pending_);
  }
  if (dropped) dropped->reply(WRITE_SHUT_DOWN);
}

void CardService::readerAttached(bool attached) {
  ReaderState now;
  {
    std::lock_guard lock(stateMutex_);
    // The state starts Undetermined and is never set to it again, so the first call always logs
    // and emits. Later calls emit only on a change.
    now = !attached ? ReaderState::NoReader : keys_ ? ReaderState::Ready : ReaderState::NoKey;
    if (now == state_) return;
    state_ = now;
  }
  logToFile("info", std::string("karta o'quvchi: ") + readerStateName(now));
  emit("nfc:reader", {{"state", readerStateName(now)}});
}

bool CardService::hasPendingWrite() const {
  std::lock_guard lock(writeMutex_);
  return pending_ != nullptr;
}

std::shared_ptr<CardService::PendingWrite> CardService::takePendingWrite() {
  std::lock_guard lock(writeMutex_);
  return std::move(pending_);
}

void CardService::handleCard(CardLink& link) {
  std::optional<CardKeys> keys;
  {
    std::lock_guard lock(stateMutex_);
    // The keys are copied, so a configure during card input and output cannot change them
    // mid-operation.
    keys = keys_;
  }
  // The slot is emptied before the key check, so a write waiting without keys is answered "no-key"
  // instead of being left until its time-out.
  const std::shared_ptr<PendingWrite> pending = takePendingWrite();
  if (!keys) {
    if (pending) {
      pending->reply("no-key");
    } else {
      emit("nfc:reader", {{"state", readerStateName(ReaderState::NoKey)}});
    }
    return;
  }
  if (pending) {
    writePending(link, *keys, *pending);
  } else {
    readAndReport(link, *keys);
  }
}

void CardService::writePending(CardLink& link, const CardKeys& keys, PendingWrite& pending) {
  const WriteOutcome outcome = card::writeCard(link, keys, pending.request);
  const std::string code = writeCodeName(outcome.code);
  if (outcome.code == WriteCode::Success) {
    logToFile("info", "karta yozildi");
  } else {
    logToFile("warn", "karta yozilmadi: " + code + (outcome.detail.empty() ? "" : ": " + outcome.detail));
  }
  // The requester gets only the code. The detail stays in the log.
  pending.reply(code);
}

void CardService::readAndReport(CardLink& link, const CardKeys& keys) {
  const ReadOutcome outcome = readCard(link, keys);
  Json event = {{"kind", readKindName(outcome.kind)}};
  if (outcome.kind == ReadKind::Token) event["digest"] = outcome.digest;
  if (outcome.kind == ReadKind::Error) {
    event["message"] = outcome.message;
    logToFile("warn", "karta o'qilmadi: " + outcome.message);
  } else {
    logToFile("info", std::string("karta o'qildi: ") + readKindName(outcome.kind));
  }
  emit("nfc:card", event);
}

void CardService::cardConnectFailed(const std::string& text) {
  logToFile("warn", "karta ulanmadi: " + text);
  // Reported in the same shape as a read error, so the page handles both alike.
  emit("nfc:card", {{"kind", "error"}, {"message", text}});
}

void CardService::cardRemoved() { emit("nfc:removed", nullptr); }

}  // namespace kavrol::host::card
