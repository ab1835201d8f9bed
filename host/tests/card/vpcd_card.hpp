// A virtual card put on the reader of vpcd (the virtual PC/SC reader driver):
// a TCP client of the driver that answers its frames from a VirtualCard. The
// card lies on the reader while this object lives; destroying it takes the
// card away. The card's own thread does the socket input and output and holds
// the card's lock only while the card answers one frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "virtual_card.hpp"

namespace kavrol::host::card::test {

class VpcdCard {
 public:
  // Connects to the driver on 127.0.0.1:`port` (retrying while it is not yet
  // listening) and serves `card`, guarded by `cardMutex`.
  VpcdCard(VirtualCard& card, std::mutex& cardMutex, std::uint16_t port);
  VpcdCard(const VpcdCard&) = delete;
  ~VpcdCard();

 private:
  void serve(std::uint16_t port);

  VirtualCard& card_;
  std::mutex& cardMutex_;
  std::atomic<int> socket_{-1};
  std::atomic<bool> leaving_{false};
  std::thread thread_;
};

}  // namespace kavrol::host::card::test
