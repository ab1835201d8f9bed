// A card on a PC/SC reader: shared connection with T=0 or T=1.
#pragma once

#include <PCSC/winscard.h>

#include <string>

#include "card_link.hpp"

namespace kavrol::host::card {

// "<call> 0x<code>", the text of a failed PC/SC call.
std::string pcscErrorText(const char* call, LONG code);

class PcscLink final : public CardLink {
 public:
  // Connects to the card in `reader`. Throws LinkError.
  PcscLink(SCARDCONTEXT context, std::string reader);
  PcscLink(const PcscLink&) = delete;
  // Leaves the card as it is (no reset).
  ~PcscLink() override;

  Bytes transmit(std::span<const std::uint8_t> command) override;
  void reconnect() override;
  Bytes atr() override;
  std::string readerName() const override { return reader_; }

 private:
  void connect();

  SCARDCONTEXT context_;
  std::string reader_;
  SCARDHANDLE card_ = 0;
  DWORD protocol_ = 0;
  bool connected_ = false;
};

}  // namespace kavrol::host::card
