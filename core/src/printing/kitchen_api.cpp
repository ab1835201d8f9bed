// Kitchen, pass and cancellation tickets at the JSON boundary: the identifier
// formulas shared with the hub, the three documents and the planners. Station
// and template rows come in the snapshot's snake_case shape, order lines in
// the store's shape; the terminal's own reachability test of a printer comes
// as the list of printer ids it can write to.
#include <set>

#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/kitchen_change.hpp"
#include "kavrol/printing/kitchen_ids.hpp"
#include "kavrol/printing/kitchen_plan.hpp"
#include "kavrol/printing/print_json.hpp"
#include "orders/order_json.hpp"
#include "printing/print_args.hpp"

namespace kavrol::api {

namespace {

// Builds a path for error messages, such as at("input.items", 2) giving "input.items[2]".
std::string at(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

// A missing "items" key yields no items. Each entry is read as name, quantity, modifiers, optional
// note and optional seat, with its own path for errors.
std::vector<PrintItem> itemsFrom(const View& v) {
  std::vector<PrintItem> items;
  if (!v.has("items")) return items;
  const Json& list = v.list("items");
  for (std::size_t i = 0; i < list.size(); ++i) {
    const View item(list[i], at(v.path() + ".items", i));
    items.push_back(
        {item.text("name"), item.number("qty"), item.texts("modifiers"), item.optText("note"), item.optWhole("seat")});
  }
  return items;
}

// Header fields shared by kitchen, void and pass tickets: locale, station, optional table,
// takeaway flag, order number and time.
TicketHead headFrom(const View& v) {
  return {v.locale(), v.text("station"), v.optText("table"), v.flag("takeaway"), v.text("orderNo"), v.text("time")};
}

KitchenTicketInput kitchenTicketFrom(const Json& json) {
  const View v(json, "input");
  // The values are given in the member order of KitchenTicketInput, so reordering either side
  // misassigns fields.
  return {headFrom(v),          v.optWhole("course"), v.optText("server"), itemsFrom(v),
          v.optText("allergy"), v.optText("note"),    v.flag("reprint"),   v.flag("kdsDown")};
}

VoidTicketInput voidTicketFrom(const Json& json) {
  const View v(json, "input");
  return {headFrom(v), v.optText("by"), v.optText("reason"), v.flag("wholeOrder"), itemsFrom(v)};
}

// Groups are optional. Each group needs a whole course number and a stations list, and each
// station carries its own items list.
PassTicketInput passTicketFrom(const Json& json) {
  const View v(json, "input");
  PassTicketInput out{headFrom(v), v.optText("server"), v.optText("note"), {}};
  if (!v.has("groups")) return out;
  const Json& groups = v.list("groups");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // The literal prefix matches the root name "input" given to View above.
    const View g(groups[i], at("input.groups", i));
    PassCourse course{g.whole("course"), {}};
    const Json& stations = g.list("stations");
    for (std::size_t k = 0; k < stations.size(); ++k) {
      const View s(stations[k], at(g.path() + ".stations", k));
      course.stations.push_back({s.text("station"), itemsFrom(s)});
    }
    out.groups.push_back(std::move(course));
  }
  return out;
}

// A station's name comes either as an object of locale code to text, filling names, or as one
// optional text. A non-text translation throws with its full path, such as
// "input.stations[0].name.uz".
KitchenStation stationFrom(const Json& json, const std::string& path) {
  const View v(json, path);
  KitchenStation s;
  s.id = v.text("id");
  // Only an object takes the translations branch; a string, null or a missing name falls through
  // to optText.
  if (v.has("name") && json["name"].is_object()) {
    for (const auto& [code, text] : json["name"].items()) {
      if (!text.is_string()) throw InputError(path + ".name." + code + " must be a text");
      s.names.emplace(code, text.get<std::string>());
    }
  } else {
    s.name = v.optText("name");
  }
  s.printerId = v.optText("printer_id");
  s.fallbackPrinterId = v.optText("fallback_printer_id");
  s.outputType = v.optText("output_type");
  s.copyToPass = v.flag("copy_to_pass");
  // A missing sort order counts as 0.
  s.sortOrder = v.optWhole("sort_order").value_or(0);
  return s;
}

std::vector<KitchenStation> stationsFrom(const View& v) {
  std::vector<KitchenStation> out;
  const Json& list = v.list("stations");
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(stationFrom(list[i], at(v.path() + ".stations", i)));
  return out;
}

// Printer rows carry much more (address, paper, code page); the planner
// needs only their ids.
std::vector<KitchenPrinter> printersFrom(const Json& list, const std::string& path) {
  // Throws unless the list is an array; each entry must carry a text id.
  if (!list.is_array()) throw InputError(path + " must be a list");
  std::vector<KitchenPrinter> out;
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back({View(list[i], at(path, i)).text("id")});
  return out;
}

// The ids are copied into a set that the returned predicate owns, so it outlives the argument.
// Duplicates collapse; with {"p1", "p1"}, only p1 reports reachable.
PrinterReach reachFrom(std::vector<std::string> ids) {
  return [reachable = std::set<std::string>(ids.begin(), ids.end())](const std::string& id) {
    return reachable.count(id) > 0;
  };
}

std::vector<OrderLine> linesFrom(const View& v) {
  std::vector<OrderLine> out;
  const Json& list = v.list("lines");
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(orderLineFrom(list[i], at(v.path() + ".lines", i)));
  return out;
}

// The header facts without a station, since the planners assign stations themselves.
OrderTicketFacts orderFactsFrom(const View& v) {
  return {v.locale(), v.optText("table"), v.flag("takeaway"), v.text("orderNo"), v.text("time")};
}

// The snapshot's template rows, when it holds kitchen ticket rows.
std::optional<std::vector<TemplateRow>> kitchenRowsFrom(const View& v) {
  // Returns nothing when templates are absent, or when none of them is a kitchen ticket row, so
  // callers then use no template at all.
  if (!v.has("templates")) return std::nullopt;
  auto rows = templateRowsFrom(v.list("templates"), v.path() + ".templates");
  const bool any = std::any_of(rows.begin(), rows.end(),
                               [](const TemplateRow& r) { return r.kind == PrintTemplate::KitchenTicket; });
  return any ? std::optional(std::move(rows)) : std::nullopt;
}

// With no rows the TemplateFor stays empty. Otherwise the closure owns the rows and resolves a
// kitchen template for each station and printer pair.
TemplateFor templateForOf(std::optional<std::vector<TemplateRow>> rows) {
  if (!rows) return {};
  return [rows = std::move(*rows)](const std::string& stationId, const std::string& printerId) {
    return std::optional(resolveTemplateFrom(PrintTemplate::KitchenTicket, rows, {stationId, printerId}));
  };
}

std::optional<EffectiveTemplate> passTemplateOf(const std::optional<std::vector<TemplateRow>>& rows,
                                                const std::optional<std::string>& passPrinterId) {
  // Both the rows and a pass printer are needed. The pass template is then resolved by printer
  // alone, with no station.
  if (!rows || !passPrinterId) return std::nullopt;
  return resolveTemplateFrom(PrintTemplate::KitchenTicket, *rows, {std::nullopt, passPrinterId});
}

// Gathers the planner input; the printers and reachable lists are required here, unlike items in
// itemsFrom.
KitchenPlanInput sendingFrom(const View& v) {
  return {orderFactsFrom(v),
          v.text("firedEventId"),
          v.texts("lineIds"),
          linesFrom(v),
          stationsFrom(v),
          printersFrom(v.list("printers"), v.path() + ".printers"),
          reachFrom(v.texts("reachable")),
          v.optText("server"),
          v.optText("note"),
          templateForOf(kitchenRowsFrom(v))};
}

Json skippedJson(const std::vector<SkippedStation>& skipped) {
  Json out = Json::array();
  for (const SkippedStation& s : skipped) out.push_back({{"stationId", s.stationId}, {"name", s.name}});
  return out;
}

Json toJson(const KitchenPlan& plan) {
  Json tickets = Json::array();
  for (const KitchenTicketPlan& p : plan.tickets) {
    tickets.push_back({{"ticketId", p.ticketId},
                       {"stationId", p.stationId},
                       {"station", p.station},
                       {"printerId", p.printerId},
                       {"spec", kavrol::toJson(p.spec)}});
  }
  return {{"tickets", tickets}, {"skipped", skippedJson(plan.skipped)}};
}

Json toJson(const PassPlan& plan) {
  // The three states of a pass plan map to JSON null for no pass ticket, the text "skipped", or
  // the ticket object.
  if (std::holds_alternative<std::monostate>(plan)) return nullptr;
  if (std::holds_alternative<PassSkipped>(plan)) return "skipped";
  const auto& p = std::get<PassTicketPlan>(plan);
  return {{"ticketId", p.ticketId}, {"printerId", p.printerId}, {"spec", kavrol::toJson(p.spec)}};
}

Json toJson(const VoidPlan& plan) {
  Json tickets = Json::array();
  for (const VoidTicketPlan& p : plan.tickets) {
    Json t{{"jobId", p.jobId}, {"key", p.key}};
    // The stationId key appears only when the ticket belongs to a station.
    if (p.stationId) t["stationId"] = *p.stationId;
    t["station"] = p.station;
    t["printerId"] = p.printerId;
    t["spec"] = kavrol::toJson(p.spec);
    tickets.push_back(std::move(t));
  }
  return {{"tickets", tickets}, {"skipped", skippedJson(plan.skipped)}};
}

// A course number as both sides read it: a whole number as it is, anything
// that is not a number (absent, null) is course 1.
std::int64_t courseArg(const Json& args, std::size_t index) {
  // Anything that is not a number, such as absent, null or a string, goes to courseNoOf with no
  // value. A number that exactInteger rejects throws.
  if (index >= args.size() || !args[index].is_number()) return courseNoOf(std::nullopt);
  const auto n = exactInteger(args[index]);
  if (!n) throw InputError(argName(index) + " must be a whole course number");
  return courseNoOf(*n);
}

// The dishes an event names, read as leniently as the event was written: a
// `line_ids` that is not a list names none, entries that are not texts are skipped.
KitchenEvent kitchenEventFrom(const Json& event) {
  // The event must be an object with a text type. A missing or non-object payload gives an event
  // carrying only its type.
  if (!event.is_object()) throw InputError(argName(2) + " must be an event");
  const auto type = event.find("type");
  if (type == event.end() || !type->is_string()) throw InputError(argName(2) + ".type must be a text");
  KitchenEvent out{type->get<std::string>(), std::nullopt, std::nullopt};
  const auto payload = event.find("payload");
  if (payload == event.end() || !payload->is_object()) return out;
  if (const auto ids = payload->find("line_ids"); ids != payload->end() && ids->is_array()) {
    // Emplacing first makes an empty list present but empty, which differs from absent.
    out.lineIds.emplace();
    for (const Json& id : *ids)
      if (id.is_string()) out.lineIds->push_back(id.get<std::string>());
  }
  if (const auto id = payload->find("line_id"); id != payload->end() && id->is_string())
    out.lineId = id->get<std::string>();
  return out;
}

std::optional<OrderState> optionalOrderArg(const Json& args, std::size_t index) {
  // A missing or null argument means no order, which reaches kitchenChangeOf as a null pointer.
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  return orderStateFrom(args[index], argName(index));
}

Json toJson(const std::optional<KitchenChange>& change) {
  if (!change) return nullptr;
  return {{"kind", change->kind == KitchenChange::Kind::Sending ? "sending" : "cancelling"},
          {"lineIds", change->lineIds},
          {"wholeOrder", change->wholeOrder}};
}

// Handlers exposed by name through kitchenFunctions. Each takes the JSON argument array and
// returns JSON.
const Entry KITCHEN_FUNCTIONS[] = {
    {"courseNoOf", [](const Json& a) -> Json { return courseArg(a, 0); }},
    {"kitchenChange",
     [](const Json& a) -> Json {
       const auto before = optionalOrderArg(a, 0);
       const auto after = optionalOrderArg(a, 1);
       // The pointers refer to the local optionals, which live until the call returns.
       return toJson(
           kitchenChangeOf(before ? &*before : nullptr, after ? &*after : nullptr, kitchenEventFrom(arg(a, 2))));
     }},
    {"kitchenTicketName",
     [](const Json& a) -> Json { return kitchenTicketName(stringArg(a, 0), stringArg(a, 1), courseArg(a, 2)); }},
    {"kitchenTicketId",
     [](const Json& a) -> Json { return kitchenTicketId(stringArg(a, 0), stringArg(a, 1), courseArg(a, 2)); }},
    {"kitchenPrintKey", [](const Json& a) -> Json { return kitchenPrintKey(stringArg(a, 0)); }},
    {"passTicketName", [](const Json& a) -> Json { return passTicketName(stringArg(a, 0)); }},
    {"passTicketId", [](const Json& a) -> Json { return passTicketId(stringArg(a, 0)); }},
    {"passPrintKey", [](const Json& a) -> Json { return passPrintKey(stringArg(a, 0)); }},
    {"voidTicketName", [](const Json& a) -> Json { return voidTicketName(stringArg(a, 0), stringArg(a, 1)); }},
    {"voidPassName", [](const Json& a) -> Json { return voidPassName(stringArg(a, 0)); }},
    {"voidPrintKey", [](const Json& a) -> Json { return voidPrintKey(stringArg(a, 0)); }},
    {"voidJobId", [](const Json& a) -> Json { return voidJobId(stringArg(a, 0)); }},
    {"buildKitchenTicket",
     [](const Json& a) -> Json {
       // A template is optional; without one, the builder receives a null pointer.
       const auto tmpl = templateArg(a, 1);
       return kavrol::toJson(buildKitchenTicket(kitchenTicketFrom(arg(a, 0)), tmpl ? &*tmpl : nullptr));
     }},
    {"buildVoidTicket",
     [](const Json& a) -> Json {
       const auto tmpl = templateArg(a, 1);
       return kavrol::toJson(buildVoidTicket(voidTicketFrom(arg(a, 0)), tmpl ? &*tmpl : nullptr));
     }},
    {"buildPassTicket",
     [](const Json& a) -> Json {
       const auto tmpl = templateArg(a, 1);
       return kavrol::toJson(buildPassTicket(passTicketFrom(arg(a, 0)), tmpl ? &*tmpl : nullptr));
     }},
    {"stationName",
     [](const Json& a) -> Json {
       // A missing or null station gives an empty name without calling stationName.
       if (a.empty() || a[0].is_null()) return "";
       const KitchenStation s = stationFrom(a[0], argName(0));
       return stationName(&s, localeArg(a, 1));
     }},
    {"printerFor",
     [](const Json& a) -> Json {
       // The bare reachable argument is wrapped in an object so View can read it as a list of
       // texts, with error paths under "printerFor".
       const Json reachable{{"ids", arg(a, 2)}};
       const auto printer = printerFor(stationFrom(arg(a, 0), argName(0)), printersFrom(arg(a, 1), argName(1)),
                                       reachFrom(View(reachable, "printerFor").texts("ids")));
       // When no printer is chosen, the result is JSON null.
       return printer ? Json(*printer) : Json();
     }},
    {"passGroups",
     [](const Json& a) -> Json {
       // Both arguments are joined into one object so linesFrom and stationsFrom can read them,
       // with error paths starting "arguments".
       const Json both{{"lines", arg(a, 0)}, {"stations", arg(a, 1)}};
       const View v(both, "arguments");
       const auto lines = linesFrom(v);
       const auto stations = stationsFrom(v);
       Json out = Json::array();
       for (const PassCourseLines& course : passGroups(lines, stations)) {
         Json groups = Json::array();
         for (const PassStationLines& s : course.stations) {
           Json ids = Json::array();
           // The line pointers point into lines, which outlives this loop.
           for (const OrderLine* line : s.lines) ids.push_back(line->lineId);
           groups.push_back({{"stationId", s.station->id}, {"lineIds", ids}});
         }
         out.push_back({{"course", course.course}, {"stations", groups}});
       }
       return out;
     }},
    {"planKitchenTickets",
     [](const Json& a) -> Json { return toJson(planKitchenTickets(sendingFrom(View(arg(a, 0), "input")))); }},
    {"planPassTicket",
     [](const Json& a) -> Json {
       const View v(arg(a, 0), "input");
       // Without a pass printer, passTemplateOf yields no template.
       const auto passPrinterId = v.optText("passPrinterId");
       return toJson(
           planPassTicket({sendingFrom(v), passPrinterId, passTemplateOf(kitchenRowsFrom(v), passPrinterId)}));
     }},
    {"planVoidTickets",
     [](const Json& a) -> Json {
       const View v(arg(a, 0), "input");
       const auto passPrinterId = v.optText("passPrinterId");
       // The template rows are read once and used for both the station templates and the pass
       // template.
       const auto rows = kitchenRowsFrom(v);
       return toJson(planVoidTickets({orderFactsFrom(v), v.text("voidEventId"), linesFrom(v), stationsFrom(v),
                                      printersFrom(v.list("printers"), v.path() + ".printers"), passPrinterId,
                                      reachFrom(v.texts("reachable")), v.optText("by"), v.optText("reason"),
                                      v.flag("wholeOrder"), templateForOf(rows), passTemplateOf(rows, passPrinterId)}));
     }},
};

}  // namespace

// The span views the static table, which lives for the whole program.
std::span<const Entry> kitchenFunctions() { return KITCHEN_FUNCTIONS; }

}  // namespace kavrol::api
