/*
 * Wraps one PC/SC card connection: the constructor connects in shared mode, transmit sends a
 * command under the protocol negotiated at connect, reconnect resets the card and connects again,
 * and the destructor disconnects without a reset. Every failed PC/SC call is thrown as a LinkError
 * whose text comes from pcscErrorText.
 */
#include "pcsc_link.hpp"

#include <PCSC/reader.h>

#include <cstdio>

namespace kavrol::host::card {

namespace {

constexpr std::size_t RECEIVE_BUFFER = 300;
constexpr std::size_t MAX_ATR = 36;

}  // namespace

std::string pcscErrorText(const char* call, LONG code) {
  char text[64];
  // Output longer than 63 characters is cut off by snprintf.
  std::snprintf(text, sizeof text, "%s 0x%08lX", call, static_cast<unsigned long>(code));
  return text;
}

PcscLink::PcscLink(SCARDCONTEXT context, std::string reader) : context_(context), reader_(std::move(reader)) {
  connect();
}

PcscLink::~PcscLink() {
  if (connected_) SCardDisconnect(card_, SCARD_LEAVE_CARD);
}

void PcscLink::connect() {
  const LONG rc = SCardConnect(context_, reader_.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                               &card_, &protocol_);
  if (rc != SCARD_S_SUCCESS) throw LinkError(pcscErrorText("SCardConnect", rc));
  connected_ = true;
}

Bytes PcscLink::transmit(std::span<const std::uint8_t> command) {
  // The protocol control information must match the protocol negotiated by SCardConnect.
  const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  Bytes reply(RECEIVE_BUFFER);
  DWORD length = static_cast<DWORD>(reply.size());
  const LONG rc =
      SCardTransmit(card_, pci, command.data(), static_cast<DWORD>(command.size()), nullptr, reply.data(), &length);
  if (rc != SCARD_S_SUCCESS) throw LinkError(pcscErrorText("SCardTransmit", rc));
  // The reply is shrunk to the length the reader reported.
  reply.resize(length);
  return reply;
}

void PcscLink::reconnect() {
  // SCARD_RESET_CARD resets the card. connected_ is cleared before connect, so if connect throws,
  // the destructor does not disconnect the handle that was just released.
  if (connected_) SCardDisconnect(card_, SCARD_RESET_CARD);
  connected_ = false;
  connect();
}

Bytes PcscLink::atr() {
  Bytes atr(MAX_ATR);
  DWORD atrLength = static_cast<DWORD>(atr.size());
  DWORD state = 0;
  DWORD protocol = 0;
  DWORD nameLength = 0;
  const LONG rc = SCardStatus(card_, nullptr, &nameLength, &state, &protocol, atr.data(), &atrLength);
  if (rc != SCARD_S_SUCCESS) throw LinkError(pcscErrorText("SCardStatus", rc));
  // atrLength comes back as the length of the actual ATR, at most 36.
  atr.resize(atrLength);
  return atr;
}

}  // namespace kavrol::host::card
