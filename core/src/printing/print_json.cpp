/*
 * Converts print specs, printer profiles and rendered rows between JSON and the printing structs.
 * Parsing goes through Reader, which wraps one JSON object together with a dotted path such as
 * "spec.lines[2]", so each InputError names the member that failed. Nested objects get their own
 * Reader with a longer path. Members not read here are ignored, an absent optional member becomes
 * nullopt, and a present member of the wrong type throws. The enum name tables serve both
 * directions, so toJson writes only the members that are set and its output reads back through
 * printSpecFromJson.
 */
#include "kavrol/printing/print_json.hpp"

#include <array>
#include <utility>

#include "boundary/text_args.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

using api::InputError;
using api::Json;

template <typename E, std::size_t N>
using Names = std::array<std::pair<E, std::string_view>, N>;

constexpr Names<PrintTemplate, 4> TEMPLATES = {{{PrintTemplate::KitchenTicket, "kitchen_ticket"},
                                                {PrintTemplate::Receipt, "receipt"},
                                                {PrintTemplate::Prebill, "prebill"},
                                                {PrintTemplate::Report, "report"}}};
constexpr Names<PrintSize, 3> SIZES = {
    {{PrintSize::Wide, "wide"}, {PrintSize::Tall, "tall"}, {PrintSize::Large, "large"}}};
constexpr Names<QrSize, 2> QR_SIZES = {{{QrSize::S, "s"}, {QrSize::M, "m"}}};
constexpr Names<LineRole, 2> ROLES = {{{LineRole::Item, "item"}, {LineRole::Total, "total"}}};
constexpr Names<RowStyle, 2> STYLES = {{{RowStyle::Big, "big"}, {RowStyle::Bold, "bold"}}};

// Limits that keep a damaged document from asking for absurd amounts of paper.
constexpr int MAX_INDENT = 255;
constexpr int MAX_BLANK_ROWS = 255;  // ESC d takes one byte

// Linear lookup that returns an empty view when the value has no entry in the table.
template <typename E, std::size_t N>
std::string_view nameOf(const Names<E, N>& names, E value) {
  for (const auto& [v, name] : names) {
    if (v == value) return name;
  }
  return {};
}

// Joins the table's names for error messages; SIZES gives "wide, tall, large".
template <typename E, std::size_t N>
std::string choices(const Names<E, N>& names) {
  std::string out;
  for (const auto& entry : names) out += (out.empty() ? "" : ", ") + std::string(entry.second);
  return out;
}

// Reads the members of one JSON object, naming each by its path in errors.
class Reader {
 public:
  // Reader keeps only a reference, so the JSON must outlive it. Construction throws unless the
  // value is an object, so every accessor can assume an object.
  Reader(const Json& json, std::string path) : json_(json), path_(std::move(path)) {
    if (!json_.is_object()) throw InputError(path_ + " must be an object");
  }

  // Returns a pointer into the wrapped JSON, or null when the key is absent. A member holding JSON
  // null counts as present, so the typed readers below reject it.
  const Json* find(std::string_view key) const {
    const auto it = json_.find(key);
    return it == json_.end() ? nullptr : &*it;
  }

  // Builds the error path for a member; "spec.lines[0]" with "qty" gives "spec.lines[0].qty".
  std::string where(std::string_view key) const { return path_ + "." + std::string(key); }

  std::string text(std::string_view key) const {
    const Json* v = find(key);
    // The member is required, so a missing value and a wrong-typed value get the same message.
    if (!v || !v->is_string()) throw InputError(where(key) + " must be a text");
    return v->get<std::string>();
  }

  std::optional<std::string> optText(std::string_view key) const {
    // Only absence yields nullopt; a present value that is not text still throws through text().
    if (!find(key)) return std::nullopt;
    return text(key);
  }

  std::optional<bool> optFlag(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) throw InputError(where(key) + " must be true or false");
    return v->get<bool>();
  }

  std::optional<int> optInt(std::string_view key, int min, int max) const {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    // Any value that exactInteger does not accept, or that lies outside min..max, throws with the
    // range. An indent of 300 gives "spec.lines[0].indent must be a whole number from 0 to 255".
    const auto n = exactInteger(*v);
    if (!n || *n < min || *n > max) {
      throw InputError(where(key) + " must be a whole number from " + std::to_string(min) + " to " +
                       std::to_string(max));
    }
    return static_cast<int>(*n);
  }

  template <typename E, std::size_t N>
  std::optional<E> optName(std::string_view key, const Names<E, N>& names) const {
    const Json* v = find(key);
    if (!v) return std::nullopt;
    // Names must match exactly, case included. A non-text value and an unknown name both fall
    // through to the same error, which lists every choice.
    if (v->is_string()) {
      for (const auto& [value, name] : names) {
        if (name == v->get<std::string>()) return value;
      }
    }
    throw InputError(where(key) + " must be one of " + choices(names));
  }

  // Alignment accepts one value only: absent means false, "center" means true, and anything else
  // throws.
  bool center(std::string_view key) const {
    const Json* v = find(key);
    if (!v) return false;
    if (!v->is_string() || v->get<std::string>() != "center") throw InputError(where(key) + " must be \"center\"");
    return true;
  }

  // Absence throws as well as a non-array, so every list read through this member is required.
  const Json& list(std::string_view key) const {
    const Json* v = find(key);
    if (!v || !v->is_array()) throw InputError(where(key) + " must be a list");
    return *v;
  }

 private:
  const Json& json_;
  std::string path_;
};

PrintSpecLine lineFromJson(const Json& json, const std::string& path) {
  const Reader r(json, path);
  PrintSpecLine line;
  line.text = r.text("text");
  line.qty = r.optText("qty");
  line.right = r.optText("right");
  line.bold = r.optFlag("bold");
  line.indent = r.optInt("indent", 0, MAX_INDENT);
  line.separator = r.optFlag("separator");
  line.size = r.optName("size", SIZES);
  line.center = r.center("align");
  line.role = r.optName("role", ROLES);
  line.fill = r.optText("fill");
  // An empty fill is rejected here, so a fill line always prints a row of its pattern rather than
  // an empty row.
  if (line.fill && line.fill->empty()) throw InputError(r.where("fill") + " must not be empty");
  // "qr" must be an object; its size is optional and falls back to M. The layout later uses the
  // line's own text as the QR data.
  if (const Json* qr = r.find("qr")) line.qr = Reader(*qr, r.where("qr")).optName("size", QR_SIZES).value_or(QrSize::M);
  return line;
}

PrintLook lookFromJson(const Json& json, const std::string& path) {
  const Reader r(json, path);
  return {r.optName("size", SIZES), r.optFlag("bold"), r.center("align")};
}

// Writes only the members that are set, and writes "align" only when centred. This mirrors
// Reader::center, so an absent alignment and a false one read back the same.
void putLook(Json& out, std::optional<PrintSize> size, std::optional<bool> bold, bool center) {
  if (size) out["size"] = sizeName(*size);
  if (bold) out["bold"] = *bold;
  if (center) out["align"] = "center";
}

}  // namespace

// Both return an empty view for an enum value missing from its table.
std::string_view sizeName(PrintSize size) { return nameOf(SIZES, size); }
std::string_view qrSizeName(QrSize size) { return nameOf(QR_SIZES, size); }

// Exact, case-sensitive match against SIZES; an unknown name yields nullopt rather than throwing.
std::optional<PrintSize> printSizeNamed(std::string_view name) {
  for (const auto& [value, n] : SIZES) {
    if (n == name) return value;
  }
  return std::nullopt;
}

PrintSpec printSpecFromJson(const Json& json) {
  const Reader r(json, "spec");
  PrintSpec spec;
  // optName returns nullopt only when "template" is absent, because a wrong value throws inside
  // it. This throw therefore covers the missing member, using the same message.
  const auto kind = r.optName("template", TEMPLATES);
  if (!kind) throw InputError("spec.template must be one of " + choices(TEMPLATES));
  spec.kind = *kind;
  spec.big = r.optText("big");
  // An empty header list still sets header to an empty vector, which keeps it distinct from an
  // absent header.
  if (r.find("header")) {
    spec.header.emplace();
    const Json& header = r.list("header");
    for (std::size_t i = 0; i < header.size(); ++i) {
      // Each header entry must be an object with text members "label" and "value".
      const Reader pair(header[i], "spec.header[" + std::to_string(i) + "]");
      spec.header->push_back({pair.text("label"), pair.text("value")});
    }
  }
  // Unlike header and footer, lines is required; an empty list is accepted.
  const Json& lines = r.list("lines");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    spec.lines.push_back(lineFromJson(lines[i], "spec.lines[" + std::to_string(i) + "]"));
  }
  if (r.find("footer")) {
    spec.footer.emplace();
    const Json& footer = r.list("footer");
    for (std::size_t i = 0; i < footer.size(); ++i) {
      if (!footer[i].is_string()) throw InputError("spec.footer[" + std::to_string(i) + "] must be a text");
      spec.footer->push_back(footer[i].get<std::string>());
    }
  }
  spec.cut = r.optFlag("cut");
  if (const Json* big = r.find("bigLook")) {
    const Reader look(*big, "spec.bigLook");
    const auto bold = look.optFlag("bold");
    // Inside bigLook only bold is required; size and align stay optional.
    if (!bold) throw InputError("spec.bigLook.bold must be true or false");
    spec.bigLook = BigLook{*bold, look.optName("size", SIZES), look.center("align")};
  }
  if (const Json* footerLook = r.find("footerLook")) spec.footerLook = lookFromJson(*footerLook, "spec.footerLook");
  // Both counts stay within 0..MAX_BLANK_ROWS, the one-byte range noted at that constant.
  spec.blankTop = r.optInt("blankTop", 0, MAX_BLANK_ROWS);
  spec.blankBottom = r.optInt("blankBottom", 0, MAX_BLANK_ROWS);
  return spec;
}

// Inverse of printSpecFromJson. Each optional member is written only when set, and empty header or
// footer lists are written as empty arrays, so the output reads back to an equal spec.
Json toJson(const PrintSpec& spec) {
  Json out = Json::object();
  out["template"] = nameOf(TEMPLATES, spec.kind);
  if (spec.big) out["big"] = *spec.big;
  if (spec.header) {
    out["header"] = Json::array();
    for (const HeaderPair& p : *spec.header) out["header"].push_back({{"label", p.label}, {"value", p.value}});
  }
  out["lines"] = Json::array();
  for (const PrintSpecLine& line : spec.lines) {
    Json l = {{"text", line.text}};
    if (line.qty) l["qty"] = *line.qty;
    if (line.right) l["right"] = *line.right;
    if (line.bold) l["bold"] = *line.bold;
    if (line.indent) l["indent"] = *line.indent;
    if (line.separator) l["separator"] = *line.separator;
    // Lines carry their own bold member, so putLook gets no bold here and adds only size and
    // align.
    putLook(l, line.size, std::nullopt, line.center);
    if (line.role) l["role"] = nameOf(ROLES, *line.role);
    if (line.fill) l["fill"] = *line.fill;
    if (line.qr) l["qr"] = {{"size", qrSizeName(*line.qr)}};
    out["lines"].push_back(std::move(l));
  }
  if (spec.footer) out["footer"] = *spec.footer;
  if (spec.cut) out["cut"] = *spec.cut;
  if (spec.bigLook) {
    // bigLook always includes bold because the reader requires it.
    Json look = {{"bold", spec.bigLook->bold}};
    putLook(look, spec.bigLook->size, std::nullopt, spec.bigLook->center);
    out["bigLook"] = std::move(look);
  }
  if (spec.footerLook) {
    Json look = Json::object();
    putLook(look, spec.footerLook->size, spec.footerLook->bold, spec.footerLook->center);
    out["footerLook"] = std::move(look);
  }
  if (spec.blankTop) out["blankTop"] = *spec.blankTop;
  if (spec.blankBottom) out["blankBottom"] = *spec.blankBottom;
  return out;
}

Json toJson(const PrintRow& row) {
  // Row text is held as UTF-32 and is encoded to UTF-8 for JSON.
  Json out = {{"text", utf8::encode(row.text)}};
  if (row.style) out["style"] = nameOf(STYLES, *row.style);
  putLook(out, row.size, std::nullopt, row.center);
  // The layout sets first only on the first row emitted for a QR line, and the flag is kept here.
  if (row.qr) out["qr"] = {{"data", row.qr->data}, {"size", qrSizeName(row.qr->size)}, {"first", row.qr->first}};
  return out;
}

// Unlike the spec readers, the three optional members here treat an explicit JSON null the same as
// absence and leave the profile's defaults.
PrintProfile printProfileFromJson(const Json& json) {
  const Reader r(json, "profile");
  PrintProfile profile;
  // optInt returns nullopt only when the member is absent, so this check makes width_mm required.
  const auto width = r.optInt("width_mm", 1, 1000);
  if (!width) throw InputError("profile.width_mm must be a whole number from 1 to 1000");
  profile.widthMm = *width;
  if (const Json* cp = r.find("codepage"); cp && !cp->is_null()) profile.codepage = r.text("codepage");
  if (const Json* qr = r.find("qr"); qr && !qr->is_null()) profile.qr = r.optFlag("qr").value_or(false);
  if (const Json* mode = r.find("render_mode"); mode && !mode->is_null()) profile.renderMode = r.text("render_mode");
  return profile;
}

}  // namespace kavrol
