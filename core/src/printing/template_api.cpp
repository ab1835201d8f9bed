// Document templates and the guest check and receipt at the JSON boundary.
#include "boundary/text_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/printing/print_json.hpp"
#include "kavrol/printing/receipt_spec.hpp"
#include "kavrol/printing/template_json.hpp"
#include "kavrol/printing/z_report.hpp"
#include "printing/print_args.hpp"

namespace kavrol::api {

namespace {

// Accepts only a string naming a known kind; anything else, including a non-string, raises
// InputError.
PrintTemplate kindArg(const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  const auto kind = v.is_string() ? templateKindNamed(v.get<std::string>()) : std::nullopt;
  if (!kind) throw InputError(argName(index) + " must be one of kitchen_ticket, receipt, prebill, report");
  return *kind;
}

// Change defaults to 0 when absent.
ReceiptPayment paymentFrom(const View& p) {
  return {p.text("tender"), p.whole("received"), p.optWhole("change").value_or(0)};
}

// Maps the "view" object onto a ReceiptView. A missing table becomes an empty string, and other
// optional fields stay absent so the builder can leave their lines out.
ReceiptView receiptViewFrom(const Json& json) {
  const View v(json, "view");
  ReceiptView out;
  out.brand = v.text("brand");
  out.table = v.optText("table").value_or("");
  out.zone = v.optText("zone");
  out.server = v.optText("server");
  out.cashier = v.optText("cashier");
  if (v.has("place")) {
    const View p = v.child("place");
    out.place = ReceiptPlace{p.optText("address"), p.optText("phone"), p.optText("taxId")};
  }
  out.time = v.text("time");
  out.check = v.optText("check");
  out.number = v.optText("number");
  out.note = v.optText("note");
  // Rows are optional; without them the item section holds only its column header.
  if (v.has("rows")) {
    const Json& rows = v.list("rows");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Each row is read under its own index path, such as view.rows[2].
      const View r(rows[i], "view.rows[" + std::to_string(i) + "]");
      ReceiptRow row{r.text("name"),         r.number("qty"),   r.whole("amount"), r.optText("status").value_or(""),
                     r.optText("modifiers"), r.optText("note"), std::nullopt};
      if (r.has("discount")) {
        const View d = r.child("discount");
        row.discount = ReceiptRowDiscount{d.optWhole("valueBp"), d.optWhole("value")};
      }
      out.rows.push_back(std::move(row));
    }
  }
  const View s = v.child("sums");
  // Every sum but payable defaults to 0; the VAT rate is left unset here and filled below.
  out.sums = {s.optWhole("subtotal").value_or(0),
              s.optWhole("check_discount_total").value_or(0),
              s.optWhole("service_charge").value_or(0),
              s.optWhole("rounding_amount").value_or(0),
              s.whole("payable"),
              s.optWhole("tax_amount").value_or(0),
              std::nullopt};
  // Only the first tax_breakdown entry supplies the VAT rate; an empty list leaves it unset, so
  // the receipt falls back to its default rate.
  if (s.has("tax_breakdown") && !s.list("tax_breakdown").empty()) {
    out.sums.vatRateBp = View(s.list("tax_breakdown")[0], "view.sums.tax_breakdown[0]").optWhole("rate_bp");
  }
  out.discountBp = v.optWhole("discountBp");
  out.serviceChargeBp = v.optWhole("serviceChargeBp");
  if (v.has("payment")) out.payment = paymentFrom(v.child("payment"));
  // A present payments key always creates the list, even when empty; the builder then treats an
  // empty list as absent and uses payment.
  if (v.has("payments")) {
    out.payments.emplace();
    const Json& list = v.list("payments");
    for (std::size_t i = 0; i < list.size(); ++i) {
      out.payments->push_back(paymentFrom(View(list[i], "view.payments[" + std::to_string(i) + "]")));
    }
  }
  if (v.has("prebill")) {
    const View p = v.child("prebill");
    const auto guests = p.optWhole("guests");
    // Guests are narrowed to int here, as are people below.
    out.prebill = ReceiptPrebill{p.flag("copy"), p.optText("openedAt"),
                                 guests ? std::optional(static_cast<int>(*guests)) : std::nullopt};
  }
  if (v.has("perPerson")) {
    const View p = v.child("perPerson");
    // perPerson is read through whole for both people and amount.
    out.perPerson = ReceiptPerPerson{static_cast<int>(p.whole("people")), p.whole("amount")};
  }
  out.fiscalNumber = v.optText("fiscalNumber");
  out.locale = v.locale();
  return out;
}

// A missing key gives default figures rather than an error.
ZTerminalFigures figuresFrom(const View& v, const char* key) {
  if (!v.has(key)) return {};
  const View f = v.child(key);
  return {f.optWhole("expected"), f.optWhole("reported"), f.optWhole("variance")};
}

// {brand, locale, report: the hub's drawer report, terminal: the payment
// terminal's report or null, accountName, closedBy, openedAt, closedAt,
// printedAt (local HH:MM)}.
ZReportInput zReportInputFrom(const Json& json) {
  const View in(json, "input");
  // Figures the report may omit default to 0. Expected, counted, variance, float, handover and
  // unassigned cash stay optional, so their absence is kept apart from zero.
  ZReportInput out;
  out.brand = in.text("brand");
  out.locale = in.locale();
  out.openedAt = in.optText("openedAt");
  out.closedAt = in.optText("closedAt");
  out.closedBy = in.optText("closedBy");
  out.printedAt = in.text("printedAt");
  out.handoverAccountName = in.optText("accountName");
  const View r = in.child("report");
  out.businessDay = r.text("business_day");
  out.openingAmount = r.optWhole("opening_amount").value_or(0);
  out.cashSales = r.optWhole("cash_sales").value_or(0);
  out.paidIn = r.optWhole("paid_in").value_or(0);
  out.paidOut = r.optWhole("paid_out").value_or(0);
  out.deposits = r.optWhole("deposits").value_or(0);
  out.purchaserAdvances = r.optWhole("purchaser_advances").value_or(0);
  out.wages = r.optWhole("wages").value_or(0);
  out.wageCount = r.optWhole("wage_count").value_or(0);
  out.expectedAmount = r.optWhole("expected_amount");
  out.countedAmount = r.optWhole("counted_amount");
  out.variance = r.optWhole("variance");
  out.floatAmount = r.optWhole("float_amount");
  out.handedOver = r.optWhole("handed_over");
  out.unassignedCash = r.optWhole("unassigned_cash");
  if (r.has("tenders")) {
    const Json& tenders = r.list("tenders");
    for (std::size_t i = 0; i < tenders.size(); ++i) {
      const View tv(tenders[i], "input.report.tenders[" + std::to_string(i) + "]");
      // Tender count defaults to 0 when absent.
      out.tenders.push_back({tv.text("tender_type"), tv.whole("amount"), tv.optWhole("count").value_or(0)});
    }
  }
  if (r.has("refunds")) {
    const View f = r.child("refunds");
    out.refundCount = f.optWhole("count").value_or(0);
    out.refundTotal = f.optWhole("total").value_or(0);
    // Refund splits by tender come only from the nested by_tender object.
    if (f.has("by_tender")) {
      const View b = f.child("by_tender");
      out.refundCash = b.optWhole("cash").value_or(0);
      out.refundCard = b.optWhole("card").value_or(0);
      out.refundQr = b.optWhole("qr").value_or(0);
      out.refundOther = b.optWhole("other").value_or(0);
    }
  }
  if (r.has("checks")) {
    const View c = r.child("checks");
    out.checksClosed = c.optWhole("closed").value_or(0);
    out.netSales = c.optWhole("net_sales").value_or(0);
    out.taxTotal = c.optWhole("tax_total").value_or(0);
    out.discountTotal = c.optWhole("discount_total").value_or(0);
    out.tipTotal = c.optWhole("tip_total").value_or(0);
  }
  if (r.has("voids_post_send")) {
    const View vps = r.child("voids_post_send");
    out.voidsCount = vps.optWhole("count").value_or(0);
    out.voidsAmount = vps.optWhole("amount").value_or(0);
  }
  if (r.has("fiscal")) {
    const View f = r.child("fiscal");
    out.fiscalClosed = f.optWhole("closed_checks").value_or(0);
    out.fiscalConfirmed = f.optWhole("confirmed").value_or(0);
    out.fiscalMissing = f.optWhole("missing").value_or(0);
  }
  // Terminal figures are read only when a terminal report is given, and each of qr and card may be
  // missing.
  if (in.has("terminal")) {
    const View term = in.child("terminal");
    out.terminalEntered = term.flag("entered");
    out.terminalQr = figuresFrom(term, "qr");
    out.terminalCard = figuresFrom(term, "card");
  }
  return out;
}

// Each layer must be an object with a string name; its config defaults to an empty object and is
// parsed for the given kind, in list order.
std::vector<TemplateLayer> layersArg(PrintTemplate kind, const Json& args, std::size_t index) {
  const Json& v = arg(args, index);
  if (!v.is_array()) throw InputError(argName(index) + " must be a list of layers {name, config}");
  std::vector<TemplateLayer> layers;
  for (const Json& layer : v) {
    if (!layer.is_object() || !layer.contains("name") || !layer["name"].is_string()) {
      throw InputError(argName(index) + ": every layer needs a name");
    }
    layers.push_back(
        {layer["name"].get<std::string>(), templateOptionsFromJson(kind, layer.value("config", Json::object()))});
  }
  return layers;
}

// Serialises blocks through a template holder so they take the same JSON form as a template's
// blocks field.
Json blocksJson(const std::vector<TemplateBlock>& blocks) {
  EffectiveTemplate holder;
  holder.blocks = blocks;
  return toJson(holder)["blocks"];
}

// Named handlers for the JSON boundary; each takes the argument array and returns JSON, and
// templateFunctions exposes the table.
const Entry TEMPLATE_FUNCTIONS[] = {
    {"printAmount",
     [](const Json& a) -> Json {
       // The amount must be an exact integer in tiyin; anything else raises RuleError naming the
       // value given.
       const auto n = exactInteger(arg(a, 0));
       if (!n) throw RuleError("printAmount: tiyin butun son boʻlishi shart, keldi " + displayValue(a[0]));
       return printAmount(*n);
     }},
    {"tenderTermOf",
     [](const Json& a) -> Json {
       const auto term = tenderTermOf(stringArg(a, 0));
       // Returns JSON null when the tender has no term.
       return term ? Json(*term) : Json();
     }},
    {"builtinTemplate", [](const Json& a) -> Json { return toJson(builtinTemplate(kindArg(a, 0))); }},
    {"mergeTemplate",
     [](const Json& a) -> Json {
       // The kind is read first because each layer's config is parsed for it.
       const PrintTemplate kind = kindArg(a, 0);
       return toJson(mergeTemplate(kind, layersArg(kind, a, 1)));
     }},
    {"resolveTemplateFrom",
     [](const Json& a) -> Json {
       TemplateScope scope;
       // The scope is optional; a missing or non-object third argument leaves both ids unset.
       if (a.size() > 2 && a[2].is_object()) {
         const View s(a[2], "argument 3");
         scope = {s.optText("stationId"), s.optText("printerId")};
       }
       // Rows are parsed under the second argument's name, which their messages use.
       return toJson(resolveTemplateFrom(kindArg(a, 0), templateRowsFrom(arg(a, 1), argName(1)), scope));
     }},
    {"checkTemplateConfig",
     [](const Json& a) -> Json { return toJson(checkTemplateConfig(kindArg(a, 0), arg(a, 1))); }},
    {"fieldOf",
     [](const Json& a) -> Json {
       const auto tmpl = templateArg(a, 0);
       TemplateField fallback;
       // Without a third object the fallback is a default TemplateField; with one, show defaults
       // to true when absent and size is large only for "large".
       if (a.size() > 2 && a[2].is_object()) {
         const View d(a[2], "argument 3");
         fallback = {!d.has("show") || d.flag("show"),
                     d.optText("size") == "large" ? FieldSize::Large : FieldSize::Normal};
       }
       // An absent template reaches fieldOf as nullptr.
       const TemplateField f = fieldOf(tmpl ? &*tmpl : nullptr, stringArg(a, 1), fallback);
       return {{"show", f.show}, {"size", f.size == FieldSize::Large ? "large" : "normal"}};
     }},
    {"applyTemplateStyle",
     [](const Json& a) -> Json {
       const auto tmpl = templateArg(a, 1);
       // The spec comes first and the template second; a null template becomes nullptr.
       return toJson(applyTemplateStyle(printSpecFromJson(arg(a, 0)), tmpl ? &*tmpl : nullptr));
     }},
    {"buildReceiptSpec",
     [](const Json& a) -> Json {
       const auto tmpl = templateArg(a, 1);
       return toJson(buildReceiptSpec(receiptViewFrom(arg(a, 0)), tmpl ? &*tmpl : nullptr));
     }},
    {"defaultBlocks", [](const Json&) -> Json { return blocksJson(defaultBlocks()); }},
    {"zReportSpec", [](const Json& a) -> Json { return toJson(zReportSpec(zReportInputFrom(arg(a, 0)))); }},
};

}  // namespace

// An index past the end and a JSON null both mean no template.
std::optional<EffectiveTemplate> templateArg(const Json& args, std::size_t index) {
  if (index >= args.size() || args[index].is_null()) return std::nullopt;
  return effectiveTemplateFromJson(args[index]);
}

std::vector<TemplateRow> templateRowsFrom(const Json& v, const std::string& what) {
  // A non-array is rejected outright; elements are then read one by one under index paths.
  if (!v.is_array()) throw InputError(what + " must be a list of template rows");
  std::vector<TemplateRow> rows;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const View row(v[i], what + "[" + std::to_string(i) + "]");
    const auto kind = templateKindNamed(row.text("kind"));
    if (!kind) continue;  // a kind this terminal does not print
    // Printer and station ids stay optional, and config defaults to an empty object.
    rows.push_back({*kind, row.optText("printer_id"), row.optText("station_id"),
                    templateOptionsFromJson(*kind, v[i].value("config", Json::object()))});
  }
  return rows;
}

std::span<const Entry> templateFunctions() { return TEMPLATE_FUNCTIONS; }

}  // namespace kavrol::api
