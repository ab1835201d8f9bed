// Replacing a small file so that a power cut leaves either the old content or
// the new one, never an empty or half-written file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kavrol::host {

// Writes `bytes` to a temporary file beside `file`, flushes it to the disk and
// renames it over `file`. Answers nothing, or what went wrong.
std::optional<std::string> replaceDurably(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace kavrol::host
