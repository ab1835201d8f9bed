// The guest check (before payment) and the payment receipt as paper
// documents: what is written, in which order, and how the owner's template
// changes it. Pure: the figures arrive ready (the check calculation), only
// display rounding happens here.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kavrol/printing/print_template.hpp"
#include "kavrol/text/locale.hpp"

namespace kavrol {

struct ReceiptRowDiscount {
  std::optional<std::int64_t> valueBp;  // a percentage
  std::optional<Tiyin> value;           // an amount
};

struct ReceiptRow {
  std::string name{};
  double qty = 1;
  Tiyin amount = 0;      // line total after the line discount
  std::string status{};  // "voided" rows are not printed
  std::optional<std::string> modifiers{};
  std::optional<std::string> note{};
  std::optional<ReceiptRowDiscount> discount{};
};

struct ReceiptSums {
  Tiyin subtotal = 0;
  Tiyin checkDiscountTotal = 0;
  Tiyin serviceCharge = 0;
  Tiyin roundingAmount = 0;
  Tiyin payable = 0;
  Tiyin taxAmount = 0;
  std::optional<std::int64_t> vatRateBp{};  // the first entry of the tax breakdown
};

struct ReceiptPayment {
  std::string tender;
  Tiyin received = 0;
  Tiyin change = 0;
};

struct ReceiptPlace {
  std::optional<std::string> address, phone, taxId;
};

struct ReceiptPrebill {
  bool copy = false;
  std::optional<std::string> openedAt;
  std::optional<int> guests;
};

struct ReceiptPerPerson {
  int people = 0;
  Tiyin amount = 0;
};

// `ReceiptView`: everything a guest check or receipt shows.
struct ReceiptView {
  std::string brand;
  std::string table;
  std::optional<std::string> zone, server, cashier;
  std::optional<ReceiptPlace> place;
  std::string time;
  std::optional<std::string> check, number, note;
  std::vector<ReceiptRow> rows;
  ReceiptSums sums;
  std::optional<std::int64_t> discountBp, serviceChargeBp;
  std::optional<ReceiptPayment> payment;
  std::optional<std::vector<ReceiptPayment>> payments;
  std::optional<ReceiptPrebill> prebill;
  std::optional<ReceiptPerPerson> perPerson;
  std::optional<std::string> fiscalNumber;
  Locale locale = DEFAULT_LOCALE;
};

// The parts that blocks arrange (`composeBlocks`).
struct ReceiptParts {
  std::optional<std::string> brand;  // absent when the logo field is hidden
  std::vector<HeaderPair> meta;
  std::vector<PrintSpecLine> items;
  std::vector<PrintSpecLine> totals;
  std::vector<std::string> fiscal;
  std::vector<std::string> place;
  struct PerGuest {
    std::string label;
    std::string amount;
  };
  std::optional<PerGuest> perGuest;
  std::string thanks;
};

// Body lines in the owner's order of blocks.
std::vector<PrintSpecLine> composeBlocks(const std::vector<TemplateBlock>& blocks, const ReceiptParts& parts);

// A receipt when there is a payment, otherwise a guest check.
PrintSpec buildReceiptSpec(const ReceiptView& view, const EffectiveTemplate* tmpl);

// The standard block list offered to the owner as a starting layout.
std::vector<TemplateBlock> defaultBlocks();

}  // namespace kavrol
