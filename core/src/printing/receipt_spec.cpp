/*
 * Builds the print spec for a guest check or a receipt from a ReceiptView and an optional
 * template. Builder picks the kind from whether any payment exists, then either fills a fixed
 * header, body and footer layout or, when the template carries blocks, gathers ready-made parts
 * and lets composeBlocks order them. Template fields decide which optional lines appear, and
 * applyTemplateStyle runs last over the finished spec. defaultBlocks lists a starting block
 * layout.
 */
#include "kavrol/printing/receipt_spec.hpp"

#include <cmath>
#include <cstdlib>

#include "kavrol/printing/print_layout.hpp"
#include "kavrol/text/glossary.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {

namespace {

// Basis points as a plain percentage number: 1 250 → "12.5", 1 000 → "10".
std::string percentOf(std::int64_t bp) {
  // Example with padding: 5 gives whole part "0" and fraction "5", padded to "05" with nothing to
  // strip, so "0.05"; −1 250 gives "-12.5".
  std::string out = (bp < 0 ? "-" : "") + std::to_string(std::llabs(bp) / 100);
  std::string fraction = std::to_string(std::llabs(bp) % 100);
  fraction.insert(0, 2 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// Trims by code point after UTF-8 decoding so multi-byte whitespace counts; an absent value gives
// an empty string.
std::string trimmed(const std::optional<std::string>& text) {
  if (!text) return {};
  const auto cps = utf8::decode(*text);
  std::size_t a = 0, b = cps.size();
  while (a < b && isWhiteSpace(cps[a])) ++a;
  while (b > a && isWhiteSpace(cps[b - 1])) --b;
  return utf8::encode(std::u32string_view(cps).substr(a, b - a));
}

PrintSpecLine separator() { return {.text = "", .separator = true}; }

// A block's look: its size unless "normal", its bold when given, centred
// only when it says so.
struct Look {
  std::optional<PrintSize> size;
  std::optional<bool> bold;
  bool center = false;
};

Look lookOf(const TemplateBlock& b) {
  return {b.size ? printSizeOf(*b.size) : std::nullopt, b.bold, b.center.value_or(false)};
}

// Bold is copied only when the look gives it, so the line's own default stays otherwise.
PrintSpecLine styled(std::string text, const Look& look) {
  PrintSpecLine line{.text = std::move(text)};
  line.size = look.size;
  if (look.bold) line.bold = *look.bold;
  line.center = look.center;
  return line;
}

class Builder {
 public:
  Builder(const ReceiptView& view, const EffectiveTemplate* tmpl) : v_(view), tmpl_(tmpl), l_(view.locale) {}

  // A view with any payment prints as a receipt, otherwise as a prebill, and the copy mark is
  // always the first body line on both paths. Without template blocks the brand goes to big, the
  // header to header pairs and the fiscal, place and closing text to the footer. With blocks every
  // part is built first and composeBlocks picks and orders them, so that path asks totalLines for
  // no per-person line and offers it as a separate part instead.
  PrintSpec build() {
    const auto& payments = paymentList();
    const bool receipt = !payments.empty();
    PrintSpec spec;
    spec.kind = receipt ? PrintTemplate::Receipt : PrintTemplate::Prebill;
    const bool logo = shown("logo");
    const bool blocks = tmpl_ && tmpl_->blocks;
    std::vector<PrintSpecLine> body;
    if (v_.prebill && v_.prebill->copy) body.push_back({.text = t("copyMark", l_), .bold = true});
    if (!blocks) {
      if (logo) spec.big = v_.brand;
      spec.header = headerPairs(receipt);
      if (tmpl_ && tmpl_->headerText) body.push_back({.text = *tmpl_->headerText});
      append(body, itemLines());
      append(body, totalLines(receipt, payments, true));
      std::vector<std::string> footer = fiscalLines(receipt);
      append(footer, placeLines());
      footer.push_back(tmpl_ && tmpl_->footerText ? *tmpl_->footerText : t("thankYou", l_));
      spec.footer = std::move(footer);
    } else {
      ReceiptParts parts;
      if (logo) parts.brand = v_.brand;
      parts.meta = headerPairs(receipt);
      parts.items = itemLines();
      parts.totals = totalLines(receipt, payments, false);
      parts.fiscal = fiscalLines(receipt);
      parts.place = placeLines();
      // The per-guest part exists only for a prebill split among two or more people.
      if (!receipt && v_.perPerson && v_.perPerson->people >= 2) {
        parts.perGuest = ReceiptParts::PerGuest{perPersonLabel(), printAmount(v_.perPerson->amount)};
      }
      parts.thanks = t("thankYou", l_);
      append(body, composeBlocks(*tmpl_->blocks, parts));
    }
    spec.lines = std::move(body);
    // Cut stays unset, which the raster treats as cut, unless a template turns it off.
    if (tmpl_ && !tmpl_->cut) spec.cut = false;
    return applyTemplateStyle(std::move(spec), tmpl_);
  }

 private:
  template <typename T>
  static void append(std::vector<T>& to, std::vector<T> from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }

  bool shown(std::string_view key) const { return fieldOf(tmpl_, key).show; }
  // Printed only with a template that shows them.
  bool extra(std::string_view key) const { return tmpl_ && shown(key); }

  // A non-empty payments list wins; an empty list falls back to the single payment.
  std::vector<ReceiptPayment> paymentList() const {
    if (v_.payments && !v_.payments->empty()) return *v_.payments;
    if (v_.payment) return {*v_.payment};
    return {};
  }

  std::string perPersonLabel() const { return t("perPersonLine", l_, {{"n", TermParam::of(v_.perPerson->people)}}); }

  std::string withRate(std::string_view term, std::optional<std::int64_t> bp) const {
    std::string text = t(term, l_);
    if (bp) text += " " + percentOf(*bp) + "%";
    return text;
  }

  std::string tenderLabel(const std::string& code) const {
    const auto term = tenderTermOf(code);
    return term ? t(*term, l_) : code;
  }

  std::vector<PrintSpecLine> itemLines() const {
    std::vector<PrintSpecLine> out{{.text = t("receiptColumns", l_), .bold = true}};
    for (const ReceiptRow& row : v_.rows) {
      if (row.status == "voided") continue;
      out.push_back({.text = row.name, .role = LineRole::Item});
      std::string qty = plainNumber(row.qty) + " x";
      // The unit price shows only for a whole, positive quantity that divides the amount: qty 3
      // with amount 4 500 adds a unit price of 1 500, while amount 4 501 or qty 1.5 leaves just
      // the quantity. qty > 0 avoids dividing by zero and the 1e15 bound limits qty before it is
      // cast to Tiyin.
      const bool whole = row.qty > 0 && std::trunc(row.qty) == row.qty && row.qty < 1e15;
      if (whole && row.amount % static_cast<Tiyin>(row.qty) == 0) {
        qty += " " + printAmount(row.amount / static_cast<Tiyin>(row.qty));
      }
      out.push_back({.text = qty, .right = printAmount(row.amount), .indent = 2});
      if (row.modifiers) out.push_back({.text = *row.modifiers, .indent = 2});
      if (row.note) out.push_back({.text = *row.note, .indent = 2});
      if (row.discount) {
        // A percentage discount prints its rate; otherwise the fixed amount is shown negated, 0
        // when absent.
        const std::string amount = row.discount->valueBp ? percentOf(*row.discount->valueBp) + "%"
                                                         : "-" + printAmount(row.discount->value.value_or(0));
        out.push_back({.text = t("discount", l_) + " " + amount, .indent = 2});
      }
    }
    return out;
  }

  std::vector<PrintSpecLine> totalLines(bool receipt, const std::vector<ReceiptPayment>& payments,
                                        bool perPersonLine) const {
    const ReceiptSums& s = v_.sums;
    std::vector<PrintSpecLine> out{separator()};
    // The first line reads subtotal only when a check discount follows it; otherwise it is the
    // total.
    out.push_back({.text = t(s.checkDiscountTotal != 0 ? "subtotal" : "total", l_), .right = printAmount(s.subtotal)});
    if (s.checkDiscountTotal != 0 && shown("discount_lines")) {
      out.push_back(
          {.text = withRate("discount", v_.discountBp), .right = printAmount(-std::llabs(s.checkDiscountTotal))});
    }
    if (s.serviceCharge != 0 && shown("service_charge")) {
      out.push_back({.text = withRate("serviceCharge", v_.serviceChargeBp), .right = printAmount(s.serviceCharge)});
    }
    // Rounding is printed whenever it is nonzero, with no template switch.
    if (s.roundingAmount != 0) out.push_back({.text = t("rounding", l_), .right = printAmount(s.roundingAmount)});
    // A large grand total is framed by separators above and below, and the due line always carries
    // the Total role.
    if (const TemplateField total = fieldOf(tmpl_, "grand_total"); total.show) {
      const bool large = total.size == FieldSize::Large;
      if (large) out.push_back(separator());
      PrintSpecLine due{.text = t("amountDue", l_), .right = printAmount(s.payable), .bold = true};
      if (large) due.size = PrintSize::Large;
      due.role = LineRole::Total;
      out.push_back(std::move(due));
      if (large) out.push_back(separator());
    }
    if (shown("vat_line")) {
      // Without a stored rate the VAT line assumes 1 200 bp, printed as "12%".
      const std::string rate = percentOf(s.vatRateBp.value_or(1200)) + "%";
      out.push_back({.text = t("inclVat", l_, {{"rate", TermParam::of(rate)}}),
                     .right = printAmount(rnd(s.taxAmount, 100) * 100)});
    }
    // The per-person line belongs to the fixed layout only; the blocks path passes false.
    if (!receipt && perPersonLine && v_.perPerson) {
      out.push_back({.text = perPersonLabel(), .right = printAmount(v_.perPerson->amount), .bold = true});
    }
    if (receipt) {
      if (shown("payments")) {
        out.push_back(separator());
        for (const ReceiptPayment& p : payments)
          out.push_back({.text = tenderLabel(p.tender), .right = printAmount(p.received)});
      }
      // Change is summed across every payment, so split tenders show one change line.
      Tiyin change = 0;
      for (const ReceiptPayment& p : payments) change += p.change;
      if (change != 0 && shown("change")) out.push_back({.text = t("change", l_), .right = printAmount(change)});
    }
    return out;
  }

  std::vector<HeaderPair> headerPairs(bool receipt) const {
    // The table pair always comes first, even when the table is empty.
    std::vector<HeaderPair> out{{t("table", l_), v_.table}};
    if (v_.zone) out.push_back({t("zoneLabel", l_), *v_.zone});
    if (v_.number || v_.check) {
      // Number "12" and check "A7" combine as "#12 · A7"; with only a check the value is just
      // "A7".
      std::string value = v_.number ? "#" + *v_.number : "";
      if (v_.check) value += (value.empty() ? "" : " · ") + *v_.check;
      out.push_back({t("checkButton", l_), value});
    }
    if (v_.server && shown("server")) out.push_back({t("server", l_), *v_.server});
    if (v_.cashier && extra("cashier")) out.push_back({t("cashier", l_), *v_.cashier});
    if (!receipt && v_.prebill) {
      if (v_.prebill->guests && shown("guests"))
        out.push_back({t("guestsTitle", l_), std::to_string(*v_.prebill->guests)});
      if (v_.prebill->openedAt) out.push_back({t("openedLabel", l_), *v_.prebill->openedAt});
    }
    // The time label reads as the receipt time, or for a prebill as the print time.
    out.push_back({t(receipt ? "time" : "printedAtLabel", l_), v_.time});
    if (v_.note) out.push_back({t("note", l_), *v_.note});
    return out;
  }

  // A prebill is always marked not fiscal; a receipt names its fiscal number when it has a
  // non-empty one and otherwise gets the fiscalSeparate line.
  std::vector<std::string> fiscalLines(bool receipt) const {
    if (!receipt) return {t("notFiscalCheck", l_)};
    if (v_.fiscalNumber && !v_.fiscalNumber->empty()) return {t("fiscalReceipt", l_) + ": " + *v_.fiscalNumber};
    return {t("fiscalSeparate", l_)};
  }

  // Each place line needs a non-empty value and a template that shows its field.
  std::vector<std::string> placeLines() const {
    std::vector<std::string> out;
    if (!v_.place) return out;
    const ReceiptPlace& p = *v_.place;
    if (p.address && !p.address->empty() && extra("address")) out.push_back(*p.address);
    if (p.phone && !p.phone->empty() && extra("phone")) out.push_back(*p.phone);
    if (p.taxId && !p.taxId->empty() && extra("tax_id")) out.push_back(t("taxId", l_) + ": " + *p.taxId);
    return out;
  }

  const ReceiptView& v_;
  const EffectiveTemplate* tmpl_;
  Locale l_;
};

}  // namespace

std::vector<PrintSpecLine> composeBlocks(const std::vector<TemplateBlock>& blocks, const ReceiptParts& parts) {
  std::vector<PrintSpecLine> out;
  for (const TemplateBlock& b : blocks) {
    // Items, totals and fiscal blocks print even when switched off.
    const bool locked = b.kind == BlockKind::Items || b.kind == BlockKind::Totals || b.kind == BlockKind::Fiscal;
    if (!b.on && !locked) continue;
    const Look look = lookOf(b);
    switch (b.kind) {
      case BlockKind::Brand: {
        if (!parts.brand) break;
        // Brand needs the logo shown. The block's own text replaces the brand name, and the line
        // defaults to large, bold and centred unless the block sets each of these itself.
        const std::string text = trimmed(b.text).empty() ? trimmed(parts.brand) : trimmed(b.text);
        if (text.empty()) break;
        Look brand{PrintSize::Large, true, true};
        if (b.size) brand.size = printSizeOf(*b.size);
        if (b.bold) brand.bold = b.bold;
        if (b.center) brand.center = *b.center;
        out.push_back(styled(text, brand));
        break;
      }
      case BlockKind::Divider:
        switch (b.style.value_or(DividerStyle::Dash)) {
          case DividerStyle::Blank: out.push_back({.text = ""}); break;
          case DividerStyle::Dash: out.push_back(separator()); break;
          case DividerStyle::Equals: out.push_back({.text = "", .fill = "="}); break;
          case DividerStyle::Stars: out.push_back({.text = "", .fill = "* "}); break;
          case DividerStyle::Dots: out.push_back({.text = "", .fill = "."}); break;
        }
        break;
      case BlockKind::Text: {
        // A label prefixes the text, as "Instagram: name"; a Text block with no text prints
        // nothing, label or not.
        const std::string text = trimmed(b.text), label = trimmed(b.label);
        if (!text.empty()) out.push_back(styled(label.empty() ? text : label + ": " + text, look));
        break;
      }
      case BlockKind::Place:
        for (const std::string& line : parts.place) out.push_back(styled(line, look));
        break;
      case BlockKind::Meta:
        // Meta pairs ignore the block's look.
        for (const HeaderPair& pair : parts.meta) out.push_back({.text = pair.label + ": " + pair.value});
        break;
      case BlockKind::Items: out.insert(out.end(), parts.items.begin(), parts.items.end()); break;
      case BlockKind::Totals: out.insert(out.end(), parts.totals.begin(), parts.totals.end()); break;
      case BlockKind::Fiscal:
        for (const std::string& line : parts.fiscal) out.push_back({.text = line});
        break;
      case BlockKind::PerGuest:
        if (parts.perGuest) {
          const std::string label = trimmed(b.label);
          // The block's label replaces the computed one, and bold defaults to on.
          out.push_back({.text = label.empty() ? parts.perGuest->label : label,
                         .right = parts.perGuest->amount,
                         .bold = b.bold.value_or(true)});
        }
        break;
      case BlockKind::Qr: {
        // The block's text is the QR data, and an empty text drops the block; the label, if any,
        // goes centred beneath the code.
        const std::string address = trimmed(b.text), label = trimmed(b.label);
        if (address.empty()) break;
        out.push_back({.text = address, .center = true, .qr = b.qrSize.value_or(QrSize::M)});
        if (!label.empty()) out.push_back({.text = label, .center = true});
        break;
      }
      case BlockKind::Thanks: {
        // Empty block text falls back to the thank-you term.
        const std::string text = trimmed(b.text).empty() ? parts.thanks : trimmed(b.text);
        if (!text.empty()) out.push_back(styled(text, look));
        break;
      }
    }
  }
  return out;
}

PrintSpec buildReceiptSpec(const ReceiptView& view, const EffectiveTemplate* tmpl) {
  return Builder(view, tmpl).build();
}

std::vector<TemplateBlock> defaultBlocks() {
  using enum BlockKind;
  // The slogan, instagram and qr blocks here have no text, so they print nothing until a template
  // gives them some, since composeBlocks skips empty text.
  return {
      {.id = "brand", .kind = Brand, .size = TextSize::Large, .bold = true, .center = true},
      {.id = "div-top", .kind = Divider, .style = DividerStyle::Equals},
      {.id = "slogan", .kind = Text, .center = true},
      {.id = "meta", .kind = Meta},
      {.id = "items", .kind = Items},
      {.id = "totals", .kind = Totals},
      {.id = "per-guest", .kind = PerGuest},
      {.id = "fiscal", .kind = Fiscal},
      {.id = "div-mid", .kind = Divider, .style = DividerStyle::Dash},
      {.id = "place", .kind = Place, .center = true},
      {.id = "instagram", .kind = Text, .label = "Instagram", .center = true},
      {.id = "qr", .kind = Qr, .qrSize = QrSize::M},
      {.id = "thanks", .kind = Thanks, .bold = true, .center = true},
  };
}

}  // namespace kavrol
