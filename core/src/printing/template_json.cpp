/*
 * Validates a JSON print-template configuration against the rules for one template kind, and
 * converts template structures back to JSON. Checker walks the raw object and normalises it into
 * TemplateOptions. The first broken rule throws a Failure, which checkTemplateConfig catches and
 * turns into a TemplateCheck holding the message and an optional field key, block id and block
 * kind. The toJson overloads write options, effective templates and check results, emitting
 * optional keys only when they are set. effectiveTemplateFromJson checks a stored template's
 * configuration keys along the same path, merges them as one unnamed layer over the kind's
 * default, and then restores the stored layer names.
 */
#include "kavrol/printing/template_json.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

using api::InputError;
using api::Json;

// Whitelist of top-level keys: run rejects any other key, and effectiveTemplateFromJson copies
// exactly these out of a stored template.
constexpr std::string_view TOP_KEYS[] = {"fields", "copies",    "cut",          "header_text", "footer_text",
                                         "style",  "blank_top", "blank_bottom", "blocks"};
constexpr std::string_view SECTIONS[] = {"title", "items", "total", "footer"};

// Read both ways: named maps a name to a value and nameIn maps a value to a name. Lookup is a
// linear scan, so entry order does not matter.
constexpr std::pair<TextSize, std::string_view> TEXT_SIZES[] = {
    {TextSize::Normal, "normal"}, {TextSize::Wide, "wide"}, {TextSize::Tall, "tall"}, {TextSize::Large, "large"}};

// Per-section style limits. style() rejects a size or align that is not listed here, and its error
// message lists the allowed values.
struct SectionRule {
  std::string_view section;
  std::vector<std::string_view> sizes;
  std::vector<std::string_view> aligns;
};
// For example, items accepts only normal or tall sizes and only left alignment. A section missing
// from this table fails as unknown before the per-kind check against styleKeysFor.
const SectionRule SECTION_RULES[] = {
    {"title", {"normal", "wide", "tall", "large"}, {"left", "center"}},
    {"items", {"normal", "tall"}, {"left"}},
    {"total", {"normal", "wide", "tall", "large"}, {"left"}},
    {"footer", {"normal", "tall"}, {"left", "center"}},
};

// Names accepted for a block's "kind". The same table writes kinds back to JSON and names missing
// mandatory blocks in errors.
constexpr std::pair<BlockKind, std::string_view> BLOCK_KINDS[] = {
    {BlockKind::Brand, "brand"},   {BlockKind::Divider, "divider"}, {BlockKind::Text, "text"},
    {BlockKind::Place, "place"},   {BlockKind::Meta, "meta"},       {BlockKind::Items, "items"},
    {BlockKind::Totals, "totals"}, {BlockKind::Fiscal, "fiscal"},   {BlockKind::PerGuest, "per_guest"},
    {BlockKind::Qr, "qr"},         {BlockKind::Thanks, "thanks"}};
constexpr std::pair<DividerStyle, std::string_view> DIVIDER_STYLES[] = {{DividerStyle::Dash, "dash"},
                                                                        {DividerStyle::Equals, "equals"},
                                                                        {DividerStyle::Stars, "stars"},
                                                                        {DividerStyle::Dots, "dots"},
                                                                        {DividerStyle::Blank, "blank"}};

// Properties accepted per block kind (`BLOCK_PROPS`), besides id, kind and on.
std::vector<std::string_view> blockProps(BlockKind kind) {
  // Meta, Items, Totals and Fiscal fall to the default and accept no extra properties, so any key
  // other than id, kind and on fails for them.
  switch (kind) {
    case BlockKind::Brand: return {"text", "size", "bold", "align"};
    case BlockKind::Divider: return {"style"};
    case BlockKind::Text: return {"text", "label", "size", "bold", "align"};
    case BlockKind::Place: return {"align"};
    case BlockKind::PerGuest: return {"label", "bold"};
    case BlockKind::Qr: return {"text", "label", "qr_size"};
    case BlockKind::Thanks: return {"text", "size", "bold", "align"};
    default: return {};
  }
}

// Locked kinds cannot be switched off with "on": false, and blocks() requires each of them to
// appear at least once.
bool locked(BlockKind k) { return k == BlockKind::Items || k == BlockKind::Totals || k == BlockKind::Fiscal; }
// Every kind except divider and text may appear at most once in a list; block() enforces this
// through the shared seen set.
bool single(BlockKind k) { return k != BlockKind::Divider && k != BlockKind::Text; }

// Upper bound on the length of the blocks array; text and label lengths below are measured with
// utf8::length.
constexpr std::size_t MAX_BLOCKS = 30;
constexpr std::size_t MAX_BLOCK_TEXT = 200;
constexpr std::size_t MAX_BLOCK_LABEL = 60;

// Returns nullopt both for non-strings and for unknown names, so callers report both cases with
// one message.
template <typename E, std::size_t N>
std::optional<E> named(const std::pair<E, std::string_view> (&table)[N], const Json& v) {
  if (!v.is_string()) return std::nullopt;
  for (const auto& [value, name] : table) {
    if (name == v.get<std::string>()) return value;
  }
  return std::nullopt;
}

// Returns an empty view when the value has no entry in the table.
template <typename E, std::size_t N>
std::string_view nameIn(const std::pair<E, std::string_view> (&table)[N], E value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return {};
}

// For example, {"left", "center"} becomes "left | center" for error messages.
std::string joined(const std::vector<std::string_view>& items) {
  std::string out;
  for (auto item : items) out += (out.empty() ? "" : " | ") + std::string(item);
  return out;
}

// Flags bytes 0x00 to 0x08, 0x0B to 0x1F (which includes carriage return) and DEL. Tab and line
// feed are allowed, and bytes of 0x80 and above pass, so multi-byte UTF-8 sequences are untouched.
bool hasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c <= 0x08 || (c >= 0x0B && c <= 0x1F) || c == 0x7F;
  });
}

// True when every code point is ASCII whitespace (space, tab through carriage return) or no-break
// space. An empty string is also blank, because all_of over nothing is true.
bool blank(const std::string& text) {
  const auto cps = utf8::decode(text);
  return std::all_of(cps.begin(), cps.end(),
                     [](char32_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0; });
}

// Rejects floats and non-numbers, and both bounds are inclusive: with 1..5, a value of 5 passes
// and 6 fails.
bool isInt(const Json& v, int min, int max) {
  if (!v.is_number_integer()) return false;
  const auto n = v.get<std::int64_t>();
  return n >= min && n <= max;
}

// The check: collects the normalised configuration, or stops at the first
// failure (thrown as Failure and turned into the answer).
struct Failure {
  std::string message;
  // Optional context that checkTemplateConfig copies into TemplateCheck, so the caller can point
  // at the offending field or block.
  std::optional<std::string> fieldKey, blockId, blockKind;
};

// Holds only the template kind; a single run either returns the full normalised options or throws
// at the first failure.
class Checker {
 public:
  explicit Checker(PrintTemplate kind) : kind_(kind), kindName_(templateKindName(kind)) {}

  // Every top-level key is checked against the whitelist before any value is examined. Present
  // keys are then handled in a fixed order, so when several values are bad, the reported one
  // follows that order rather than the JSON key order. Keys that are absent stay unset in out.
  TemplateOptions run(const Json& raw) {
    if (!raw.is_object()) fail("obyekt kerak");
    for (const auto& [key, value] : raw.items()) {
      if (std::find(std::begin(TOP_KEYS), std::end(TOP_KEYS), key) == std::end(TOP_KEYS))
        fail("noma'lum kalit: " + key);
    }
    TemplateOptions out;
    if (raw.contains("fields")) fields(raw["fields"], out);
    if (raw.contains("copies")) {
      if (!isInt(raw["copies"], 1, 5)) fail("copies: 1..5 butun son");
      out.copies = raw["copies"].get<int>();
    }
    if (raw.contains("cut")) {
      if (!raw["cut"].is_boolean()) fail("cut: true yoki false");
      out.cut = raw["cut"].get<bool>();
    }
    if (raw.contains("style")) style(raw["style"], out);
    if (raw.contains("blank_top")) {
      if (!isInt(raw["blank_top"], 0, 4)) fail("blank_top: 0..4 butun son");
      out.blankTop = raw["blank_top"].get<int>();
    }
    if (raw.contains("blank_bottom")) {
      if (!isInt(raw["blank_bottom"], 0, 8)) fail("blank_bottom: 0..8 butun son");
      out.blankBottom = raw["blank_bottom"].get<int>();
    }
    // The result is assigned even when it is nullopt (null or blank text). This marks the key as
    // given, and toJson writes it back as null, which is distinct from an absent key.
    if (raw.contains("header_text")) out.headerText = freeText(raw["header_text"], "header_text", 120);
    if (raw.contains("footer_text")) out.footerText = freeText(raw["footer_text"], "footer_text", 300);
    if (raw.contains("blocks")) blocks(raw["blocks"], out);
    return out;
  }

 private:
  // Static and noreturn, so every call site can rely on control never continuing past a failed
  // rule.
  [[noreturn]] static void fail(std::string message, std::optional<std::string> fieldKey = std::nullopt,
                                std::optional<std::string> blockId = std::nullopt,
                                std::optional<std::string> blockKind = std::nullopt) {
    throw Failure{std::move(message), std::move(fieldKey), std::move(blockId), std::move(blockKind)};
  }

  void fields(const Json& v, TemplateOptions& out) {
    if (!v.is_object()) fail("fields: obyekt kerak");
    for (const auto& [key, value] : v.items()) {
      const std::string at = "fields." + key;
      // Field names are looked up per template kind, so the same key can be valid for one kind and
      // rejected for another.
      const CatalogField* field = catalogField(kind_, key);
      if (!field) fail(at + ": bu turda (" + std::string(kindName_) + ") bunday maydon yo'q", key);
      if (!value.is_object()) fail(at + ": obyekt kerak");
      for (const auto& [k, x] : value.items()) {
        if (k != "show" && k != "size") fail(at + "." + k + ": noma'lum kalit");
      }
      FieldChoice choice;
      if (value.contains("show")) {
        if (!value["show"].is_boolean()) fail(at + ".show: true yoki false");
        choice.show = value["show"].get<bool>();
      }
      if (value.contains("size")) {
        const Json& s = value["size"];
        // A non-string value compares unequal to both literals, so it fails here as well.
        if (s != "normal" && s != "large") fail(at + ".size: normal | large");
        choice.size = s == "large" ? FieldSize::Large : FieldSize::Normal;
        // Large is refused for catalog fields that are not sizable; normal is always accepted.
        if (*choice.size == FieldSize::Large && !field->sizable) fail(at + ": shrift kattalashtirib bo'lmaydi", key);
      }
      // Only the keys that were given become set in choice; an empty object yields a choice with
      // nothing set.
      out.fields[key] = choice;
    }
  }

  void style(const Json& v, TemplateOptions& out) {
    if (!v.is_object()) fail("style: obyekt kerak");
    const auto allowed = styleKeysFor(kind_);
    for (const auto& [key, value] : v.items()) {
      const std::string at = "style." + key;
      const auto rule = std::find_if(std::begin(SECTION_RULES), std::end(SECTION_RULES),
                                     [&section = key](const SectionRule& r) { return r.section == section; });
      if (rule == std::end(SECTION_RULES)) fail(at + ": noma'lum bo'lim");
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
        fail(at + ": bu turda (" + std::string(kindName_) + ") bunday bo'lim yo'q");
      }
      if (!value.is_object()) fail(at + ": obyekt kerak");
      for (const auto& [k, x] : value.items()) {
        if (k != "size" && k != "bold" && k != "align") fail(at + "." + k + ": noma'lum kalit");
      }
      SectionStyle s;
      if (value.contains("size")) {
        const Json& size = value["size"];
        const bool ok = size.is_string() &&
                        std::find(rule->sizes.begin(), rule->sizes.end(), size.get<std::string>()) != rule->sizes.end();
        if (!ok) fail(at + ".size: " + joined(rule->sizes));
        // The size was already confirmed to be one of the listed names, so named finds it in
        // TEXT_SIZES.
        s.size = named(TEXT_SIZES, size);
      }
      if (value.contains("bold")) {
        if (!value["bold"].is_boolean()) fail(at + ".bold: true yoki false");
        s.bold = value["bold"].get<bool>();
      }
      if (value.contains("align")) {
        const Json& align = value["align"];
        const bool ok = align.is_string() && std::find(rule->aligns.begin(), rule->aligns.end(),
                                                       align.get<std::string>()) != rule->aligns.end();
        if (!ok) fail(at + ".align: " + joined(rule->aligns));
        // center is set only when align is given; an explicit "left" stores false rather than
        // leaving it unset.
        s.center = align == "center";
      }
      out.style[key] = s;
    }
  }

  // A free text of at most `max` characters; blank means "remove".
  static std::optional<std::string> checkedText(const Json& v, const std::string& at, std::size_t max) {
    // A non-string and an over-long string fail with the same message.
    if (!v.is_string() || utf8::length(v.get<std::string>()) > max) {
      fail(at + ": matn ≤ " + std::to_string(max) + " belgi");
    }
    const std::string text = v.get<std::string>();
    if (hasControl(text)) fail(at + ": boshqaruv belgilari mumkin emas");
    // For example, "  " returns nullopt, which the callers treat as removing the text.
    if (blank(text)) return std::nullopt;
    return text;
  }

  static std::optional<std::string> freeText(const Json& v, const std::string& key, std::size_t max) {
    // null skips all checks and means removal, just like blank text.
    if (v.is_null()) return std::nullopt;
    return checkedText(v, key, max);
  }

  void blocks(const Json& v, TemplateOptions& out) {
    // null is accepted before the kind check, for any template kind. It stores a set outer
    // optional with no list inside, which toJson writes back as null.
    if (v.is_null()) {
      out.blocks = std::optional<std::vector<TemplateBlock>>();
      return;
    }
    if (kind_ != PrintTemplate::Prebill && kind_ != PrintTemplate::Receipt) {
      fail("blocks: bu turda (" + std::string(kindName_) + ") bloklar yo'q");
    }
    if (!v.is_array()) fail("blocks: massiv kerak");
    // A size check on the whole array, made before any element is examined.
    if (v.size() > MAX_BLOCKS) fail("blocks: ko'pi bilan 30 ta");
    std::vector<TemplateBlock> list;
    std::set<std::string> ids;
    std::set<BlockKind> seen;
    // ids and seen are shared across all elements, which is how block() detects duplicate ids and
    // repeated single kinds.
    for (std::size_t i = 0; i < v.size(); ++i) list.push_back(block(v[i], i, ids, seen));
    // A locked kind that is missing is reported with its name as blockKind and no block id, since
    // there is no block to point at.
    for (BlockKind k : {BlockKind::Items, BlockKind::Totals, BlockKind::Fiscal}) {
      if (!seen.contains(k)) {
        const std::string name(nameIn(BLOCK_KINDS, k));
        fail("blocks: " + name + " bloki majburiy", std::nullopt, std::nullopt, name);
      }
    }
    // Finds the first block of a kind; both kinds are known to be present here, so neither lookup
    // returns end().
    const auto position = [&](BlockKind k) {
      return std::find_if(list.begin(), list.end(), [k](const TemplateBlock& b) { return b.kind == k; });
    };
    // Items must come before totals in the list; the order of the other blocks is free.
    if (position(BlockKind::Items) > position(BlockKind::Totals))
      fail("blocks: items bloki totals dan oldin turishi kerak");
    out.blocks = std::move(list);
  }

  TemplateBlock block(const Json& b, std::size_t i, std::set<std::string>& ids, std::set<BlockKind>& seen) {
    const std::string at = "blocks[" + std::to_string(i) + "]";
    if (!b.is_object()) fail(at + ": obyekt kerak");
    // A missing id reads as null and fails the id check below.
    const Json id = b.value("id", Json());
    const bool idOk =
        id.is_string() && !id.get<std::string>().empty() && id.get<std::string>().size() <= 40 &&
        id.get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_-") == std::string::npos;
    // blockId is set only for a valid id; it is then attached to every later failure for this
    // block.
    const auto blockId = idOk ? std::optional(id.get<std::string>()) : std::nullopt;
    if (!idOk) fail(at + ".id: [a-z0-9_-], 1..40 belgi");
    if (!ids.insert(*blockId).second) fail(at + ".id: takrorlangan (" + *blockId + ")", std::nullopt, blockId);
    const auto kind = named(BLOCK_KINDS, b.value("kind", Json()));
    if (!kind) fail(at + ".kind: noma'lum tur", std::nullopt, blockId);
    const std::string kindName(nameIn(BLOCK_KINDS, *kind));
    const auto props = blockProps(*kind);
    // Property names are checked against the kind's whitelist before any value, so later branches
    // are reached only for properties this kind allows.
    for (const auto& [k, x] : b.items()) {
      if (k == "id" || k == "kind" || k == "on") continue;
      if (std::find(props.begin(), props.end(), k) == props.end()) {
        fail(at + "." + k + ": " + kindName + " blokida bunday xossa yo'q", std::nullopt, blockId);
      }
    }
    // Insertion into seen happens only for single kinds, after the property check has passed.
    if (single(*kind) && !seen.insert(*kind).second) {
      fail(at + ": " + kindName + " bloki bittadan ortiq bo'lmaydi", std::nullopt, blockId);
    }
    TemplateBlock out;
    out.id = *blockId;
    out.kind = *kind;
    // The rule only forbids turning a locked block off; what on holds when the key is absent comes
    // from TemplateBlock's default.
    if (b.contains("on")) {
      if (!b["on"].is_boolean()) fail(at + ".on: true yoki false", std::nullopt, blockId);
      out.on = b["on"].get<bool>();
      if (!out.on && locked(*kind))
        fail(at + ": " + kindName + " bloki qulflangan — o'chirib bo'lmaydi", std::nullopt, blockId);
    }
    // text and label share checkedText with different limits. A blank value leaves the property
    // unset on the block.
    for (const auto& [key, max] : {std::pair{"text", MAX_BLOCK_TEXT}, std::pair{"label", MAX_BLOCK_LABEL}}) {
      if (!b.contains(key)) continue;
      try {
        (std::string_view(key) == "text" ? out.text : out.label) = checkedText(b[key], at + "." + key, max);
      } catch (Failure& f) {
        f.blockId = blockId;
        throw;
      }
    }
    if (b.contains("style")) {
      // A non-string or unknown style name both leave out.style empty and fail.
      out.style = named(DIVIDER_STYLES, b["style"]);
      if (!out.style) fail(at + ".style: dash | equals | stars | dots | blank", std::nullopt, blockId);
    }
    if (b.contains("size")) {
      out.size = named(TEXT_SIZES, b["size"]);
      if (!out.size) fail(at + ".size: normal | wide | tall | large", std::nullopt, blockId);
    }
    if (b.contains("bold")) {
      if (!b["bold"].is_boolean()) fail(at + ".bold: true yoki false", std::nullopt, blockId);
      out.bold = b["bold"].get<bool>();
    }
    if (b.contains("align")) {
      // A non-string value equals neither literal and fails.
      if (b["align"] != "left" && b["align"] != "center") fail(at + ".align: left | center", std::nullopt, blockId);
      out.center = b["align"] == "center";
    }
    if (b.contains("qr_size")) {
      if (b["qr_size"] != "s" && b["qr_size"] != "m") fail(at + ".qr_size: s | m", std::nullopt, blockId);
      // Only "s" or "m" can reach this line, so anything that is not "s" maps to M.
      out.qrSize = b["qr_size"] == "s" ? QrSize::S : QrSize::M;
    }
    return out;
  }

  PrintTemplate kind_;
  std::string_view kindName_;
};

// Writes only the parts that are set; center maps back to "center" or "left".
Json sectionJson(const SectionStyle& s) {
  Json out = Json::object();
  if (s.size) out["size"] = nameIn(TEXT_SIZES, *s.size);
  if (s.bold) out["bold"] = *s.bold;
  if (s.center) out["align"] = *s.center ? "center" : "left";
  return out;
}

Json blockJson(const TemplateBlock& b) {
  // id, kind and on are always written; every other property appears only when set.
  Json out = {{"id", b.id}, {"kind", nameIn(BLOCK_KINDS, b.kind)}, {"on", b.on}};
  if (b.text) out["text"] = *b.text;
  if (b.label) out["label"] = *b.label;
  if (b.style) out["style"] = nameIn(DIVIDER_STYLES, *b.style);
  if (b.size) out["size"] = nameIn(TEXT_SIZES, *b.size);
  if (b.bold) out["bold"] = *b.bold;
  if (b.center) out["align"] = *b.center ? "center" : "left";
  if (b.qrSize) out["qr_size"] = *b.qrSize == QrSize::S ? "s" : "m";
  return out;
}

Json blocksJson(const std::optional<std::vector<TemplateBlock>>& blocks) {
  // An absent list becomes JSON null rather than an empty array.
  if (!blocks) return nullptr;
  Json out = Json::array();
  for (const TemplateBlock& b : *blocks) out.push_back(blockJson(b));
  return out;
}

// nullopt becomes JSON null.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

}  // namespace

// Each call builds a fresh Checker, so no state carries over between checks. On failure the config
// is default-constructed.
TemplateCheck checkTemplateConfig(PrintTemplate kind, const Json& raw) {
  try {
    return {true, Checker(kind).run(raw), {}, {}, {}, {}};
  } catch (const Failure& f) {
    return {false, {}, f.message, f.fieldKey, f.blockId, f.blockKind};
  }
}

// Uses the same key names and value spellings that run accepts. A field choice with neither show
// nor size is written as an empty object.
Json toJson(const TemplateOptions& o) {
  Json out = Json::object();
  if (!o.fields.empty()) {
    out["fields"] = Json::object();
    for (const auto& [key, c] : o.fields) {
      Json f = Json::object();
      if (c.show) f["show"] = *c.show;
      if (c.size) f["size"] = *c.size == FieldSize::Large ? "large" : "normal";
      out["fields"][key] = std::move(f);
    }
  }
  if (o.copies) out["copies"] = *o.copies;
  if (o.cut) out["cut"] = *o.cut;
  if (o.headerText) out["header_text"] = optionalText(*o.headerText);
  if (o.footerText) out["footer_text"] = optionalText(*o.footerText);
  if (!o.style.empty()) {
    out["style"] = Json::object();
    for (const auto& [key, s] : o.style) out["style"][key] = sectionJson(s);
  }
  if (o.blankTop) out["blank_top"] = *o.blankTop;
  if (o.blankBottom) out["blank_bottom"] = *o.blankBottom;
  if (o.blocks) out["blocks"] = blocksJson(*o.blocks);
  return out;
}

// Unlike the options overload, every key is always written, together with kind and layers.
Json toJson(const EffectiveTemplate& t) {
  Json fields = Json::object();
  for (const auto& [key, f] : t.fields) {
    fields[key] = {{"show", f.show}, {"size", f.size == FieldSize::Large ? "large" : "normal"}};
  }
  Json style = Json::object();
  for (const auto& [key, s] : t.style) style[key] = sectionJson(s);
  return {{"kind", templateKindName(t.kind)},
          {"fields", std::move(fields)},
          {"copies", t.copies},
          {"cut", t.cut},
          {"header_text", optionalText(t.headerText)},
          {"footer_text", optionalText(t.footerText)},
          {"style", std::move(style)},
          {"blank_top", t.blankTop},
          {"blank_bottom", t.blankBottom},
          {"blocks", blocksJson(t.blocks)},
          {"layers", t.layers}};
}

// The details object is created only when at least one piece of context is present.
Json toJson(const TemplateCheck& c) {
  if (c.ok) return {{"ok", true}, {"config", toJson(c.config)}};
  Json out = {{"ok", false}, {"message", c.message}};
  if (c.fieldKey) out["details"]["field_key"] = *c.fieldKey;
  if (c.blockId) out["details"]["block_id"] = *c.blockId;
  if (c.blockKind) out["details"]["block_kind"] = *c.blockKind;
  return out;
}

// Turns a failed check into an InputError with a prefixed message; on success the checked config
// is moved out.
TemplateOptions templateOptionsFromJson(PrintTemplate kind, const Json& json) {
  TemplateCheck check = checkTemplateConfig(kind, json);
  if (!check.ok) throw InputError("template configuration: " + check.message);
  return std::move(check.config);
}

EffectiveTemplate effectiveTemplateFromJson(const Json& json) {
  if (!json.is_object()) throw InputError("template must be an object");
  const auto kind = json.contains("kind") && json["kind"].is_string()
                        ? templateKindNamed(json["kind"].get<std::string>())
                        : std::nullopt;
  if (!kind) throw InputError("template.kind must be one of kitchen_ticket, receipt, prebill, report");
  // The stored form is a complete configuration layer over the code default.
  Json config = Json::object();
  // Only configuration keys are copied, so kind and layers do not make Checker report an unknown
  // key.
  for (auto key : TOP_KEYS) {
    if (json.contains(key)) config[std::string(key)] = json[std::string(key)];
  }
  // The stored configuration is checked as a single layer with an empty name and merged over the
  // kind's default.
  EffectiveTemplate t = mergeTemplate(*kind, std::vector<TemplateLayer>{{"", templateOptionsFromJson(*kind, config)}});
  // The merge result's layer list is discarded and rebuilt from the stored "layers". Non-string
  // entries are skipped, and a missing or non-array value leaves the list empty.
  t.layers.clear();
  if (json.contains("layers") && json["layers"].is_array()) {
    for (const Json& name : json["layers"]) {
      if (name.is_string()) t.layers.push_back(name.get<std::string>());
    }
  }
  return t;
}

}  // namespace kavrol
