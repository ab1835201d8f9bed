/*
 * Lays out kitchen, void and pass tickets as PrintSpec lines, following the template's field
 * visibility and sizes. buildKitchenTicket makes the header pairs and body; buildVoidTicket and
 * buildPassTicket start from a kitchen ticket with no items, then splice in or append their own
 * lines. DishLines holds the template's per-dish choices so all three print dishes the same way.
 */
#include "kavrol/printing/kitchen_tickets.hpp"

#include "kavrol/text/glossary.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

// Every catalogue field is shown at normal size unless the template says
// otherwise; the table is large, so that a cook finds it from a distance.
TemplateField fieldAt(const EffectiveTemplate* tmpl, std::string_view key) {
  return fieldOf(tmpl, key, key == "table" ? TemplateField{true, FieldSize::Large} : TemplateField{});
}

bool isLarge(const TemplateField& f) { return f.size == FieldSize::Large; }

std::string tableText(const TicketHead& h) {
  // A takeaway order, a missing table or an empty table text all print the takeaway term.
  if (h.takeaway || !h.table || h.table->empty()) return t("takeaway", h.locale);
  return *h.table;
}

PrintSpecLine separator() { return {.text = "", .separator = true}; }

PrintSpecLine boldLine(std::string text) { return {.text = std::move(text), .bold = true}; }

// Indented detail lines of a dish (modifiers, its note), bold when the
// field is large.
PrintSpecLine detail(std::string text, bool bold) {
  PrintSpecLine line{.text = std::move(text), .indent = 2};
  if (bold) line.bold = true;
  return line;
}

// Size of dish lines added after the template was applied: tall, unless the
// template's dish style sets a size ("normal" means none).
std::optional<PrintSize> dishSize(const EffectiveTemplate* tmpl) {
  const SectionStyle* items = tmpl ? sectionOf(*tmpl, "items") : nullptr;
  // A dish style size wins; with no template or no size the dish line is tall.
  if (items && items->size) return printSizeOf(*items->size);
  return PrintSize::Tall;
}

// The dish line and its details as every kitchen document prints them.
class DishLines {
 public:
  DishLines(const EffectiveTemplate* tmpl, Locale locale)
      : tmpl_(tmpl),
        locale_(locale),
        seat_(fieldAt(tmpl, "seat").show),
        modifiers_(fieldAt(tmpl, "modifiers")),
        note_(fieldAt(tmpl, "note")) {}

  // Before the template is applied the dish line is left to it (role
  // "item"); after, it takes the template's dish size itself.
  void add(std::vector<PrintSpecLine>& out, const PrintItem& item, bool styled, bool withNote) const {
    std::string name = item.name;
    // The seat is added only when the item has one and the template shows seats.
    if (item.seat && seat_) name += " · " + t("seatNo", locale_, {{"n", TermParam::of(*item.seat)}});
    // The quantity column is the plain number followed by " ×".
    PrintSpecLine line{.text = std::move(name), .qty = plainNumber(item.qty) + " ×", .bold = true};
    if (styled) {
      line.size = dishSize(tmpl_);
    } else {
      line.size = PrintSize::Tall;
      line.role = LineRole::Item;
    }
    out.push_back(std::move(line));
    if (modifiers_.show) {
      for (const std::string& m : item.modifiers) out.push_back(detail(m, isLarge(modifiers_)));
    }
    // Void tickets pass withNote false, so dish notes never print on them.
    if (withNote && item.note && note_.show) out.push_back(detail(*item.note, isLarge(note_)));
  }

 private:
  const EffectiveTemplate* tmpl_;
  Locale locale_;
  bool seat_;
  TemplateField modifiers_, note_;
};

}  // namespace

std::string upperCased(std::string_view text) {
  std::u32string cps = utf8::decode(text);
  for (char32_t& c : cps) {
    // Lower-case Latin letters move down 32 code points, 'a' (0x61) to 'A' (0x41); the other
    // ranges move by their fixed offsets, and any code point outside them is kept.
    if (c >= U'a' && c <= U'z')
      c -= 32;
    else if (c >= 0x430 && c <= 0x44F)
      c -= 32;
    else if (c >= 0x450 && c <= 0x45F)
      c -= 80;
    else if (c >= 0x490 && c <= 0x4BF && c % 2 == 1)
      c -= 1;  // Ғ, Қ, Ҳ and their neighbours
  }
  return utf8::encode(cps);
}

PrintSpec buildKitchenTicket(const KitchenTicketInput& in, const EffectiveTemplate* tmpl) {
  const TicketHead& h = in.head;
  const Locale l = h.locale;
  const TemplateField table = fieldAt(tmpl, "table");
  const TemplateField time = fieldAt(tmpl, "time");
  const TemplateField note = fieldAt(tmpl, "note");
  const std::string tableLabel = tableText(h);

  std::vector<HeaderPair> header;
  // A large table goes to spec.big instead of the header, so it prints once.
  if (table.show && !isLarge(table)) header.push_back({t("table", l), tableLabel});
  if (fieldAt(tmpl, "station").show) header.push_back({t("station", l), h.station});
  if (fieldAt(tmpl, "order_no").show) {
    header.push_back({t("order", l), t("orderNo", l, {{"n", TermParam::of(h.orderNo)}})});
  }
  if (in.course && fieldAt(tmpl, "course").show) {
    // With a course the course heading takes the time as its value, or an empty value when time is
    // hidden.
    header.push_back({t("course", l, {{"n", TermParam::of(*in.course)}}), time.show ? h.time : ""});
  } else if (time.show) {
    header.push_back({t("time", l), h.time});
  }
  if (in.server && fieldAt(tmpl, "server").show) header.push_back({t("server", l), *in.server});

  // The body always starts with a separator; buildVoidTicket relies on it being the first line.
  std::vector<PrintSpecLine> body{separator()};
  if (h.takeaway) {
    body.push_back({.text = upperCased(t("takeaway", l)) + " #" + h.orderNo, .bold = true, .size = PrintSize::Large});
  }
  if (tmpl && tmpl->headerText) body.push_back({.text = *tmpl->headerText});
  if (in.kdsDown) body.push_back(boldLine(t("kdsDownPrint", l)));
  if (in.reprint) body.push_back(boldLine(t("reprint", l)));
  if (in.allergy && fieldAt(tmpl, "allergy").show) body.push_back(boldLine(t("allergy", l) + ": " + *in.allergy));
  if (in.note && note.show) {
    PrintSpecLine line{.text = t("note", l) + ": " + *in.note};
    if (isLarge(note)) line.bold = true;
    body.push_back(std::move(line));
  }
  const DishLines dishes(tmpl, l);
  for (const PrintItem& item : in.items) dishes.add(body, item, false, true);

  PrintSpec spec;
  spec.kind = PrintTemplate::KitchenTicket;
  if (table.show && isLarge(table)) spec.big = tableLabel;
  spec.header = std::move(header);
  spec.lines = std::move(body);
  if (tmpl && tmpl->footerText) spec.footer = std::vector<std::string>{*tmpl->footerText};
  // Paper is cut unless a template turns cutting off.
  if (tmpl && !tmpl->cut) spec.cut = false;
  return applyTemplateStyle(std::move(spec), tmpl);
}

PrintSpec buildVoidTicket(const VoidTicketInput& in, const EffectiveTemplate* tmpl) {
  const Locale l = in.head.locale;
  // A head-only kitchen ticket gives the header, footer and template styling but no dishes, note
  // or notices.
  PrintSpec spec = buildKitchenTicket({.head = in.head}, tmpl);
  // The title goes right after the leading separator, ahead of any takeaway banner or header text.
  std::vector<PrintSpecLine> body{spec.lines.front()};
  body.push_back({.text = t("voidTicketTitle", l), .bold = true, .size = PrintSize::Large});
  if (in.wholeOrder) body.push_back(boldLine(t("voidTicketOrder", l)));
  body.insert(body.end(), spec.lines.begin() + 1, spec.lines.end());
  const DishLines dishes(tmpl, l);
  // Styled true, since the template styling was already applied in buildKitchenTicket.
  for (const PrintItem& item : in.items) dishes.add(body, item, true, false);
  if (in.reason) body.push_back(boldLine(t("reason", l) + ": " + termOrRaw(*in.reason, l)));
  if (in.by) body.push_back({.text = t("voidTicketBy", l) + ": " + *in.by});
  spec.lines = std::move(body);
  return spec;
}

PrintSpec buildPassTicket(const PassTicketInput& in, const EffectiveTemplate* tmpl) {
  const Locale l = in.head.locale;
  // Built without course, so the course goes out of the header and appears only in the course
  // headings below.
  PrintSpec spec = buildKitchenTicket({.head = in.head, .server = in.server, .note = in.note}, tmpl);
  const DishLines dishes(tmpl, l);
  for (const PassCourse& group : in.groups) {
    // Each course starts with a separator and an upper-cased course heading, with each station's
    // dishes under a dashed name.
    spec.lines.push_back(separator());
    spec.lines.push_back(boldLine(upperCased(t("course", l, {{"n", TermParam::of(group.course)}}))));
    for (const PassStationItems& station : group.stations) {
      spec.lines.push_back(boldLine("— " + station.station + " —"));
      for (const PrintItem& item : station.items) dishes.add(spec.lines, item, true, true);
    }
  }
  return spec;
}

}  // namespace kavrol
