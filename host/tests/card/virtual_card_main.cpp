// kavrol-virtual-card: a virtual staff card for the reader of
// scripts/card-fixture.sh, driven line by line on standard input:
//
//   kavrol-virtual-card --port PORT --type ntag215 [--uid HEX]
//
//   insert   puts the card on the reader (it starts off the reader)
//   remove   takes it away
//   status   prints "AUTH0 xx ACCESS xx" (NTAG) or the sector trailer (Classic)
//
// The card keeps its memory from one tap to the next; end of input ends it.
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "vpcd_card.hpp"

using namespace kavrol::host::card::test;

namespace {

std::optional<Bytes> hexBytes(const std::string& text) {
  if (text.size() % 2 != 0 || text.empty()) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    try {
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return bytes;
}

std::string status(const VirtualCard& card) {
  char text[96];
  if (card.isClassic()) {
    const auto t = card.block(7);
    std::snprintf(text, sizeof text, "ACCESS %02x %02x %02x %02x", t[6], t[7], t[8], t[9]);
  } else {
    std::snprintf(text, sizeof text, "AUTH0 %02x ACCESS %02x", card.page(card.configPage())[3],
                  card.page(card.configPage() + 1)[0]);
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::uint16_t> port;
  std::optional<CardType> type;
  Bytes uid = {0x04, 0x3C, 0x19, 0x52, 0x7A, 0x5E, 0x80};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::string value = argv[i + 1];
    if (option == "--port") port = static_cast<std::uint16_t>(std::stoi(value));
    if (option == "--type") type = cardTypeFromName(value);
    if (option == "--uid") uid = hexBytes(value).value_or(Bytes{});
  }
  if (!port || !type || uid.empty()) {
    std::cerr
        << "usage: kavrol-virtual-card --port PORT --type classic1k|classic4k|ntag213|ntag215|ntag216 [--uid HEX]\n";
    return 2;
  }
  std::mutex cardMutex;
  VirtualCard card(*type, uid);
  std::unique_ptr<VpcdCard> onTheReader;
  for (std::string line; std::getline(std::cin, line);) {
    if (line == "insert" && !onTheReader) onTheReader = std::make_unique<VpcdCard>(card, cardMutex, *port);
    if (line == "remove") onTheReader.reset();
    if (line == "status") {
      std::lock_guard lock(cardMutex);
      std::cout << status(card) << std::endl;
    }
  }
  return 0;
}
