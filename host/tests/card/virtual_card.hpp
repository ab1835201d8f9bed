// An emulated contactless card as a storage-card reader presents it: the
// reader's FF pseudo-commands, MIFARE Classic keys and access conditions, and
// NTAG21x memory with password protection. It answers commands byte for byte
// as the reader would, so the card protocol is tested against the rules of the
// card, not against a script of expected commands. Faults can be injected: a
// command that fails, a card taken away.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavrol::host::card::test {

using Bytes = std::vector<std::uint8_t>;

enum class CardType { Classic1K, Classic4K, Ntag213, Ntag215, Ntag216 };

class VirtualCard {
 public:
  // A card as it leaves the factory: Classic with transport keys FF..FF and
  // zero data, NTAG with zero user memory and no password protection.
  VirtualCard(CardType type, Bytes uid);

  CardType type() const { return type_; }
  const Bytes& uid() const { return uid_; }
  Bytes atr() const;

  // One reader command; nullopt once the card has been taken away.
  std::optional<Bytes> transmit(const Bytes& command);
  // Power cycle: whatever was authenticated is gone.
  void reset();

  // Faults: the n-th command from now (1 = the next) is refused as by the
  // card; from the n-th command on the card is gone.
  void failCommand(std::size_t n) { failAt_ = commands_.size() + n; }
  void removeAtCommand(std::size_t n) { removeAt_ = commands_.size() + n; }
  bool removed() const { return removed_; }

  // Every command received, in order.
  const std::vector<Bytes>& commands() const { return commands_; }

  // Memory: a Classic block (16 bytes) or four NTAG pages from `page`.
  std::array<std::uint8_t, 16> block(std::size_t index) const;
  std::array<std::uint8_t, 4> page(std::size_t index) const;
  void setBlock(std::size_t index, const std::array<std::uint8_t, 16>& data);
  void setPage(std::size_t index, const std::array<std::uint8_t, 4>& data);

  bool isClassic() const { return type_ == CardType::Classic1K || type_ == CardType::Classic4K; }
  std::size_t configPage() const;  // NTAG: CFG0

 private:
  Bytes answerClassic(const Bytes& c);
  Bytes answerTag(const Bytes& tagCommand);
  Bytes ntagCommand(const Bytes& c);
  bool classicMay(std::size_t block, bool write) const;

  CardType type_;
  Bytes uid_;
  Bytes memory_;
  std::vector<Bytes> commands_;
  std::size_t failAt_ = 0;
  std::size_t removeAt_ = 0;
  bool removed_ = false;

  // Classic reader and card state.
  std::array<std::uint8_t, 6> loadedKey_{};
  std::optional<std::size_t> authSector_;
  bool authWithB_ = false;
  // NTAG state.
  bool pwdAuthenticated_ = false;
  bool halted_ = false;
};

const char* cardTypeName(CardType type);
std::optional<CardType> cardTypeFromName(const std::string& name);

}  // namespace kavrol::host::card::test
