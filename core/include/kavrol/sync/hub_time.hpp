// Reading the times the hub sends (server_time, generated_at, clock_in_at):
// ISO 8601 with a UTC designator or an offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavrol {

// Milliseconds since 1970 (UTC), or none when the text is not a valid time.
// Accepted: "YYYY-MM-DD" (midnight UTC), or a date, "T" or a space, "HH:MM",
// optional ":SS" and a fraction (digits past milliseconds are cut off), then
// "Z" or an offset "±HH", "±HHMM", "±HH:MM". A date with a time but no zone is
// refused: the core knows no local time zone.
std::optional<std::int64_t> parseHubTime(std::string_view text);

}  // namespace kavrol
