// Document templates: the owner's configuration of paper documents (fields
// shown and their size, copies, cut, free texts, section looks, blank rows,
// the ordered blocks of the guest check and receipt), layered from the code
// default over the document kind, the station and the printer, and applied
// to finished documents. The hub builds its live previews with the same
// functions, so a preview and a printed document never differ.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/money/money.hpp"
#include "kavrol/printing/print_spec.hpp"

namespace kavrol {

// Sizes a section may take ("normal" included, unlike PrintSize).
enum class TextSize { Normal, Wide, Tall, Large };
enum class FieldSize { Normal, Large };

struct TemplateField {
  bool show = true;
  FieldSize size = FieldSize::Normal;
};

// A field as a configuration layer states it: only what is given.
struct FieldChoice {
  std::optional<bool> show;
  std::optional<FieldSize> size;
};

// A section look as configured; align is "left" or "center".
struct SectionStyle {
  std::optional<TextSize> size;
  std::optional<bool> bold;
  std::optional<bool> center;
};

enum class BlockKind { Brand, Divider, Text, Place, Meta, Items, Totals, Fiscal, PerGuest, Qr, Thanks };
enum class DividerStyle { Dash, Equals, Stars, Dots, Blank };

struct TemplateBlock {
  std::string id{};
  BlockKind kind = BlockKind::Text;
  bool on = true;
  std::optional<std::string> text{};
  std::optional<std::string> label{};
  std::optional<DividerStyle> style{};
  std::optional<TextSize> size{};
  std::optional<bool> bold{};
  std::optional<bool> center{};  // align "center" (true) or "left" (false)
  std::optional<QrSize> qrSize{};
};

// One layer of configuration (`TemplateOptions`), as validated.
struct TemplateOptions {
  std::map<std::string, FieldChoice> fields;
  std::optional<int> copies;
  std::optional<bool> cut;
  std::optional<std::optional<std::string>> headerText;  // given, possibly null
  std::optional<std::optional<std::string>> footerText;
  std::map<std::string, SectionStyle> style;
  std::optional<int> blankTop;
  std::optional<int> blankBottom;
  std::optional<std::optional<std::vector<TemplateBlock>>> blocks;
};

struct EffectiveTemplate {
  PrintTemplate kind = PrintTemplate::Receipt;
  std::map<std::string, TemplateField> fields;
  int copies = 1;
  bool cut = true;
  std::optional<std::string> headerText;
  std::optional<std::string> footerText;
  std::map<std::string, SectionStyle> style;
  int blankTop = 0;
  int blankBottom = DEFAULT_BLANK_BOTTOM;
  std::optional<std::vector<TemplateBlock>> blocks;
  std::vector<std::string> layers;
};

struct CatalogField {
  PrintTemplate kind;
  std::string_view key;
  bool sizable;
  FieldSize defaultSize;
};

// The field catalogue (`TEMPLATE_CATALOG`).
std::span<const CatalogField> templateCatalog();
const CatalogField* catalogField(PrintTemplate kind, std::string_view key);
// The style sections a kind allows (`STYLE_KEYS_BY_KIND`).
std::span<const std::string_view> styleKeysFor(PrintTemplate kind);

// The code default of a document kind.
EffectiveTemplate builtinTemplate(PrintTemplate kind);

struct TemplateLayer {
  std::string name;
  TemplateOptions options;
};

// Layers merged in order, most general first, over the code default: a more
// specific layer changes only what it states.
EffectiveTemplate mergeTemplate(PrintTemplate kind, std::span<const TemplateLayer> layers);

// A `print_templates` row of the snapshot.
struct TemplateRow {
  PrintTemplate kind = PrintTemplate::Receipt;
  std::optional<std::string> printerId;
  std::optional<std::string> stationId;
  TemplateOptions config;
};

struct TemplateScope {
  std::optional<std::string> stationId;
  std::optional<std::string> printerId;
};

// The effective template of a kind: the kind-wide row, then the station's
// row, then the printer's row, over the code default.
EffectiveTemplate resolveTemplateFrom(PrintTemplate kind, std::span<const TemplateRow> rows,
                                      const TemplateScope& scope);

// The field's setting in the template; without a template, or when the
// template lacks the key, the given default.
TemplateField fieldOf(const EffectiveTemplate* tmpl, std::string_view key, TemplateField fallback = {});

// Section looks and blank rows applied, every line's role removed. Without a
// template only the roles are removed.
PrintSpec applyTemplateStyle(PrintSpec spec, const EffectiveTemplate* tmpl);

// The printer's enlargement of a section size; "normal" is none.
std::optional<PrintSize> printSizeOf(TextSize size);
// The template's look of a section, none when it sets none.
const SectionStyle* sectionOf(const EffectiveTemplate& tmpl, std::string_view section);

// A quantity as a page writes it: 2 → "2", 1.5 → "1.5".
std::string plainNumber(double x);

// Amounts on paper: groups of three digits with ordinary spaces, "." and the
// tiyin only when not zero, "-" in front of negative amounts.
std::string printAmount(Tiyin tiyin);

// The glossary key of a tender code, none for an unknown tender.
std::optional<std::string_view> tenderTermOf(std::string_view tender);

std::string_view templateKindName(PrintTemplate kind);
std::optional<PrintTemplate> templateKindNamed(std::string_view name);

}  // namespace kavrol
