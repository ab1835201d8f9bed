#include "pcsc_reader.hpp"

#include <PCSC/winscard.h>

#include <chrono>

#include "../log.hpp"
#include "pcsc_link.hpp"

namespace kavrol::host::card {

namespace {

constexpr std::chrono::seconds LOOK_AGAIN_AFTER{3};
constexpr DWORD WATCH_MS = 400;

std::vector<std::string> listReaders(SCARDCONTEXT context) {
  DWORD length = 0;
  if (SCardListReaders(context, nullptr, nullptr, &length) != SCARD_S_SUCCESS || length == 0) return {};
  std::string buffer(length, '\0');
  if (SCardListReaders(context, nullptr, buffer.data(), &length) != SCARD_S_SUCCESS) return {};
  // A list of names each ended by a zero, the whole list by another.
  std::vector<std::string> names;
  for (std::size_t at = 0; at < buffer.size() && buffer[at] != '\0';) {
    names.emplace_back(buffer.c_str() + at);
    at += names.back().size() + 1;
  }
  return names;
}

}  // namespace

std::optional<std::string> chooseReader(const std::vector<std::string>& names) {
  std::optional<std::string> chosen;
  for (const std::string& name : names) {
    const bool supported = name.find("ACR122") != std::string::npos || name.find("ACR1252") != std::string::npos;
    if (!supported || name.find("SAM") != std::string::npos) continue;
    if (name.find("PICC") != std::string::npos) return name;
    if (!chosen) chosen = name;
  }
  return chosen;
}

PcscReader::PcscReader(CardService& service) : service_(service), thread_([this] { run(); }) {}

PcscReader::~PcscReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (context_) SCardCancel(static_cast<SCARDCONTEXT>(*context_));
  }
  wake_.notify_all();
  thread_.join();
}

bool PcscReader::pause(std::chrono::milliseconds time) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, time, [this] { return stopping_; });
}

void PcscReader::run() {
  for (;;) {
    SCARDCONTEXT context = 0;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if (SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context) != SCARD_S_SUCCESS) {
        context = 0;
      } else {
        context_ = context;
      }
    }
    const auto reader = context != 0 ? chooseReader(listReaders(context)) : std::nullopt;
    if (reader) {
      logToFile("info", "karta o'quvchi topildi: " + *reader);
      watch(context, *reader);
    }
    if (context != 0) {
      std::lock_guard lock(mutex_);
      context_.reset();
      SCardReleaseContext(context);
    }
    // No reader, or the one watched went away (unplugged, the service gone):
    // told at once, looked for again a little later.
    service_.readerAttached(false);
    if (!pause(LOOK_AGAIN_AFTER)) return;
  }
}

void PcscReader::watch(std::uintptr_t context, const std::string& reader) {
  SCARD_READERSTATE state{};
  state.szReader = reader.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  bool handled = false;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    service_.readerAttached(true);
    const LONG rc = SCardGetStatusChange(static_cast<SCARDCONTEXT>(context), WATCH_MS, &state, 1);
    if (rc == SCARD_E_TIMEOUT) {
      // A card left on the reader is written as soon as a write is asked for.
      if (handled && service_.hasPendingWrite()) handle(context, reader, true);
      continue;
    }
    if (rc != SCARD_S_SUCCESS) break;  // unplugged, the service gone, or stopping
    const DWORD events = state.dwEventState;
    state.dwCurrentState = events & ~SCARD_STATE_CHANGED;
    if (events & (SCARD_STATE_UNAVAILABLE | SCARD_STATE_IGNORE | SCARD_STATE_UNKNOWN)) break;
    const bool present = (events & SCARD_STATE_PRESENT) && !(events & SCARD_STATE_MUTE);
    if (present && !handled) {
      handle(context, reader, false);
      handled = true;
    } else if (!present && handled) {
      handled = false;
      service_.cardRemoved();
    }
  }
  if (handled) service_.cardRemoved();
}

void PcscReader::handle(std::uintptr_t context, const std::string& reader, bool afterEarlierHandling) {
  try {
    PcscLink link(static_cast<SCARDCONTEXT>(context), reader);
    // The earlier handling may have left the tag refusing everything (after a
    // wrong password): start the write from a fresh power-up.
    if (afterEarlierHandling) link.reconnect();
    service_.handleCard(link);
  } catch (const LinkError& e) {
    service_.cardConnectFailed(e.what());
  }
}

}  // namespace kavrol::host::card
