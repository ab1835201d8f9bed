// Display formatting of money, numbers, durations, dates and phone numbers in
// the three languages, written by hand so that the terminal, the kitchen
// screen and the hub's printer produce the same text everywhere. Money stays
// integer tiyin throughout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavrol/money/money.hpp"
#include "kavrol/text/locale.hpp"

namespace kavrol {

// Whole som with the thousands separator; ",05"-style tiyin only when not
// zero; "−" (U+2212) in front of negative amounts. Never rounds.
std::string formatAmount(Tiyin tiyin, Locale locale);
// The amount, a no-break space and the currency word.
std::string formatMoney(Tiyin tiyin, Locale locale);
// Report tiles: from 1 million som on, millions or billions with two decimals
// at most ("18,74 mln soʻm", "18.74M UZS").
std::string formatMoneyCompact(Tiyin tiyin, Locale locale);
// The narrowest tiles: whole som, "801k", "1,3m"; no currency.
std::string formatMoneyTiny(Tiyin tiyin, Locale locale);

// The functions below take safe integers (|n| ≤ 2^53 − 1); those that take a
// count of minutes or seconds also require n ≥ 0. Others fail with RuleError.
std::string formatCount(std::int64_t n, Locale locale);
// Basis points as percent: 350 → "3,5%", 1 200 → "12%", 5 → "0,05%".
std::string formatPercent(std::int64_t bp, Locale locale);
// Tenths with one decimal: 75 → "7,5", 80 → "8".
std::string formatTenths(std::int64_t tenths, Locale locale);
// Thousandths (12,5 kg arrives as 12 500) without trailing zeros: "12,5".
std::string formatQuantity(std::int64_t thousandths, Locale locale);
// Whole minutes: "25 daq", "1 s", "1 s 20 daq".
std::string formatDuration(std::int64_t minutes, Locale locale);
// Minutes as hours with one decimal, rounded half up: 450 → "7,5 soat".
std::string hours(std::int64_t minutes, Locale locale);
// Seconds: "06:12", from one hour on "1:02:05".
std::string formatTimer(std::int64_t seconds);
// Seconds past a limit: "+3:20", from one hour on "+1:02:05".
std::string formatOverdue(std::int64_t seconds);

// A server decimal text ("12.500") as thousandths, rounded half away from
// zero; none when empty, absent or not a number (zero means an empty shelf).
std::optional<std::int64_t> quantityFromNumeric(std::optional<std::string_view> text);
// Thousandths as a server decimal text: 12 500 → "12.5".
std::string quantityToNumeric(std::int64_t thousandths);
// Typed text ("12,5 kg") as thousandths; 0 when it holds no number.
std::int64_t parseQuantity(std::string_view text);

// A calendar day. Dates are UTC days, so that the device's time zone cannot
// shift the weekday.
struct CivilDate {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31

  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// The day of a "YYYY-MM-DD" text; none when malformed or not a real day.
std::optional<CivilDate> parseCivilDate(std::string_view text);
// The UTC day of a moment in milliseconds since 1970.
CivilDate civilDateOfMillis(std::int64_t epochMillis);
// 0 = Monday … 6 = Sunday.
int weekdayOf(CivilDate date);

// "Du 14", "Пн 14", "Mon 14".
std::string formatDayLabel(CivilDate date, Locale locale);
// "20-sentabr 2025", "20 сентября 2025", "September 20, 2025".
std::string formatDateShort(CivilDate date, Locale locale);
// "14-sentabr, dushanba", "14 сентября, понедельник", "Monday, September 14".
std::string formatDateLong(CivilDate date, Locale locale);
// "7 – 13-sentabr", months and years written only where they differ.
std::string formatDateRange(CivilDate from, CivilDate to, Locale locale);

// Digits only, without a leading "998" country code, at most 9.
std::string phoneDigits(std::string_view text);
// "90 123-45-67", also while typing ("9012" → "90 12").
std::string formatPhoneLocal(std::string_view text);

namespace format_text {
// The failure text for a tiyin argument that is not an integer: the function
// name, ": tiyin butun son boʻlishi shart, keldi " and the value.
std::string notTiyin(std::string_view fn, std::string_view value);
}  // namespace format_text

}  // namespace kavrol
