// The database key: a passphrase from KAVROL_DB_KEY, else the protected random
// key in db.key, else a new random key; and the key-lost procedure for a
// database whose key cannot be had.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "key_protect.hpp"
#include "message_box.hpp"

namespace kavrol::host {

inline constexpr std::string_view DB_KEY_ENV = "KAVROL_DB_KEY";
inline constexpr std::string_view KEY_FILE_NAME = "db.key";
inline constexpr std::size_t RAW_KEY_BYTES = 32;
// Failure texts with this prefix are shown under the lost-key heading.
inline constexpr std::string_view KEY_LOST_PREFIX = "KALIT_YOQOLGAN: ";

class DbKey {
 public:
  enum class Form { Passphrase, Raw };
  DbKey(Form form, std::string value) : form_(form), value_(std::move(value)) {}
  DbKey(const DbKey&) = delete;
  DbKey& operator=(const DbKey&) = delete;
  DbKey(DbKey&& other) noexcept;
  ~DbKey();

  Form form() const { return form_; }
  // The passphrase as given, or the raw key as 64 lowercase hex digits.
  const std::string& value() const { return value_; }
  // The key statement that must run first on a new connection.
  std::string pragma() const;

 private:
  Form form_;
  std::string value_;
};

// The passphrase from the variable's value, or nothing when it is missing,
// not valid UTF-8, empty or only white space. Used exactly as set.
std::optional<std::string> passphraseFrom(const std::optional<std::string>& variable);

struct KeyServices {
  KeyProtector& protector;
  RandomSource& random;
  MessageBox& messageBox;
  std::function<std::int64_t()> nowSeconds;  // for the set-aside suffix
};

// Obtains the key for `databasePath`; `localDataFolder` holds db.key and
// queue.count. A key file in the protector's weaker form is protected again
// in its stronger one when that now answers (logged; a failure keeps the old
// file). Throws Failure with the text the start-up dialog shows.
DbKey obtainKey(const std::optional<std::string>& passphrase, const std::filesystem::path& localDataFolder,
                const std::filesystem::path& databasePath, KeyServices& services);

}  // namespace kavrol::host
