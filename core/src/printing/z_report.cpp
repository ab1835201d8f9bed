/*
 * Builds a PrintSpec of report kind from ZReportInput. The header holds the business day, opened
 * and closed times, who closed it if known, and the print time. The body then has sections for
 * cash, tenders, refunds, sales, fiscal status and terminal reconciliation, always in that order.
 * ZBuilder appends lines to lines_ through the section and amount helpers, with every label looked
 * up in the input's locale, and build moves those lines into the spec. zReportSpec uses a new
 * builder for each call.
 */
#include "kavrol/printing/z_report.hpp"

#include "kavrol/printing/print_template.hpp"
#include "kavrol/text/glossary.hpp"

namespace kavrol {

namespace {

// Printed in place of an opened or closed time that the input lacks.
constexpr std::string_view ABSENT_TIME = "—";

class ZBuilder {
 public:
  explicit ZBuilder(const ZReportInput& in) : in_(in), l_(in.locale) {}

  PrintSpec build() {
    PrintSpec spec;
    spec.kind = PrintTemplate::Report;
    spec.big = in_.brand;
    spec.header = std::vector<HeaderPair>{{t("zReport", l_), in_.businessDay},
                                          {t("openedLabel", l_), in_.openedAt.value_or(std::string(ABSENT_TIME))},
                                          {t("zClosedLabel", l_), in_.closedAt.value_or(std::string(ABSENT_TIME))}};
    // The closer row is optional and goes before the printed-at row, which always comes last in
    // the header.
    if (in_.closedBy) spec.header->push_back({t("zClosedBy", l_), *in_.closedBy});
    spec.header->push_back({t("printedAtLabel", l_), in_.printedAt});
    cash();
    tenders();
    refunds();
    sales();
    fiscal();
    terminal();
    spec.lines = std::move(lines_);
    // The footer is set explicitly to an empty list, so the report prints no footer lines.
    spec.footer = std::vector<std::string>{};
    return spec;
  }

 private:
  // Each section starts with a separator line followed by its title in bold.
  void section(std::string title) {
    lines_.push_back({.text = "", .separator = true});
    lines_.push_back({.text = std::move(title), .bold = true});
  }

  // The right column is formatted by printAmount. bold and indent are set only when requested, so
  // ordinary lines keep the line's defaults.
  void amount(std::string text, Tiyin value, bool bold = false, int indent = 0) {
    PrintSpecLine line{.text = std::move(text), .right = printAmount(value)};
    if (bold) line.bold = true;
    if (indent > 0) line.indent = indent;
    lines_.push_back(std::move(line));
  }

  std::string term(std::string_view key) const { return t(key, l_); }
  // For example, counted("X", 3) gives "X (3)".
  static std::string counted(std::string text, std::int64_t n) { return text + " (" + std::to_string(n) + ")"; }

  // Opening cash and cash sales are always printed. Outflows are printed negated so that they read
  // as deductions, and rows whose amount is zero are omitted.
  void cash() {
    section(term("zCashSection"));
    amount(term("openingCash"), in_.openingAmount);
    amount(term("cashSales"), in_.cashSales);
    if (in_.paidIn != 0) amount(term("paidIn"), in_.paidIn);
    if (in_.paidOut != 0) amount(term("cashPaidOut"), -in_.paidOut);
    if (in_.deposits != 0) amount(term("cashPickup"), -in_.deposits);
    if (in_.purchaserAdvances != 0) amount(term("purAdvZRow"), -in_.purchaserAdvances);
    if (in_.wages != 0) amount(counted(term("dailyPayouts"), in_.wageCount), -in_.wages);
    if (in_.expectedAmount) amount(term("expectedCash"), *in_.expectedAmount, true);
    if (in_.countedAmount) amount(term("countedCash"), *in_.countedAmount);
    if (in_.variance) amount(term("cashDifference"), *in_.variance, true);
    if (in_.floatAmount) amount(term("floatKeptShort"), *in_.floatAmount);
    if (in_.handedOver) {
      std::string label = term("floatHandedShort");
      // The account name, when known, is appended to the label after a middle dot.
      if (in_.handoverAccountName) label += " · " + *in_.handoverAccountName;
      amount(std::move(label), *in_.handedOver);
    }
    if (in_.unassignedCash && *in_.unassignedCash != 0) amount(term("zUnassignedCash"), *in_.unassignedCash);
  }

  void tenders() {
    if (in_.tenders.empty()) return;
    section(term("zTendersTitle"));
    for (const ZTender& tender : in_.tenders) {
      // Gift tenders, and types that tenderTermOf does not map to a term, print the raw tenderType
      // string as their label.
      const auto key = tender.tenderType == "gift" ? std::nullopt : tenderTermOf(tender.tenderType);
      amount(counted(key ? term(*key) : tender.tenderType, tender.count), tender.amount);
    }
  }

  void refunds() {
    // The whole refunds section, including its title, is skipped when there are no refunds.
    if (in_.refundCount <= 0) return;
    section(counted(term("zRefunds"), in_.refundCount));
    amount(term("zRefundsTotal"), in_.refundTotal, true);
    // Refund channels with a zero amount are omitted; the rest are indented under the bold total.
    if (in_.refundCash != 0) amount(term("cash"), in_.refundCash, false, 2);
    if (in_.refundCard != 0) amount(term("card"), in_.refundCard, false, 2);
    if (in_.refundQr != 0) amount(term("qrPayment"), in_.refundQr, false, 2);
    if (in_.refundOther != 0) amount(term("zRefundsOther"), in_.refundOther, false, 2);
    lines_.push_back({.text = term("zRefundsNote"), .indent = 2});
  }

  void sales() {
    section(term("zSalesSection"));
    // The closed-check count is a plain integer in the right column, not a formatted amount.
    lines_.push_back({.text = term("zChecksClosed"), .right = std::to_string(in_.checksClosed)});
    amount(term("zNetSales"), in_.netSales, true);
    amount(term("zTaxTotal"), in_.taxTotal);
    if (in_.discountTotal != 0) amount(term("discount"), -in_.discountTotal);
    if (in_.tipTotal != 0) amount(term("zTipsTotal"), in_.tipTotal);
    if (in_.voidsCount > 0) amount(counted(term("zVoidsAfterSend"), in_.voidsCount), in_.voidsAmount);
  }

  // Always printed, after a separator but without a section title; the missing-receipts line is
  // added in bold only when the missing count is positive.
  void fiscal() {
    lines_.push_back({.text = "", .separator = true});
    lines_.push_back(
        {.text = t("zFiscalLine", l_,
                   {{"done", TermParam::of(in_.fiscalConfirmed)}, {"total", TermParam::of(in_.fiscalClosed)}})});
    if (in_.fiscalMissing > 0) {
      lines_.push_back({.text = t("zFiscalMissing", l_, {{"n", TermParam::of(in_.fiscalMissing)}}), .bold = true});
    }
  }

  void terminal() {
    // The section appears only when terminal figures were entered.
    if (!in_.terminalEntered) return;
    section(term("zTerminalTitle"));
    // Handles QR first, then card, with the same layout. The label is bold when its variance is
    // set and non-zero, and each figure that is present is printed indented below it.
    for (const auto& [key, figures] : {std::pair{"qrPayment", &in_.terminalQr}, std::pair{"card", &in_.terminalCard}}) {
      PrintSpecLine label{.text = term(key)};
      if (figures->variance && *figures->variance != 0) label.bold = true;
      lines_.push_back(std::move(label));
      if (figures->expected) amount(term("terminalErp"), *figures->expected, false, 2);
      if (figures->reported) amount(term("terminalReported"), *figures->reported, false, 2);
      if (figures->variance) amount(term("cashDifference"), *figures->variance, false, 2);
    }
  }

  // Held by reference, so the input must outlive the builder; zReportSpec uses the builder only
  // within the call.
  const ZReportInput& in_;
  Locale l_;
  std::vector<PrintSpecLine> lines_;
};

}  // namespace

PrintSpec zReportSpec(const ZReportInput& input) { return ZBuilder(input).build(); }

}  // namespace kavrol
