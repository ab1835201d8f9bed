/*
 * Checks how kitchen, void and pass tickets are planned and built: which lines of a sending reach
 * which station, which printer takes each ticket, which stations are reported as skipped, and what
 * each ticket prints. Planners take the order header, lines, stations, printers and a reachability
 * check. They return tickets whose ids are name-based UUIDs of the event id, together with the
 * skipped stations. Builders turn one ticket input and an optional merged template into a
 * PrintSpec. The helpers below give lines and stations a fixed shape, so expected texts such as
 * "Dish a" and "Station hot" can be matched.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "case_runner.hpp"
#include "kavrol/events/ids.hpp"
#include "kavrol/printing/kitchen_ids.hpp"
#include "kavrol/printing/kitchen_plan.hpp"
#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/template_json.hpp"
#include "kavrol/text/glossary.hpp"

namespace kavrol {
namespace {

// Identifier formulas, station names, printer choice, pass grouping, the
// documents and the planners through the JSON boundary.
TEST(Kitchen, SharedCaseTable) { test::runCaseTable("kitchen.json", 30); }

// Each line is already sent and takes its menu item id and name from its id, so the printed texts
// can be predicted.
OrderLine line(std::string id, std::optional<std::string> station, std::optional<std::int64_t> course = std::nullopt) {
  OrderLine l;
  l.lineId = id;
  l.menuItemId = "m-" + id;
  l.name = "Dish " + id;
  l.prepStationId = std::move(station);
  l.courseNo = course;
  l.status = LineStatus::Sent;
  return l;
}

// The station's display name is "Station " followed by its id.
KitchenStation station(std::string id, std::optional<std::string> printer,
                       std::optional<std::string> fallback = std::nullopt) {
  KitchenStation s;
  s.id = id;
  s.name = "Station " + id;
  s.printerId = std::move(printer);
  s.fallbackPrinterId = std::move(fallback);
  return s;
}

// Printers p1, p2 and p3 are on the LAN; "usb" hangs on the hub.
KitchenPlanInput sending(std::vector<OrderLine> lines) {
  KitchenPlanInput in;
  // An Uzbek table order T12 with number 0147, sent at 14:05.
  in.order = {Locale::Uz, "T12", false, "0147", "14:05"};
  in.firedEventId = "0199a8e0-0000-7000-8000-000000000001";
  // By default every given line belongs to this sending; some tests narrow lineIds to leave lines
  // out.
  for (const OrderLine& l : lines) in.lineIds.push_back(l.lineId);
  in.lines = std::move(lines);
  in.stations = {station("hot", "p1"), station("cold", "p2"), station("bar", "usb", "p3")};
  in.printers = {{"p1"}, {"p2"}, {"p3"}, {"usb"}};
  // Only the usb printer is unreachable, so bar tickets must move to its fallback p3.
  in.reachable = [](const std::string& id) { return id != "usb"; };
  return in;
}

// Returns the first spec line whose text matches exactly, or null when no line does.
const PrintSpecLine* lineWith(const PrintSpec& spec, std::string_view text) {
  const auto found =
      std::find_if(spec.lines.begin(), spec.lines.end(), [&](const PrintSpecLine& l) { return l.text == text; });
  return found == spec.lines.end() ? nullptr : &*found;
}

TEST(KitchenPlan, NoCourseAndCourseOneShareOneTicket) {
  // a has no course and b is course 1, so both land on the course 1 ticket, while c gets a ticket
  // of its own.
  const KitchenPlan plan = planKitchenTickets(sending({line("a", "hot"), line("b", "hot", 1), line("c", "hot", 2)}));
  ASSERT_EQ(plan.tickets.size(), 2u);
  // The ticket id is a name-based UUID of kds, the fired event id, the station and the course, so
  // planning the same sending again yields the same ids.
  EXPECT_EQ(plan.tickets[0].ticketId, uuidFromName("kds:0199a8e0-0000-7000-8000-000000000001:hot:1"));
  EXPECT_EQ(plan.tickets[1].ticketId, uuidFromName("kds:0199a8e0-0000-7000-8000-000000000001:hot:2"));
  EXPECT_TRUE(lineWith(plan.tickets[0].spec, "Dish a"));
  EXPECT_TRUE(lineWith(plan.tickets[0].spec, "Dish b"));
  EXPECT_FALSE(lineWith(plan.tickets[0].spec, "Dish c"));
  ASSERT_TRUE(plan.tickets[0].spec.header);
  // The third header row holds the course label in the order's language, with the sending time as
  // its value.
  EXPECT_EQ((*plan.tickets[0].spec.header)[2].label, "1-kurs");
  EXPECT_EQ((*plan.tickets[0].spec.header)[2].value, "14:05");
}

TEST(KitchenPlan, OnlyLinesOfThisSendingWithAStation) {
  KitchenPlanInput in = sending({line("a", "hot"), line("drink", std::nullopt), line("old", "cold")});
  // old is left out of this sending, so cold gets nothing.
  in.lineIds = {"a", "drink"};
  const KitchenPlan plan = planKitchenTickets(in);
  ASSERT_EQ(plan.tickets.size(), 1u);
  EXPECT_EQ(plan.tickets[0].stationId, "hot");
  EXPECT_TRUE(plan.skipped.empty()) << "a drink without a station is no skipped station";
}

TEST(KitchenPlan, FallbackPrinterWhenThePrimaryHangsOnTheHub) {
  const KitchenPlan plan = planKitchenTickets(sending({line("a", "bar")}));
  ASSERT_EQ(plan.tickets.size(), 1u);
  EXPECT_EQ(plan.tickets[0].printerId, "p3");
}

TEST(KitchenPlan, StationsWithoutPaperAreListedOnce) {
  KitchenPlanInput in = sending({line("a", "hot", 1), line("b", "hot", 2), line("c", "ghost"), line("d", "cold")});
  // hot now points at an unknown printer, and below every printer is made unreachable.
  in.stations[0].printerId = "unknown";
  // cold has only a Russian name and no plain name.
  in.stations[1].names = {{"ru", "Холодный цех"}};
  in.stations[1].name.reset();
  in.reachable = [](const std::string&) { return false; };
  const KitchenPlan plan = planKitchenTickets(in);
  EXPECT_TRUE(plan.tickets.empty());
  // hot has two course groups but is listed once, and ghost is not among the stations at all.
  ASSERT_EQ(plan.skipped.size(), 3u);
  EXPECT_EQ(plan.skipped[0].name, "Station hot");
  EXPECT_EQ(plan.skipped[1].name, "ghost") << "a station missing from the rows goes by its id";
  EXPECT_EQ(plan.skipped[2].name, "cold") << "no Uzbek name: the id";
}

TEST(KitchenTicket, TakeawayOrderTitleAndMark) {
  KitchenPlanInput in = sending({line("a", "hot")});
  in.order.takeaway = true;
  const PrintSpec spec = planKitchenTickets(in).tickets.at(0).spec;
  // A takeaway order shows the takeaway title as its big text in place of a table.
  EXPECT_EQ(spec.big, "Olib ketish");
  ASSERT_GE(spec.lines.size(), 2u);
  EXPECT_TRUE(spec.lines[0].separator.value_or(false));
  // After the separator, the first line marks the order with its number in bold, large type.
  EXPECT_EQ(spec.lines[1].text, "OLIB KETISH #0147");
  EXPECT_EQ(spec.lines[1].bold, true);
  EXPECT_EQ(spec.lines[1].size, PrintSize::Large);
}

TEST(KitchenTicket, TakeawayDishOfATableOrder) {
  OrderLine l = line("a", "hot");
  l.takeaway = true;
  // A free modifier and a note should follow the dish line.
  l.modifiers = {{"m1", "g1", "Achchiq", 0}};
  l.note = "Piyozsiz";
  const PrintSpec spec = planKitchenTickets(sending({l})).tickets.at(0).spec;
  const auto dish =
      std::find_if(spec.lines.begin(), spec.lines.end(), [](const PrintSpecLine& x) { return x.text == "Dish a"; });
  ASSERT_NE(dish, spec.lines.end());
  EXPECT_EQ(dish->qty, "1 ×");
  EXPECT_EQ(dish->size, PrintSize::Tall);
  // The takeaway mark sits right under the dish, indented by two, before the modifier and the
  // note.
  EXPECT_EQ((dish + 1)->text, "OLIB KETISH");
  EXPECT_EQ((dish + 1)->indent, 2);
  EXPECT_EQ((dish + 2)->text, "Achchiq");
  EXPECT_EQ((dish + 3)->text, "Piyozsiz");
  // A table order keeps its table as the big text even when one dish is takeaway.
  EXPECT_EQ(spec.big, "T12");
}

// Parses the JSON as kitchen-ticket options and merges them as a single layer over the template's
// defaults.
EffectiveTemplate kitchenTemplate(const char* json) {
  return mergeTemplate(PrintTemplate::KitchenTicket,
                       std::vector<TemplateLayer>{
                           {"kind", templateOptionsFromJson(PrintTemplate::KitchenTicket, api::Json::parse(json))}});
}

TEST(KitchenTicket, NormalTableFieldIsTheFirstHeaderRow) {
  const EffectiveTemplate tmpl =
      kitchenTemplate(R"({"fields": {"table": {"size": "normal"}}, "style": {"items": {"size": "normal"}}})");
  KitchenTicketInput in{.head = {Locale::Uz, "Issiq", "T12", false, "0147", "14:05"},
                        .items = {{.name = "Osh", .qty = 2}}};
  const PrintSpec spec = buildKitchenTicket(in, &tmpl);
  EXPECT_FALSE(spec.big);
  ASSERT_TRUE(spec.header);
  // With the table field at normal size there is no big text, and the table becomes the first
  // header line, rendered here at 48 columns.
  EXPECT_EQ(renderPlain(spec, 48).front(), "Stol: T12");
  const PrintSpecLine* dish = lineWith(spec, "Osh");
  ASSERT_TRUE(dish);
  EXPECT_FALSE(dish->size) << "the owner's normal dish style";
  EXPECT_FALSE(dish->role) << "no role leaves the builder";
  // Without a template, the dish line falls back to tall size.
  EXPECT_EQ(buildKitchenTicket(in, nullptr).lines.back().size, PrintSize::Tall) << "tall without a style";
}

TEST(KitchenTicket, MarksNotesAndHiddenFields) {
  const EffectiveTemplate tmpl = kitchenTemplate(
      R"({"fields": {"note": {"size": "large"}, "time": {"show": false}, "modifiers": {"show": false}, "seat": {"show": true}},
          "header_text": "VIP", "footer_text": "Oshxona", "cut": false})");
  // A Russian reprint for course 2, sent while the KDS is down, with a seat, an allergy, an order
  // note, an item note and a modifier.
  KitchenTicketInput in{.head = {Locale::Ru, "Горячий", "T3", false, "12", "09:30"},
                        .course = 2,
                        .server = "Aziz",
                        .items = {{.name = "Плов", .qty = 1.5, .modifiers = {"острый"}, .note = "без лука", .seat = 3}},
                        .allergy = "орехи",
                        .note = "быстрее",
                        .reprint = true,
                        .kdsDown = true};
  const PrintSpec spec = buildKitchenTicket(in, &tmpl);
  ASSERT_TRUE(spec.header);
  EXPECT_EQ((*spec.header)[2].label, "Подача 2");
  EXPECT_EQ((*spec.header)[2].value, "") << "time hidden: the course keeps an empty value";
  std::vector<std::string> texts;
  for (const PrintSpecLine& l : spec.lines) texts.push_back(l.text);
  // The lines come in this order: a separator, the header text, the KDS-down notice, the reprint
  // mark, the allergy, the note, then the item with its seat and its note; the modifier is absent
  // because the template hides it.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "VIP", t("kdsDownPrint", Locale::Ru), "ПОВТОР", "Аллергия: орехи",
                                             "Комментарий: быстрее", "Плов · Место 3", "без лука"}));
  EXPECT_EQ(lineWith(spec, "Комментарий: быстрее")->bold, true) << "a large note is bold";
  // A fractional quantity keeps its decimal in the quantity column.
  EXPECT_EQ(lineWith(spec, "Плов · Место 3")->qty, "1.5 ×");
  EXPECT_EQ(spec.footer, std::vector<std::string>{"Oshxona"});
  EXPECT_EQ(spec.cut, false);
}

TEST(VoidTicket, TitleItemsReasonAndWho) {
  VoidTicketInput in{.head = {Locale::En, "Hot", std::nullopt, true, "0147", "15:00"},
                     .by = "Dilnoza",
                     .reason = "reasonQualityIssue",
                     .wholeOrder = true,
                     .items = {{.name = "Osh", .qty = 2, .modifiers = {"Spicy"}, .note = "not printed"}}};
  // A null template builds the ticket with its default layout.
  const PrintSpec spec = buildVoidTicket(in, nullptr);
  std::vector<std::string> texts;
  for (const PrintSpecLine& l : spec.lines) texts.push_back(l.text);
  // The reason key is printed as its English text, and the item's note does not appear on a void
  // ticket.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "CANCELED", "WHOLE ORDER", "TAKEAWAY #0147", "Osh", "Spicy",
                                             "Reason: Quality issue", "By: Dilnoza"}));
  EXPECT_EQ(spec.lines[1].size, PrintSize::Large);
  EXPECT_EQ(lineWith(spec, "Osh")->size, PrintSize::Tall);
  // With no table, the takeaway title is the big text.
  EXPECT_EQ(spec.big, "Takeaway");
}

TEST(VoidPlan, KdsStationCopiedToThePassPrintsOnlyThePassTicket) {
  VoidPlanInput in;
  in.order = {Locale::Uz, "T12", false, "0147", "15:00"};
  in.voidEventId = "evt-void";
  // c has no station, so it never reaches the pass.
  in.lines = {line("a", "grill"), line("b", "grill"), line("c", std::nullopt)};
  KitchenStation grill = station("grill", "p1");
  grill.outputType = "kds";
  grill.copyToPass = true;
  // grill sends its tickets to a KDS rather than to paper, but it copies them to the pass.
  in.stations = {grill};
  in.printers = {{"p1"}, {"pass-printer"}};
  in.passPrinterId = "pass-printer";
  in.reachable = [](const std::string&) { return true; };
  in.reason = "Mijoz fikrini oʻzgartirdi";
  const VoidPlan plan = planVoidTickets(in);
  // Only the pass ticket is planned; grill's own printer p1 receives nothing.
  ASSERT_EQ(plan.tickets.size(), 1u);
  const VoidTicketPlan& pass = plan.tickets[0];
  // The pass ticket belongs to no station and goes by the pass name.
  EXPECT_FALSE(pass.stationId);
  EXPECT_EQ(pass.station, "Razdacha");
  EXPECT_EQ(pass.key, "voidprint:void-pass:evt-void");
  // The job id is a name-based UUID of "print:" followed by the key, so the same void event always
  // yields the same job.
  EXPECT_EQ(pass.jobId, uuidFromName("print:voidprint:void-pass:evt-void"));
  EXPECT_TRUE(lineWith(pass.spec, "Dish a"));
  EXPECT_TRUE(lineWith(pass.spec, "Dish b"));
  EXPECT_TRUE(lineWith(pass.spec, "Sabab: Mijoz fikrini oʻzgartirdi")) << "a typed reason prints as typed";

  in.reachable = [](const std::string& id) { return id != "pass-printer"; };
  // With the pass printer unreachable, the plan reports the pass as skipped under the id pass.
  const VoidPlan skipped = planVoidTickets(in);
  EXPECT_TRUE(skipped.tickets.empty());
  ASSERT_EQ(skipped.skipped.size(), 1u);
  EXPECT_EQ(skipped.skipped[0].stationId, "pass");
  EXPECT_EQ(skipped.skipped[0].name, "Razdacha");
}

TEST(PassPlan, CoursesAscendingStationsBySortOrderThenId) {
  KitchenPlanInput in = sending({line("a", "hot", 2), line("b", "cold", 2), line("c", "bar", 1), line("d", "hot", 2)});
  for (KitchenStation& s : in.stations) {
    // Every station except bar copies to the pass, so c is left off the pass ticket.
    s.copyToPass = s.id != "bar";
    s.names = {{"uz", "Oshxona " + s.id}, {"en", "Kitchen " + s.id}};
    s.name.reset();
  }
  in.order.locale = Locale::En;
  // p1 is given as the pass printer; the result is a ticket, a skip or nothing at all.
  const PassPlan plan = planPassTicket({in, "p1", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<PassTicketPlan>(plan));
  const PassTicketPlan& pass = std::get<PassTicketPlan>(plan);
  EXPECT_EQ(pass.ticketId, uuidFromName("pass:0199a8e0-0000-7000-8000-000000000001"));
  std::vector<std::string> texts;
  for (const PrintSpecLine& l : pass.spec.lines) texts.push_back(l.text);
  // Only course 2 remains once bar's line is dropped, and cold and hot have equal sort order here,
  // so they follow id order.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "", "COURSE 2", "— Oshxona cold —", "Dish b", "— Oshxona hot —",
                                             "Dish a", "Dish d"}))
      << "equal sort order: station id order; Uzbek station names; terms in the document language";
  ASSERT_TRUE(pass.spec.header);
  EXPECT_EQ((*pass.spec.header)[0].value, "Razdacha");

  // With no pass printer there is no plan at all, while an unknown printer yields a skip.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(planPassTicket({in, std::nullopt, std::nullopt})));
  EXPECT_TRUE(std::holds_alternative<PassSkipped>(planPassTicket({in, "nowhere", std::nullopt})));
  in.lineIds = {"c"};
  EXPECT_TRUE(std::holds_alternative<std::monostate>(planPassTicket({in, "p1", std::nullopt})))
      << "nothing for the pass in this sending";
}

TEST(KitchenTicket, UpperCaseOfTitles) {
  // upperCased maps Latin, Russian (ё included) and Uzbek Cyrillic letters, and leaves the ʻ mark
  // unchanged.
  EXPECT_EQ(upperCased("1-kurs"), "1-KURS");
  EXPECT_EQ(upperCased("Подача 2 ёж"), "ПОДАЧА 2 ЁЖ");
  EXPECT_EQ(upperCased("қўғҳ oʻ"), "ҚЎҒҲ Oʻ");
}

}  // namespace
}  // namespace kavrol
