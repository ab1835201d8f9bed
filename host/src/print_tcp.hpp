// Raw TCP printing: connect, write the whole document, close. Nothing is read
// back; success means every byte was handed to the connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrol::host {

inline constexpr std::int64_t PRINT_MIN_TIMEOUT_MS = 500;
// A printer that has not answered in a minute is not going to; a longer wait
// only keeps a worker thread busy.
inline constexpr std::int64_t PRINT_MAX_TIMEOUT_MS = 60'000;

struct PrintRequest {
  std::string host;
  std::uint16_t port = 9100;
  std::vector<std::uint8_t> bytes;
  std::int64_t timeoutMs = 0;  // connect and send time-out, see printTimeoutMs
};

// The time-out used for a requested one: raised to PRINT_MIN_TIMEOUT_MS,
// lowered to PRINT_MAX_TIMEOUT_MS.
std::int64_t printTimeoutMs(std::int64_t requested);

// Throws Failure with a text whose prefix tells the phase: "manzil topilmadi",
// "printerga ulanib bo'lmadi: " (nothing was sent) or "printerga yozib
// bo'lmadi: " (part of the document may have been printed).
void printTcp(const PrintRequest& request);

}  // namespace kavrol::host
