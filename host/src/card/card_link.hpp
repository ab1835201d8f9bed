// The connection to one card on a reader, as the card protocol sees it: send a
// command, reset the card, and ask what the reader tells about it. The PC/SC
// connection implements it for the terminal; the tests drive the protocol
// through an emulated card.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavrol::host::card {

using Bytes = std::vector<std::uint8_t>;

// The reader or its driver failed (not the card's answer): the card was
// removed, the reader unplugged, the service went away. what() names the call
// and its error code, never the bytes sent.
class LinkError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CardLink {
 public:
  virtual ~CardLink() = default;
  // Sends one reader command and answers the reply, status word included.
  // Throws LinkError.
  virtual Bytes transmit(std::span<const std::uint8_t> command) = 0;
  // Resets the card and connects again; whatever the card had authenticated
  // is gone. Throws LinkError.
  virtual void reconnect() = 0;
  // The card's answer to reset, as the reader reports it (at most 36 bytes).
  virtual Bytes atr() = 0;
  virtual std::string readerName() const = 0;
};

}  // namespace kavrol::host::card
