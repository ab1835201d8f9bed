// Times as the hub reads them: ISO 8601 UTC with milliseconds, always 24
// characters ("1970-01-01T00:00:00.000Z").
#pragma once

#include <cstdint>
#include <string>

namespace kavrol {

// First instant whose year no longer fits four digits (10000-01-01T00:00:00Z).
inline constexpr std::int64_t UTC_TEXT_END_MS = 253'402'300'800'000;

namespace utc_time_text {
inline constexpr const char* OUT_OF_RANGE = "formatUtcMs: time outside 0..253402300799999 ms";
}

// Milliseconds since 1970 (UTC) as ISO 8601 text. Throws RuleError outside
// 0 ≤ ms < UTC_TEXT_END_MS.
std::string formatUtcMs(std::int64_t ms);

}  // namespace kavrol
