// The card protocol's link to a virtual card held in memory, as a reader on
// the same table would connect to it.
#pragma once

#include "card/card_link.hpp"
#include "virtual_card.hpp"

namespace kavrol::host::card::test {

class EmulatedLink final : public CardLink {
 public:
  // A new connection finds the card as freshly tapped.
  explicit EmulatedLink(VirtualCard& card) : card_(card) { card_.reset(); }

  Bytes transmit(std::span<const std::uint8_t> command) override {
    if (auto reply = card_.transmit(Bytes(command.begin(), command.end()))) return *reply;
    throw LinkError("SCardTransmit 0x80100069");  // the card was removed
  }
  void reconnect() override {
    if (card_.removed()) throw LinkError("SCardConnect 0x80100069");
    card_.reset();
  }
  Bytes atr() override { return card_.atr(); }
  std::string readerName() const override { return "ACS ACR122U PICC Interface 00 00"; }

 private:
  VirtualCard& card_;
};

}  // namespace kavrol::host::card::test
