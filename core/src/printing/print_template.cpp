/*
 * Resolves print templates and applies them to print specs. A template starts from the built-in
 * catalogue fields for its kind. Stored rows then add layers in the order kind-wide, station,
 * printer, and each option a layer sets overrides the earlier value. applyTemplateStyle copies the
 * merged section styles onto a spec's title, item and total lines and footer, then clears line
 * roles. The file also holds shared helpers for number and money text, tender terms and template
 * kind names.
 */
#include "kavrol/printing/print_template.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kavrol {

namespace {

using enum PrintTemplate;

// Report has no entries, so its templates have no fields. builtinTemplate does not read the third
// member and shows every field.
constexpr CatalogField CATALOG[] = {
    {KitchenTicket, "table", true, FieldSize::Large},      {KitchenTicket, "order_no", false, FieldSize::Normal},
    {KitchenTicket, "course", false, FieldSize::Normal},   {KitchenTicket, "time", false, FieldSize::Normal},
    {KitchenTicket, "server", false, FieldSize::Normal},   {KitchenTicket, "station", false, FieldSize::Normal},
    {KitchenTicket, "seat", false, FieldSize::Normal},     {KitchenTicket, "modifiers", true, FieldSize::Normal},
    {KitchenTicket, "note", true, FieldSize::Normal},      {KitchenTicket, "allergy", true, FieldSize::Normal},
    {Receipt, "logo", false, FieldSize::Normal},           {Receipt, "server", false, FieldSize::Normal},
    {Receipt, "guests", false, FieldSize::Normal},         {Receipt, "cashier", false, FieldSize::Normal},
    {Receipt, "discount_lines", false, FieldSize::Normal}, {Receipt, "service_charge", false, FieldSize::Normal},
    {Receipt, "vat_line", false, FieldSize::Normal},       {Receipt, "payments", false, FieldSize::Normal},
    {Receipt, "change", false, FieldSize::Normal},         {Receipt, "grand_total", true, FieldSize::Normal},
    {Receipt, "fiscal_qr", false, FieldSize::Normal},      {Receipt, "address", false, FieldSize::Normal},
    {Receipt, "phone", false, FieldSize::Normal},          {Receipt, "tax_id", false, FieldSize::Normal},
    {Prebill, "logo", false, FieldSize::Normal},           {Prebill, "server", false, FieldSize::Normal},
    {Prebill, "guests", false, FieldSize::Normal},         {Prebill, "discount_lines", false, FieldSize::Normal},
    {Prebill, "service_charge", false, FieldSize::Normal}, {Prebill, "vat_line", false, FieldSize::Normal},
    {Prebill, "grand_total", true, FieldSize::Normal},     {Prebill, "address", false, FieldSize::Normal},
    {Prebill, "phone", false, FieldSize::Normal},          {Prebill, "tax_id", false, FieldSize::Normal},
};

// These are the section names a layer may style for each kind; Report allows none.
constexpr std::string_view KITCHEN_SECTIONS[] = {"title", "items"};
constexpr std::string_view CHECK_SECTIONS[] = {"title", "items", "total", "footer"};

// Maps stored tender codes to terms; tenderTermOf gives nullopt for codes not listed.
constexpr std::pair<std::string_view, std::string_view> TENDER_TERM[] = {
    {"cash", "cash"},       {"card", "card"}, {"payme", "payme"},
    {"click", "qrPayment"}, {"uzum", "uzum"}, {"house_account", "houseAccount"},
    {"gift", "giftCard"},
};

constexpr std::pair<PrintTemplate, std::string_view> KIND_NAMES[] = {
    {KitchenTicket, "kitchen_ticket"}, {Receipt, "receipt"}, {Prebill, "prebill"}, {Report, "report"}};

bool allowsSection(PrintTemplate kind, std::string_view section) {
  const auto keys = styleKeysFor(kind);
  return std::find(keys.begin(), keys.end(), section) != keys.end();
}

// A Normal size maps to nullopt, so it clears any size the line had rather than leaving it.
void takeStyle(PrintSpecLine& line, const SectionStyle& style) {
  if (style.size) line.size = printSizeOf(*style.size);
  if (style.bold) line.bold = *style.bold;
}

void mergeLayer(EffectiveTemplate& out, const TemplateLayer& layer) {
  out.layers.push_back(layer.name);
  const TemplateOptions& o = layer.options;
  // Field choices change only the fields that this kind's catalogue defines.
  for (const auto& [key, choice] : o.fields) {
    const auto found = out.fields.find(key);
    if (found == out.fields.end()) continue;  // a key left over from an older catalogue
    if (choice.show) found->second.show = *choice.show;
    if (choice.size) found->second.size = *choice.size;
  }
  // Each scalar option replaces the value only when the layer sets it, so later layers override
  // earlier ones member by member.
  if (o.copies) out.copies = *o.copies;
  if (o.cut) out.cut = *o.cut;
  if (o.headerText) out.headerText = *o.headerText;
  if (o.footerText) out.footerText = *o.footerText;
  if (o.blankTop) out.blankTop = *o.blankTop;
  if (o.blankBottom) out.blankBottom = *o.blankBottom;
  // Section styles merge member by member, creating the section on first use. Sections the kind
  // does not allow are dropped.
  for (const auto& [section, style] : o.style) {
    if (!allowsSection(out.kind, section)) continue;
    SectionStyle& merged = out.style[section];
    if (style.size) merged.size = style.size;
    if (style.bold) merged.bold = style.bold;
    if (style.center) merged.center = style.center;
  }
  // Blocks apply only to prebills and receipts; other kinds ignore the option.
  if (o.blocks && (out.kind == Prebill || out.kind == Receipt)) out.blocks = *o.blocks;
}

}  // namespace

// Normal maps to nullopt, which leaves the line at no explicit print size.
std::optional<PrintSize> printSizeOf(TextSize size) {
  switch (size) {
    case TextSize::Wide: return PrintSize::Wide;
    case TextSize::Tall: return PrintSize::Tall;
    case TextSize::Large: return PrintSize::Large;
    case TextSize::Normal: break;
  }
  return std::nullopt;
}

const SectionStyle* sectionOf(const EffectiveTemplate& tmpl, std::string_view section) {
  const auto found = tmpl.style.find(std::string(section));
  return found == tmpl.style.end() ? nullptr : &found->second;
}

// The shortest text that reads back as the same number: 2 → "2", 1.5 → "1.5".
std::string plainNumber(double x) {
  // Whole numbers below 1e15 print through long long, with no exponent or decimals.
  if (std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  char buffer[32];
  // Tries more significant digits until strtod reads back the same value: 0.1 stops at precision
  // 1, and 1e20 gives "1e+20". A NaN never compares equal, so the loop runs out and keeps its last
  // attempt.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, x);
    if (std::strtod(buffer, nullptr) == x) break;
  }
  return buffer;
}

std::span<const CatalogField> templateCatalog() { return CATALOG; }

// Linear search that returns null when the kind has no field with that key.
const CatalogField* catalogField(PrintTemplate kind, std::string_view key) {
  for (const CatalogField& f : CATALOG) {
    if (f.kind == kind && f.key == key) return &f;
  }
  return nullptr;
}

std::span<const std::string_view> styleKeysFor(PrintTemplate kind) {
  switch (kind) {
    case KitchenTicket: return KITCHEN_SECTIONS;
    case Receipt:
    case Prebill: return CHECK_SECTIONS;
    case Report: break;
  }
  return {};
}

// Every catalogue field for the kind starts shown at its default size, and "default" is the first
// entry in layers.
EffectiveTemplate builtinTemplate(PrintTemplate kind) {
  EffectiveTemplate t;
  t.kind = kind;
  for (const CatalogField& f : CATALOG) {
    if (f.kind == kind) t.fields.emplace(std::string(f.key), TemplateField{true, f.defaultSize});
  }
  t.layers = {"default"};
  return t;
}

// Layers are merged in the order given, so later ones win.
EffectiveTemplate mergeTemplate(PrintTemplate kind, std::span<const TemplateLayer> layers) {
  EffectiveTemplate t = builtinTemplate(kind);
  for (const TemplateLayer& layer : layers) mergeLayer(t, layer);
  return t;
}

EffectiveTemplate resolveTemplateFrom(PrintTemplate kind, std::span<const TemplateRow> rows,
                                      const TemplateScope& scope) {
  // Each layer takes the first row, in rows order, that matches the kind and the predicate; later
  // matching rows are ignored.
  const auto first = [&](auto matches) -> const TemplateRow* {
    for (const TemplateRow& row : rows) {
      if (row.kind == kind && matches(row)) return &row;
    }
    return nullptr;
  };
  std::vector<TemplateLayer> layers;
  if (const auto* row = first([](const TemplateRow& r) { return !r.printerId && !r.stationId; })) {
    layers.push_back({"kind", row->config});
  }
  // A station row matches on stationId alone, whether or not it also names a printer.
  if (const auto* row = first([&](const TemplateRow& r) { return r.stationId && r.stationId == scope.stationId; })) {
    layers.push_back({"station", row->config});
  }
  if (const auto* row = first([&](const TemplateRow& r) { return r.printerId && r.printerId == scope.printerId; })) {
    layers.push_back({"printer", row->config});
  }
  // Layers are pushed as kind, station, printer, so a printer row overrides a station row, which
  // overrides the kind row.
  return mergeTemplate(kind, layers);
}

// Returns fallback both when there is no template and when the key is missing.
TemplateField fieldOf(const EffectiveTemplate* tmpl, std::string_view key, TemplateField fallback) {
  if (!tmpl) return fallback;
  const auto found = tmpl->fields.find(std::string(key));
  return found == tmpl->fields.end() ? fallback : found->second;
}

PrintSpec applyTemplateStyle(PrintSpec spec, const EffectiveTemplate* tmpl) {
  if (tmpl) {
    // The title look is set only when the spec has a title. Unset members default to bold, Large
    // and centred, while a Normal size gives no size.
    if (const SectionStyle* title = sectionOf(*tmpl, "title"); title && spec.big) {
      spec.bigLook = BigLook{title->bold.value_or(true), title->size ? printSizeOf(*title->size) : PrintSize::Large,
                             title->center.value_or(true)};
    }
    const SectionStyle* items = sectionOf(*tmpl, "items");
    const SectionStyle* total = sectionOf(*tmpl, "total");
    for (PrintSpecLine& line : spec.lines) {
      // Lines take section styles by role; lines without a role keep their own look.
      if (line.role == LineRole::Item && items) takeStyle(line, *items);
      if (line.role == LineRole::Total && total) takeStyle(line, *total);
    }
    // A footer style applies only when there is footer text to print; its centring defaults to
    // off.
    if (const SectionStyle* footer = sectionOf(*tmpl, "footer"); footer && spec.footer && !spec.footer->empty()) {
      spec.footerLook = PrintLook{footer->size ? printSizeOf(*footer->size) : std::nullopt, footer->bold,
                                  footer->center.value_or(false)};
    }
    // blankTop replaces the spec's value only when positive, and blankBottom only when it differs
    // from DEFAULT_BLANK_BOTTOM, so template defaults leave the spec's values in place.
    if (tmpl->blankTop > 0) spec.blankTop = tmpl->blankTop;
    if (tmpl->blankBottom != DEFAULT_BLANK_BOTTOM) spec.blankBottom = tmpl->blankBottom;
  }
  // Roles are cleared even without a template, so they never reach the renderer or the JSON
  // output.
  for (PrintSpecLine& line : spec.lines) line.role.reset();
  return spec;
}

std::string printAmount(Tiyin tiyin) {
  // The magnitude is taken in unsigned arithmetic, so negating a negative amount cannot overflow a
  // signed type.
  const std::uint64_t m =
      tiyin < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(tiyin) : static_cast<std::uint64_t>(tiyin);
  // The amount is divided by 100: 1234567 gives "12 345.67", 150000 gives "1 500" and -5 gives
  // "-0.05".
  const std::string digits = std::to_string(m / 100);
  std::string out = tiyin < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A space goes before each group of three digits, counted from the right.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(' ');
    out.push_back(digits[i]);
  }
  // Whole amounts print without decimals; otherwise there are always two digits, so 1250 gives
  // "12.50".
  if (m % 100 != 0) {
    out.push_back('.');
    out.push_back(static_cast<char>('0' + m % 100 / 10));
    out.push_back(static_cast<char>('0' + m % 10));
  }
  return out;
}

std::optional<std::string_view> tenderTermOf(std::string_view tender) {
  for (const auto& [code, term] : TENDER_TERM) {
    if (code == tender) return term;
  }
  return std::nullopt;
}

std::string_view templateKindName(PrintTemplate kind) {
  for (const auto& [k, name] : KIND_NAMES) {
    if (k == kind) return name;
  }
  return {};
}

std::optional<PrintTemplate> templateKindNamed(std::string_view name) {
  for (const auto& [k, n] : KIND_NAMES) {
    if (n == name) return k;
  }
  return std::nullopt;
}

}  // namespace kavrol
