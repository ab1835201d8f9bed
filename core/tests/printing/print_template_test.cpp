/*
 * Builds receipt, guest check and Z report print specs from view structs, then checks the lines,
 * header and footer they produce. The helpers build a fixed guest check, merge one parsed JSON
 * options layer into an effective template, and find lines or header labels by exact text. Passing
 * no template to buildReceiptSpec gives the plain layout. A template adds extra fields or replaces
 * the thanks, and in block mode it moves everything into lines. Amounts are in hundredths, so
 * 13'000'000 prints as 130 000.
 */
#include "kavrol/printing/print_template.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "case_runner.hpp"
#include "kavrol/printing/print_layout.hpp"
#include "kavrol/printing/receipt_spec.hpp"
#include "kavrol/printing/template_json.hpp"
#include "kavrol/printing/z_report.hpp"
#include "kavrol/text/glossary.hpp"
#include "kavrol/text/utf8.hpp"

namespace kavrol {
namespace {

// Configurations checked, layered, resolved and applied; amounts and tenders.
TEST(PrintTemplate, SharedCaseTable) { test::runCaseTable("print_template.json", 60); }

// A guest check before payment: its prebill part makes the builder pick the Prebill kind, and its
// third row is voided so it must not print.
ReceiptView guestCheck() {
  ReceiptView v;
  v.brand = "Kavrol";
  v.table = "T12";
  v.time = "14:05";
  v.cashier = "Aziz";
  v.place = ReceiptPlace{"Toshkent, Navoiy 1", "+998 90 123 45 67", "123456789"};
  // Osh is 2 for 13'000'000, which divides to a unit price of 65 000. Choy is 3 for 10'000, which
  // does not divide evenly.
  v.rows = {{.name = "Osh", .qty = 2, .amount = 13'000'000},
            {.name = "Choy", .qty = 3, .amount = 10'000},
            {.name = "Non", .qty = 1, .amount = 500'000, .status = "voided"}};
  v.sums = {.subtotal = 13'010'000, .payable = 13'010'000, .taxAmount = 2'698'929};
  v.prebill = ReceiptPrebill{false, "13:40", 2};
  return v;
}

// Merges a single layer, labelled "kind", whose options are parsed from json for that template
// kind.
EffectiveTemplate withConfig(PrintTemplate kind, const char* json) {
  return mergeTemplate(kind,
                       std::vector<TemplateLayer>{{"kind", templateOptionsFromJson(kind, api::Json::parse(json))}});
}

// Returns the first line whose text matches exactly, or nullptr, so a test can both assert absence
// and dereference a hit.
const PrintSpecLine* lineWith(const PrintSpec& spec, std::string_view text) {
  const auto found =
      std::find_if(spec.lines.begin(), spec.lines.end(), [&](const PrintSpecLine& l) { return l.text == text; });
  return found == spec.lines.end() ? nullptr : &*found;
}

// False both when the spec has no header at all and when no pair carries the label.
bool headerHas(const PrintSpec& spec, std::string_view label) {
  return spec.header &&
         std::any_of(spec.header->begin(), spec.header->end(), [&](const HeaderPair& p) { return p.label == label; });
}

TEST(ReceiptSpec, GuestCheckWithoutTemplate) {
  const PrintSpec spec = buildReceiptSpec(guestCheck(), nullptr);
  EXPECT_EQ(spec.kind, PrintTemplate::Prebill);
  EXPECT_EQ(spec.big, "Kavrol");
  ASSERT_TRUE(spec.footer);
  EXPECT_EQ(spec.footer->front(), "Bu fiskal chek emas");
  EXPECT_EQ(spec.footer->back(), "Rahmat! Yana kutib qolamiz");
  EXPECT_EQ(spec.footer->size(), 2u) << "no address, phone or tax id without a template";
  EXPECT_FALSE(headerHas(spec, "Kassir"));
  EXPECT_TRUE(headerHas(spec, "Mehmonlar soni"));
  EXPECT_TRUE(headerHas(spec, "Chop etildi"));
  // Quantity lines: the unit price only when the quantity divides the amount.
  const PrintSpecLine* osh = lineWith(spec, "2 x 65 000");
  ASSERT_TRUE(osh);
  EXPECT_EQ(osh->right, "130 000");
  EXPECT_EQ(osh->indent, 2);
  // 10'000 / 3 is not whole, so the line reads only "3 x" and the amount 100 goes to the right
  // column.
  const PrintSpecLine* choy = lineWith(spec, "3 x");
  ASSERT_TRUE(choy);
  EXPECT_EQ(choy->right, "100");
  EXPECT_FALSE(lineWith(spec, "Non")) << "voided rows are not printed";
  EXPECT_TRUE(lineWith(spec, "Jami"));
  // VAT in whole som, rounded half up: 26 989,29 → 26 989.
  const PrintSpecLine* vat = lineWith(spec, "shu jumladan QQS 12%");
  ASSERT_TRUE(vat);
  EXPECT_EQ(vat->right, "26 989");
  for (const PrintSpecLine& line : spec.lines) EXPECT_FALSE(line.role) << "no role leaves the builder";
}

TEST(ReceiptSpec, VatRoundsHalfUpToWholeSom) {
  ReceiptView v = guestCheck();
  // 2'698'950 is 26 989,50, exactly half, which rounds up to 26 990. The rate of 1'500 basis
  // points prints as 15%.
  v.sums.taxAmount = 2'698'950;
  v.sums.vatRateBp = 1'500;
  EXPECT_EQ(lineWith(buildReceiptSpec(v, nullptr), "shu jumladan QQS 15%")->right, "26 990");
}

TEST(ReceiptSpec, CheckDiscountTurnsTotalIntoSubtotal) {
  ReceiptView v = guestCheck();
  // A check discount of 1'301'000 is 10% of the 13'010'000 subtotal (1'000 basis points) and
  // prints as -13 010. The pre-discount sum is then labelled as a subtotal rather than the total.
  v.sums.checkDiscountTotal = 1'301'000;
  v.discountBp = 1'000;
  const PrintSpec spec = buildReceiptSpec(v, nullptr);
  EXPECT_FALSE(lineWith(spec, "Jami"));
  EXPECT_TRUE(lineWith(spec, "Oraliq summa"));
  EXPECT_EQ(lineWith(spec, "Chegirma 10%")->right, "-13 010");
}

TEST(ReceiptSpec, PaidReceiptWithoutFiscalNumberStillPrints) {
  ReceiptView v = guestCheck();
  // Setting a tender list makes the kind Receipt. Cash of 10'000'000 prints as 100 000 under its
  // localized label, and the list rather than the single payment decides the tender lines.
  v.payments = std::vector<ReceiptPayment>{{"cash", 10'000'000, 0}, {"bitcoin", 3'010'000, 0}};
  v.payment = ReceiptPayment{"card", 1, 500};
  const PrintSpec spec = buildReceiptSpec(v, nullptr);
  EXPECT_EQ(spec.kind, PrintTemplate::Receipt);
  EXPECT_EQ(spec.footer->front(), "Fiskal chek alohida beriladi");
  EXPECT_TRUE(headerHas(spec, "Vaqt"));
  EXPECT_EQ(lineWith(spec, "Naqd")->right, "100 000");
  EXPECT_TRUE(lineWith(spec, "bitcoin")) << "an unknown tender prints as its code";
  EXPECT_FALSE(lineWith(spec, "Qaytim")) << "the list takes precedence over the single payment";
}

TEST(ReceiptSpec, FooterTextReplacesTheThanks) {
  const EffectiveTemplate tmpl = withConfig(PrintTemplate::Prebill, R"({"footer_text": "Kelganingiz uchun rahmat"})");
  const PrintSpec spec = buildReceiptSpec(guestCheck(), &tmpl);
  EXPECT_EQ(spec.footer->back(), "Kelganingiz uchun rahmat");
  EXPECT_EQ(std::count(spec.footer->begin(), spec.footer->end(), "Rahmat! Yana kutib qolamiz"), 0);
  // With a template the extra fields print.
  EXPECT_TRUE(headerHas(spec, "Kassir"));
  // The place's tax id reaches the footer only because a template was passed.
  EXPECT_NE(std::find(spec.footer->begin(), spec.footer->end(), "STIR: 123456789"), spec.footer->end());
}

TEST(ReceiptSpec, LargeGrandTotalIsFramedAndStyled) {
  const EffectiveTemplate tmpl =
      withConfig(PrintTemplate::Prebill,
                 R"({"fields": {"grand_total": {"size": "large"}}, "style": {"total": {"size": "tall"}}})");
  const PrintSpec spec = buildReceiptSpec(guestCheck(), &tmpl);
  const auto due =
      std::find_if(spec.lines.begin(), spec.lines.end(), [](const PrintSpecLine& l) { return l.text == "Toʻlovga"; });
  ASSERT_NE(due, spec.lines.end());
  EXPECT_EQ(due->size, PrintSize::Tall) << "the total section's style wins";
  EXPECT_TRUE((due - 1)->separator.value_or(false));
  EXPECT_TRUE((due + 1)->separator.value_or(false));
}

TEST(ReceiptSpec, BlocksArrangeTheDocument) {
  // In block mode each block emits lines in the listed order, so the spec carries no big title,
  // header or footer.
  const EffectiveTemplate tmpl = withConfig(PrintTemplate::Prebill, R"({"blocks": [
      {"id": "brand", "kind": "brand", "size": "normal"},
      {"id": "stars", "kind": "divider", "style": "stars"},
      {"id": "meta", "kind": "meta"},
      {"id": "items", "kind": "items"},
      {"id": "totals", "kind": "totals"},
      {"id": "fiscal", "kind": "fiscal", "on": true},
      {"id": "guest", "kind": "per_guest", "label": "Har biriga"},
      {"id": "qr", "kind": "qr", "text": " https://kavrol.uz/m ", "label": "Menyu", "qr_size": "s"},
      {"id": "thanks", "kind": "thanks", "align": "center"}]})");
  ReceiptView v = guestCheck();
  // Two guests sharing 6'505'000 print 65 050 each, on the line named by the per_guest block's
  // label.
  v.perPerson = ReceiptPerPerson{2, 6'505'000};
  const PrintSpec spec = buildReceiptSpec(v, &tmpl);
  EXPECT_FALSE(spec.big);
  EXPECT_FALSE(spec.header);
  EXPECT_FALSE(spec.footer);
  const PrintSpecLine& brand = spec.lines[0];
  EXPECT_EQ(brand.text, "Kavrol");
  EXPECT_FALSE(brand.size) << "a brand block of normal size";
  EXPECT_EQ(brand.bold, true);
  EXPECT_TRUE(brand.center);
  // The stars divider fills the 32-column row with the pair "* " sixteen times, in the row right
  // after the brand.
  EXPECT_EQ(renderRows(spec, 32)[1].text, U"* * * * * * * * * * * * * * * * ");
  EXPECT_TRUE(lineWith(spec, "Stol: T12"));
  EXPECT_TRUE(lineWith(spec, "Bu fiskal chek emas"));
  EXPECT_EQ(lineWith(spec, "Har biriga")->right, "65 050");
  EXPECT_FALSE(lineWith(spec, "Har kishiga (2\u00A0kishi)")) << "no per-person total line in block mode";
  // The qr block's text loses its surrounding spaces before it becomes the line text.
  const PrintSpecLine* qr = lineWith(spec, "https://kavrol.uz/m");
  ASSERT_TRUE(qr);
  EXPECT_EQ(qr->qr, QrSize::S);
  EXPECT_TRUE(lineWith(spec, "Menyu")->center);
  EXPECT_TRUE(lineWith(spec, "Rahmat! Yana kutib qolamiz")->center);
}

TEST(ReceiptSpec, DefaultBlocksPassTheCheck) {
  api::Json blocks = api::Json::array();
  // Each default block is serialised alone through a holder template's toJson, and then all of
  // them are checked together as one Receipt config.
  for (const TemplateBlock& b : defaultBlocks()) {
    EffectiveTemplate holder;
    holder.blocks = std::vector<TemplateBlock>{b};
    blocks.push_back(toJson(holder)["blocks"][0]);
  }
  const TemplateCheck check = checkTemplateConfig(PrintTemplate::Receipt, {{"blocks", blocks}});
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_EQ(blocks.size(), 13u);
}

TEST(ReceiptSpec, EveryLanguage) {
  // For every locale, the column heading and the closing thanks come from the glossary rather than
  // fixed text.
  for (Locale l : LOCALES) {
    ReceiptView v = guestCheck();
    v.locale = l;
    const PrintSpec spec = buildReceiptSpec(v, nullptr);
    EXPECT_EQ(spec.lines[0].text, t("receiptColumns", l));
    EXPECT_EQ(spec.footer->back(), t("thankYou", l));
  }
}

}  // namespace
}  // namespace kavrol

namespace kavrol {
namespace {

// Expected cash of 1'210'000'000 is opening 50'000'000 plus cash sales 1'200'000'000, minus paid
// out 10'000'000 and wages 30'000'000. Counted is 1'000'000 short, and handed over is counted
// minus the 50'000'000 float.
ZReportInput closedDrawer() {
  ZReportInput in;
  in.brand = "Kavrol";
  in.businessDay = "2025-09-15";
  in.openedAt = "09:00";
  in.closedBy = "Aziz";
  in.printedAt = "23:10";
  in.openingAmount = 50'000'000;
  in.cashSales = 1'200'000'000;
  in.paidOut = 10'000'000;
  in.wages = 30'000'000;
  in.wageCount = 2;
  in.expectedAmount = 1'210'000'000;
  in.countedAmount = 1'209'000'000;
  in.variance = -1'000'000;
  in.floatAmount = 50'000'000;
  in.handedOver = 1'159'000'000;
  in.handoverAccountName = "Seyf";
  // The gift and crypto tenders have no report label, so they print under their codes with their
  // counts.
  in.tenders = {{"cash", 1'200'000'000, 40}, {"gift", 5'000'000, 1}, {"crypto", 1'000, 1}};
  in.refundCount = 1;
  in.refundTotal = 2'000'000;
  in.refundCard = 2'000'000;
  in.checksClosed = 42;
  in.netSales = 1'500'000'000;
  in.fiscalClosed = 42;
  in.fiscalConfirmed = 40;
  in.fiscalMissing = 2;
  in.terminalEntered = true;
  in.terminalCard = {150'000'000, 149'000'000, -1'000'000};
  in.terminalQr = {std::nullopt, 0, std::nullopt};
  return in;
}

TEST(ZReport, SectionsAndFigures) {
  const PrintSpec spec = zReportSpec(closedDrawer());
  EXPECT_EQ(spec.kind, PrintTemplate::Report);
  EXPECT_EQ(spec.big, "Kavrol");
  ASSERT_TRUE(spec.header);
  EXPECT_EQ((*spec.header)[0].value, "2025-09-15");
  EXPECT_EQ((*spec.header)[2].value, "—") << "no closing time given";
  EXPECT_EQ(spec.header->back().label, "Chop etildi");
  // Outflows print negative: paid out 10'000'000 gives -100 000, and the two wages of 30'000'000
  // give -300 000 with the count in the label.
  EXPECT_EQ(lineWith(spec, "Kassadan chiqim")->right, "-100 000");
  EXPECT_EQ(lineWith(spec, "Kunlik toʻlovlar (2)")->right, "-300 000");
  EXPECT_EQ(lineWith(spec, "Kutilgan naqd")->bold, true);
  EXPECT_EQ(lineWith(spec, "Farq")->right, "-10 000");
  EXPECT_TRUE(lineWith(spec, "Topshirildi · Seyf"));
  EXPECT_TRUE(lineWith(spec, "Naqd (40)"));
  EXPECT_TRUE(lineWith(spec, "gift (1)")) << "the gift entry is not among the report's labels";
  EXPECT_TRUE(lineWith(spec, "crypto (1)"));
  EXPECT_EQ(lineWith(spec, "Karta")->indent, 2);
  EXPECT_TRUE(lineWith(spec, "(yuqoridagidan ayirilgan)"));
  EXPECT_EQ(lineWith(spec, "Yopilgan cheklar")->right, "42");
  EXPECT_TRUE(lineWith(spec, "Fiskal: 40/42"));
  EXPECT_EQ(lineWith(spec, "Fiskal raqamsiz: 2")->bold, true);
  // The QR terminal's middle figure is 0 while its other two are absent, and that zero still
  // prints.
  EXPECT_EQ(lineWith(spec, "Hisobot")->right, "0") << "a reported zero is a figure";
  // A section is a dash row and a bold title.
  const auto title =
      std::find_if(spec.lines.begin(), spec.lines.end(), [](const PrintSpecLine& l) { return l.text == "Savdo"; });
  // The title is not the first line, so stepping back to the dash row before it stays inside the
  // vector.
  ASSERT_NE(title, spec.lines.begin());
  EXPECT_TRUE((title - 1)->separator.value_or(false));
  EXPECT_EQ(title->bold, true);
  // The footer is empty: no dash row at the end.
  EXPECT_NE(renderRows(spec, 32).back().text, std::u32string(32, U'-'));
}

TEST(ZReport, BlindCountPrintsNoExpectedCashAndNoDifference) {
  ZReportInput in = closedDrawer();
  // Without an expected amount or a variance, the report shows only the counted figure.
  in.expectedAmount.reset();
  in.variance.reset();
  in.terminalEntered = false;  // its own "Farq" lines are the terminal's
  const PrintSpec spec = zReportSpec(in);
  EXPECT_FALSE(lineWith(spec, "Kutilgan naqd"));
  EXPECT_FALSE(lineWith(spec, "Farq"));
  EXPECT_TRUE(lineWith(spec, "Sanaldi"));
}

}  // namespace
}  // namespace kavrol
