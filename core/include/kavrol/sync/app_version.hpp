// Comparing the terminal's version with the one a release offers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavrol {

struct AppVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  auto operator<=>(const AppVersion&) const = default;
};

// Reads an optional "v", then three dot-separated decimal numbers at the start
// of the trimmed text; anything after them ("-beta", "+build") is ignored.
// None when the text does not start that way.
std::optional<AppVersion> readAppVersion(std::string_view text);

// Whether `remote` is newer than `current`, number by number (0.2.10 is newer
// than 0.2.9; equal is not newer). When either cannot be read the answer is
// true: whoever offered the version has already judged it newer.
bool isNewer(std::string_view remote, std::string_view current);

}  // namespace kavrol
