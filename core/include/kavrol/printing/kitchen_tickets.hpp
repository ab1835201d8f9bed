// The paper documents of the kitchen: the station's ticket of a sending, the
// cancellation ticket and the pass ticket that collects the dishes of every
// station for the expediter. Kitchen tickets print no prices; dish lines are
// tall unless the owner's template says otherwise, because a normal raster
// character (8 × 12 dots) cannot be read from the stove.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kavrol/printing/print_spec.hpp"
#include "kavrol/printing/print_template.hpp"
#include "kavrol/text/locale.hpp"

namespace kavrol {

// The name the pass goes by on paper and in the list of stations without a
// ticket; the pass has no station row of its own.
inline constexpr const char* PASS_STATION_ID = "pass";
inline constexpr const char* PASS_STATION_NAME = "Razdacha";

// One dish on a ticket (`PrintItem`); kitchen tickets never print an amount.
struct PrintItem {
  std::string name{};
  double qty = 1;
  std::vector<std::string> modifiers{};
  std::optional<std::string> note{};
  std::optional<std::int64_t> seat{};  // the terminal never sets it; the hub may
};

// What the tickets of one station and sending say around the dishes.
struct TicketHead {
  Locale locale = DEFAULT_LOCALE;
  std::string station{};
  std::optional<std::string> table{};
  bool takeaway = false;
  std::string orderNo{};
  std::string time{};  // local HH:MM
};

struct KitchenTicketInput {
  TicketHead head{};
  std::optional<std::int64_t> course{};
  std::optional<std::string> server{};
  std::vector<PrintItem> items{};
  std::optional<std::string> allergy{};
  std::optional<std::string> note{};
  bool reprint = false;
  bool kdsDown = false;  // printed because the kitchen screen path is down
};

struct VoidTicketInput {
  TicketHead head{};
  std::optional<std::string> by{};      // who cancelled
  std::optional<std::string> reason{};  // a glossary key or a typed text
  bool wholeOrder = false;
  std::vector<PrintItem> items{};
};

struct PassStationItems {
  std::string station{};  // display name
  std::vector<PrintItem> items{};
};

struct PassCourse {
  std::int64_t course = 1;
  std::vector<PassStationItems> stations{};
};

struct PassTicketInput {
  TicketHead head{};  // the station is the pass's own name
  std::optional<std::string> server{};
  std::optional<std::string> note{};
  std::vector<PassCourse> groups{};
};

PrintSpec buildKitchenTicket(const KitchenTicketInput& input, const EffectiveTemplate* tmpl);
PrintSpec buildVoidTicket(const VoidTicketInput& input, const EffectiveTemplate* tmpl);
PrintSpec buildPassTicket(const PassTicketInput& input, const EffectiveTemplate* tmpl);

// Upper case of the letters ticket titles are written with: Latin and
// Cyrillic (Russian and Uzbek letters); everything else stays.
std::string upperCased(std::string_view text);

}  // namespace kavrol
