/*
 * Plans the paper tickets for sending and voiding kitchen lines. Lines are grouped by prep
 * station, and by course when sending; each station's printer is resolved, and the ticket builders
 * make one spec per group. planKitchenTickets gives one ticket per station and course,
 * planPassTicket one combined ticket for stations copied to the pass, and planVoidTickets one void
 * ticket per printing station plus one for the pass. Stations whose printer cannot be used are
 * listed as skipped instead of stopping the plan.
 */
#include "kavrol/printing/kitchen_plan.hpp"

#include <algorithm>
#include <set>

#include "kavrol/printing/kitchen_ids.hpp"
#include "kavrol/text/glossary.hpp"

namespace kavrol {

namespace {

// Linear search; the pointer it returns points into the caller's span.
const KitchenStation* findStation(std::span<const KitchenStation> stations, const std::string& id) {
  const auto found =
      std::find_if(stations.begin(), stations.end(), [&](const KitchenStation& s) { return s.id == id; });
  return found == stations.end() ? nullptr : &*found;
}

bool usable(const std::optional<std::string>& printerId, std::span<const KitchenPrinter> printers,
            const PrinterReach& reachable) {
  if (!printerId) return false;
  const bool known =
      std::any_of(printers.begin(), printers.end(), [&](const KitchenPrinter& p) { return p.id == *printerId; });
  // A printer counts only when an id is set, it is among the known printers, and the reach
  // callback exists and reports it; an empty callback makes every printer unusable.
  return known && reachable && reachable(*printerId);
}

// The station's name, or its id when it has none to show.
std::string nameOrId(const KitchenStation* station, const std::string& id, Locale locale) {
  std::string name = stationName(station, locale);
  return name.empty() ? id : name;
}

TicketHead headOf(const OrderTicketFacts& o, std::string station) {
  // Takeaway orders carry no table even when one is set.
  return {o.locale, std::move(station), o.takeaway ? std::nullopt : o.table, o.takeaway, o.orderNo, o.time};
}

std::vector<PrintItem> itemsOf(const std::vector<const OrderLine*>& lines, Locale locale) {
  std::vector<PrintItem> items;
  for (const OrderLine* line : lines) items.push_back(printItemOf(*line, locale));
  return items;
}

std::optional<EffectiveTemplate> templateOf(const TemplateFor& templateFor, const std::string& stationId,
                                            const std::string& printerId) {
  // With no template callback the builders get a null template and use their defaults.
  return templateFor ? templateFor(stationId, printerId) : std::nullopt;
}

// The pointer is into the optional, so it is valid only while that optional lives; each caller
// keeps its optional alive across the build call.
const EffectiveTemplate* ptr(const std::optional<EffectiveTemplate>& t) { return t ? &*t : nullptr; }

struct StationGroup {
  std::string stationId;
  std::int64_t course = 1;
  std::vector<const OrderLine*> lines;
};

// Lines grouped in order of first appearance, by station and, when asked,
// by course.
std::vector<StationGroup> groupLines(const std::vector<const OrderLine*>& lines, bool byCourse) {
  std::vector<StationGroup> groups;
  for (const OrderLine* line : lines) {
    // Without byCourse every line is course 1, so each station gets exactly one group.
    const std::int64_t course = byCourse ? courseNoOf(line->courseNo) : 1;
    const auto found = std::find_if(groups.begin(), groups.end(), [&](const StationGroup& g) {
      // prepStationId is dereferenced unchecked; both callers pass only lines that have one.
      return g.stationId == *line->prepStationId && g.course == course;
    });
    if (found != groups.end()) {
      found->lines.push_back(line);
    } else {
      groups.push_back({*line->prepStationId, course, {line}});
    }
  }
  return groups;
}

std::vector<const OrderLine*> sendingLines(const KitchenPlanInput& in) {
  // Lines keep the order of in.lines, not of in.lineIds; duplicate ids collapse, and lines with no
  // prep station are dropped.
  const std::set<std::string> sending(in.lineIds.begin(), in.lineIds.end());
  std::vector<const OrderLine*> out;
  for (const OrderLine& line : in.lines) {
    if (line.prepStationId && sending.count(line.lineId) > 0) out.push_back(&line);
  }
  return out;
}

}  // namespace

// Order of choice: an explicit name, then the id if there are no translations, then the locale's
// translation, then the Uzbek one, then the id. A station with only a Russian name shown in
// English therefore prints its id.
std::string stationName(const KitchenStation* station, Locale locale) {
  if (!station) return {};
  if (station->name) return *station->name;
  if (station->names.empty()) return station->id;
  for (std::string_view code : {localeCode(locale), localeCode(Locale::Uz)}) {
    const auto found = station->names.find(std::string(code));
    if (found != station->names.end()) return found->second;
  }
  return station->id;
}

std::optional<std::string> printerFor(const KitchenStation& station, std::span<const KitchenPrinter> printers,
                                      const PrinterReach& reachable) {
  // The primary printer wins when both are usable; the fallback is tried only after it.
  if (usable(station.printerId, printers, reachable)) return station.printerId;
  if (usable(station.fallbackPrinterId, printers, reachable)) return station.fallbackPrinterId;
  return std::nullopt;
}

PrintItem printItemOf(const OrderLine& line, Locale locale) {
  PrintItem item{.name = line.name, .qty = line.qty, .note = line.note};
  // The takeaway tag comes before the dish's own modifiers.
  if (line.takeaway) item.modifiers.push_back(upperCased(t("takeawayLineTag", locale)));
  for (const OrderModifier& m : line.modifiers) item.modifiers.push_back(m.name);
  return item;
}

std::vector<PassCourseLines> passGroups(std::span<const OrderLine> lines, std::span<const KitchenStation> stations) {
  // A std::map, so courses come out in ascending number whatever order the lines had.
  std::map<std::int64_t, std::vector<PassStationLines>> courses;
  for (const OrderLine& line : lines) {
    const KitchenStation* station = line.prepStationId ? findStation(stations, *line.prepStationId) : nullptr;
    if (!station || !station->copyToPass) continue;
    auto& group = courses[courseNoOf(line.courseNo)];
    const auto found =
        std::find_if(group.begin(), group.end(), [&](const PassStationLines& s) { return s.station == station; });
    if (found != group.end()) {
      found->lines.push_back(&line);
    } else {
      group.push_back({station, {&line}});
    }
  }
  std::vector<PassCourseLines> out;
  for (auto& [course, group] : courses) {
    // Sorted by sortOrder, then id: a station at sortOrder 1 prints before one at 2, and equal
    // sortOrders order by id.
    std::stable_sort(group.begin(), group.end(), [](const PassStationLines& a, const PassStationLines& b) {
      if (a.station->sortOrder != b.station->sortOrder) return a.station->sortOrder < b.station->sortOrder;
      return a.station->id < b.station->id;
    });
    out.push_back({course, std::move(group)});
  }
  return out;
}

KitchenPlan planKitchenTickets(const KitchenPlanInput& in) {
  const Locale l = in.order.locale;
  KitchenPlan plan;
  // Grouped by course too, so a station with lines in courses 1 and 2 gets two tickets.
  for (const StationGroup& group : groupLines(sendingLines(in), true)) {
    const KitchenStation* station = findStation(in.stations, group.stationId);
    const std::string name = nameOrId(station, group.stationId, l);
    // An unknown station has no printer, so its group is skipped under its id.
    const auto printer = station ? printerFor(*station, in.printers, in.reachable) : std::nullopt;
    if (!printer) {
      // A station is listed as skipped once, even when several of its course groups fail.
      const bool listed = std::any_of(plan.skipped.begin(), plan.skipped.end(),
                                      [&](const SkippedStation& s) { return s.stationId == group.stationId; });
      if (!listed) plan.skipped.push_back({group.stationId, name});
      continue;
    }
    const auto tmpl = templateOf(in.templateFor, group.stationId, *printer);
    KitchenTicketInput ticket{.head = headOf(in.order, name),
                              .course = group.course,
                              .server = in.server,
                              .items = itemsOf(group.lines, l),
                              .note = in.note,
                              .kdsDown = true};
    // The ticket id comes from the fired event, station and course, one per group.
    plan.tickets.push_back({kitchenTicketId(in.firedEventId, group.stationId, group.course), group.stationId, name,
                            *printer, buildKitchenTicket(ticket, ptr(tmpl))});
  }
  return plan;
}

PassPlan planPassTicket(const PassPlanInput& in) {
  const KitchenPlanInput& s = in.sending;
  // No pass printer set means there is nothing to do (monostate), unlike PassSkipped, which means
  // the printer is set but unusable.
  if (!in.passPrinterId || in.passPrinterId->empty()) return std::monostate{};
  std::vector<OrderLine> lines;
  // The lines are copied because passGroups takes a span of lines; its groups point into this
  // local vector, which lives until the ticket is built.
  for (const OrderLine* line : sendingLines(s)) lines.push_back(*line);
  const auto groups = passGroups(lines, s.stations);
  if (groups.empty()) return std::monostate{};
  // Checked after grouping, so PassSkipped is reported only when there was something to print.
  if (!usable(in.passPrinterId, s.printers, s.reachable)) return PassSkipped{};
  PassTicketInput ticket{.head = headOf(s.order, PASS_STATION_NAME), .server = s.server, .note = s.note};
  for (const PassCourseLines& course : groups) {
    PassCourse out{course.course, {}};
    for (const PassStationLines& station : course.stations) {
      // Station names on the pass are Uzbek, as the hub prints them.
      out.stations.push_back(
          {nameOrId(station.station, station.station->id, Locale::Uz), itemsOf(station.lines, s.order.locale)});
    }
    ticket.groups.push_back(std::move(out));
  }
  return PassTicketPlan{passTicketId(s.firedEventId), *in.passPrinterId, buildPassTicket(ticket, ptr(in.passTemplate))};
}

VoidPlan planVoidTickets(const VoidPlanInput& in) {
  const Locale l = in.order.locale;
  std::vector<const OrderLine*> cancelled;
  for (const OrderLine& line : in.lines) {
    // Lines whose station is unknown get no void ticket, not even on the pass.
    if (line.prepStationId && findStation(in.stations, *line.prepStationId)) cancelled.push_back(&line);
  }
  const auto voidTicket = [&](std::string station, const std::vector<const OrderLine*>& lines,
                              const EffectiveTemplate* tmpl) {
    return buildVoidTicket({.head = headOf(in.order, std::move(station)),
                            .by = in.by,
                            .reason = in.reason,
                            .wholeOrder = in.wholeOrder,
                            .items = itemsOf(lines, l)},
                           tmpl);
  };
  VoidPlan plan;
  std::vector<const OrderLine*> passLines;
  for (const StationGroup& group : groupLines(cancelled, false)) {
    // Safe to dereference: cancelled holds only lines whose station was found.
    const KitchenStation& station = *findStation(in.stations, group.stationId);
    // Pass lines are collected before the KDS check, so KDS stations still show on the pass void.
    if (station.copyToPass) passLines.insert(passLines.end(), group.lines.begin(), group.lines.end());
    // Stations that output to KDS get no paper void.
    if (station.outputType == KDS_OUTPUT) continue;
    const std::string name = nameOrId(&station, station.id, l);
    const auto printer = printerFor(station, in.printers, in.reachable);
    if (!printer) {
      // No duplicate check is needed here: without course grouping each station has one group.
      plan.skipped.push_back({station.id, name});
      continue;
    }
    const std::string key = voidPrintKey(voidTicketName(in.voidEventId, station.id));
    const auto tmpl = templateOf(in.templateFor, station.id, *printer);
    plan.tickets.push_back({voidJobId(key), key, station.id, name, *printer, voidTicket(name, group.lines, ptr(tmpl))});
  }
  // A pass void is made only when some voided line belongs to a pass-copied station and a pass
  // printer is set.
  if (!passLines.empty() && in.passPrinterId && !in.passPrinterId->empty()) {
    if (usable(in.passPrinterId, in.printers, in.reachable)) {
      const std::string key = voidPrintKey(voidPassName(in.voidEventId));
      plan.tickets.push_back({voidJobId(key), key, std::nullopt, PASS_STATION_NAME, *in.passPrinterId,
                              voidTicket(PASS_STATION_NAME, passLines, ptr(in.passTemplate))});
    } else {
      plan.skipped.push_back({PASS_STATION_ID, PASS_STATION_NAME});
    }
  }
  return plan;
}

}  // namespace kavrol
