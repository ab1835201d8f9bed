// Planning the kitchen's paper when the terminal prints itself (the hub is
// away, or the restaurant prints from the terminal first): which station gets
// which dishes on which printer, the pass ticket for the expediter and the
// cancellation tickets, each with the identifier and key the hub computes for
// the same ticket. A station that gets no ticket is always listed, never
// dropped: someone must walk over and tell that part of the kitchen.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "kavrol/orders/order_line.hpp"
#include "kavrol/printing/kitchen_tickets.hpp"

namespace kavrol {

// A preparation station as the hub's snapshot describes it.
struct KitchenStation {
  std::string id{};
  // The name: a plain text, or texts by language code, or neither.
  std::optional<std::string> name{};
  std::map<std::string, std::string> names{};
  std::optional<std::string> printerId{};
  std::optional<std::string> fallbackPrinterId{};
  std::optional<std::string> outputType{};  // "kds": a kitchen screen is enough
  bool copyToPass = false;
  std::int64_t sortOrder = 0;  // order on the pass ticket
};

inline constexpr const char* KDS_OUTPUT = "kds";

// A printer row of the snapshot as the planner needs it.
struct KitchenPrinter {
  std::string id{};
};

// Whether the terminal itself can write to the printer.
using PrinterReach = std::function<bool(const std::string& printerId)>;
// The effective kitchen template of a station on a printer, none without
// template rows.
using TemplateFor =
    std::function<std::optional<EffectiveTemplate>(const std::string& stationId, const std::string& printerId)>;

// The display name; none (no station) is an empty text and the caller uses
// the station id.
std::string stationName(const KitchenStation* station, Locale locale);

// The station's primary printer when it is known and reachable, else its
// fallback under the same test, else none.
std::optional<std::string> printerFor(const KitchenStation& station, std::span<const KitchenPrinter> printers,
                                      const PrinterReach& reachable);

// A ticket item of an order line: a dish taken away from a table starts its
// modifiers with the upper-cased take-away tag.
PrintItem printItemOf(const OrderLine& line, Locale locale);

// The pass grouping shared with the hub: lines of stations copied to the
// pass, courses ascending, stations by sort order then id, lines in arrival
// order. Empty: no pass ticket.
struct PassStationLines {
  const KitchenStation* station{};
  std::vector<const OrderLine*> lines{};
};
struct PassCourseLines {
  std::int64_t course = 1;
  std::vector<PassStationLines> stations{};
};
std::vector<PassCourseLines> passGroups(std::span<const OrderLine> lines, std::span<const KitchenStation> stations);

struct SkippedStation {
  std::string stationId{};
  std::string name{};
};

// What the tickets of one order say around the dishes.
struct OrderTicketFacts {
  Locale locale = DEFAULT_LOCALE;
  std::optional<std::string> table{};
  bool takeaway = false;
  std::string orderNo{};
  std::string time{};  // local HH:MM
};

struct KitchenPlanInput {
  OrderTicketFacts order{};
  std::string firedEventId{};
  std::vector<std::string> lineIds{};  // the lines of this sending
  std::vector<OrderLine> lines{};      // every line of the order
  std::vector<KitchenStation> stations{};
  std::vector<KitchenPrinter> printers{};
  PrinterReach reachable{};
  std::optional<std::string> server{};
  std::optional<std::string> note{};
  TemplateFor templateFor{};
};

struct KitchenTicketPlan {
  std::string ticketId{};  // also the print job's id
  std::string stationId{};
  std::string station{};
  std::string printerId{};
  PrintSpec spec{};
};

struct KitchenPlan {
  std::vector<KitchenTicketPlan> tickets{};
  std::vector<SkippedStation> skipped{};
};

KitchenPlan planKitchenTickets(const KitchenPlanInput& input);

struct PassPlanInput {
  KitchenPlanInput sending{};
  std::optional<std::string> passPrinterId{};
  std::optional<EffectiveTemplate> passTemplate{};
};

struct PassTicketPlan {
  std::string ticketId{};
  std::string printerId{};
  PrintSpec spec{};
};

struct PassSkipped {};

// Nothing (no pass printer, or nothing for the pass), skipped (the pass
// printer is unknown or unreachable), or the plan.
using PassPlan = std::variant<std::monostate, PassSkipped, PassTicketPlan>;

PassPlan planPassTicket(const PassPlanInput& input);

struct VoidPlanInput {
  OrderTicketFacts order{};
  std::string voidEventId{};       // the line_voided or cancelled event
  std::vector<OrderLine> lines{};  // the cancelled lines that had been sent
  std::vector<KitchenStation> stations{};
  std::vector<KitchenPrinter> printers{};
  std::optional<std::string> passPrinterId{};
  PrinterReach reachable{};
  std::optional<std::string> by{};
  std::optional<std::string> reason{};
  bool wholeOrder = false;
  TemplateFor templateFor{};
  std::optional<EffectiveTemplate> passTemplate{};
};

struct VoidTicketPlan {
  std::string jobId{};
  std::string key{};                       // idempotency key
  std::optional<std::string> stationId{};  // none for the pass
  std::string station{};
  std::string printerId{};
  PrintSpec spec{};
};

struct VoidPlan {
  std::vector<VoidTicketPlan> tickets{};
  std::vector<SkippedStation> skipped{};
};

VoidPlan planVoidTickets(const VoidPlanInput& input);

}  // namespace kavrol
