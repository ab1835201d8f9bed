// The reader thread: finds the contactless reader through PC/SC, watches it,
// and hands every tapped card to the card service. It is the only thread that
// talks to cards.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "card_service.hpp"

namespace kavrol::host::card {

// The reader to use among those PC/SC lists: an ACR122 or ACR1252, and of a
// reader with several interfaces the contactless one (PICC), never the SAM slot.
std::optional<std::string> chooseReader(const std::vector<std::string>& names);

class PcscReader {
 public:
  // Starts the thread.
  explicit PcscReader(CardService& service);
  PcscReader(const PcscReader&) = delete;
  // Stops watching (a card being handled is finished first) and ends the thread.
  ~PcscReader();

 private:
  void run();
  // Watches one reader until it goes away or the thread stops.
  void watch(std::uintptr_t context, const std::string& reader);
  void handle(std::uintptr_t context, const std::string& reader, bool afterEarlierHandling);
  bool pause(std::chrono::milliseconds time);

  CardService& service_;
  std::mutex mutex_;  // stopping_ and context_
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<std::uintptr_t> context_;
  std::thread thread_;
};

}  // namespace kavrol::host::card
