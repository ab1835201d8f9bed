/*
 * Reads versions of the form major.minor.patch, with surrounding whitespace and an optional
 * leading v, and compares them. Text after the patch is ignored, so "v1.2.3-beta" reads as 1.2.3.
 */
#include "kavrol/sync/app_version.hpp"

#include <limits>

#include "kavrol/text/trim.hpp"

namespace kavrol {

namespace {

// Reads the decimal number at the start of `text`, moving past it.
std::optional<std::uint64_t> readNumber(std::string_view& text) {
  std::size_t n = 0;
  std::uint64_t value = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[n] - '0');
    // Stops before value * 10 + digit could pass the uint64 maximum, so a number that is too long
    // gives none.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool skipDot(std::string_view& text) {
  if (text.empty() || text.front() != '.') return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<AppVersion> readAppVersion(std::string_view text) {
  text = trimText(text);
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  AppVersion v;
  const auto major = readNumber(text);
  if (!major || !skipDot(text)) return std::nullopt;
  const auto minor = readNumber(text);
  if (!minor || !skipDot(text)) return std::nullopt;
  const auto patch = readNumber(text);
  if (!patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

bool isNewer(std::string_view remote, std::string_view current) {
  const auto r = readAppVersion(remote);
  const auto c = readAppVersion(current);
  // When either version is unreadable, the remote one counts as newer.
  if (!r || !c) return true;
  return *r > *c;
}

}  // namespace kavrol
