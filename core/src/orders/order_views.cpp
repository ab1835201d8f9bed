/*
 * Derives read-only views of an order: banquet items still waiting to be added, stopped dishes
 * found in orders, billable lines, check totals, and the grouped rows a check shows. Every total
 * goes through toCalcInput, which keeps the unvoided lines of one check, or of all checks, and
 * adds the order's config before calcCheck. The config is the order's own calc settings, or else a
 * takeaway or current default. The no-argument totals and lineTotals keep their result in the
 * state's memo slots and recompute it only when that config changes. groupLines matches the line
 * nets it is given to the state's non-voided lines by position.
 */
#include "kavrol/orders/order_views.hpp"

#include <algorithm>
#include <map>

#include "kavrol/orders/courses.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/takeaway.hpp"

namespace kavrol {

namespace {

// The banquet sources a free-form line may carry, and the item kind each
// brings back when the line is voided.
constexpr std::string_view HALL_FEE_REF = "bq:hall_fee";
constexpr std::string_view MIN_SPEND_REF = "bq:min_spend";

// Any ref other than the two banquet refs, including a custom one, comes back as FreeText.
BanquetKind kindOfRef(std::string_view ref) {
  if (ref == HALL_FEE_REF) return BanquetKind::HallFee;
  if (ref == MIN_SPEND_REF) return BanquetKind::MinSpend;
  return BanquetKind::FreeText;
}

// Modifiers contribute only their prices, and a takeaway line is exempt from service charge;
// lineBase passes withDiscount false to price a line before its own discount.
CalcLine calcLineOf(const OrderLine& line, bool withDiscount = true) {
  CalcLine in{.qty = line.qty, .unitPrice = line.unitPrice, .taxBp = line.taxRateBp, .serviceExempt = line.takeaway};
  in.modifiers.reserve(line.modifiers.size());
  for (const OrderModifier& m : line.modifiers) in.modifiers.push_back(m.price);
  if (withDiscount) in.discount = line.discount;
  return in;
}

// Voided lines are never billable; with no checkId, lines of every check count.
bool billable(const OrderLine& line, std::optional<std::string_view> checkId) {
  return line.status != LineStatus::Voided && (!checkId || line.checkId == *checkId);
}

// The slot is reused only when its stored config equals the current one; otherwise compute runs
// and replaces it, so the returned reference points into the slot and changes on the next
// recompute.
const CalcResult& cached(std::optional<CachedCalc>& slot, const CheckConfig& config, auto compute) {
  if (!slot || !(slot->config == config)) slot = CachedCalc{config, compute()};
  return slot->result;
}

// Drops the check discount, so line nets carry only line-level discounts.
CalcInput lineInput(const OrderState& state, const CheckConfig& config, std::optional<std::string_view> checkId) {
  CalcInput input = toCalcInput(state, config, checkId);
  input.checkDiscount.reset();
  return input;
}

// The discount part of a group key: "1500bp", "20000t" or empty.
std::string discountMark(const std::optional<CheckDiscount>& d) {
  if (!d) return {};
  // Percent discounts mark valueBp, every other type marks value, and the different suffixes keep
  // equal numbers of the two kinds apart.
  return d->type == Discount::Type::Percent ? std::to_string(d->valueBp) + "bp" : std::to_string(d->value) + "t";
}

// Builds the key from status, course, item, modifiers, discount, note, takeaway and comp. Lines
// whose keys match collapse into one check row.
std::string groupKey(const OrderLine& line, std::int64_t courseNo) {
  std::vector<std::string_view> modifierIds;
  for (const OrderModifier& m : line.modifiers) modifierIds.push_back(m.modifierId);
  // Sorting makes the same modifiers picked in a different order give the same key.
  std::sort(modifierIds.begin(), modifierIds.end());
  std::string modifiers;
  // The first id is appended bare; each later one gets a comma first, so "a,b" never starts with a
  // comma.
  for (std::string_view id : modifierIds) (modifiers.empty() ? modifiers : modifiers += ",") += id;
  std::string key(nameOf(line.status));
  for (const std::string& part :
       {std::to_string(courseNo), line.menuItemId, modifiers, discountMark(line.discount), line.note.value_or(""),
        std::string(line.takeaway ? "t" : ""), std::string(line.comped ? "c" : "")}) {
    key += ':';
    key += part;
  }
  return key;
}

// Unlike the key, names keep the line's own modifier order and are joined for display; no
// modifiers gives nullopt rather than an empty string.
std::optional<std::string> modifierNames(const OrderLine& line) {
  if (line.modifiers.empty()) return std::nullopt;
  std::string names;
  for (const OrderModifier& m : line.modifiers) (names.empty() ? names : names += ", ") += m.name;
  return names;
}

}  // namespace

// Returns the pending items not yet taken by a live custom line. Voided custom lines are turned
// back into pending items, so voiding a hall-fee line offers the fee again.
std::vector<BanquetPendingItem> pendingBanquet(const OrderState& state) {
  std::set<std::string, std::less<>> taken;
  for (const OrderLine& line : state.lines) {
    if (line.custom && line.customRef && line.status != LineStatus::Voided) taken.insert(*line.customRef);
  }
  std::vector<BanquetPendingItem> items;
  std::set<std::string, std::less<>> present;
  for (const BanquetPendingItem& item : state.banquetPending) {
    present.insert(item.ref);
    if (!taken.count(item.ref)) items.push_back(item);
  }
  for (const OrderLine& line : state.lines) {
    if (!line.custom || !line.customRef || line.status != LineStatus::Voided) continue;
    const std::string& ref = *line.customRef;
    // present stops duplicates: two voided lines with one ref add a single item, and a ref still
    // listed in banquetPending is not added twice.
    if (taken.count(ref) || !present.insert(ref).second) continue;
    items.push_back({.ref = ref,
                     .kind = kindOfRef(ref),
                     .name = line.name,
                     .qty = line.qty,
                     .unitPrice = line.unitPrice,
                     .taxRateBp = line.taxRateBp});
  }
  return items;
}

// Gives at most one entry per order and stopped item, named after the first non-voided line for
// it; seen starts empty for each order.
std::vector<StoppedDish> stoppedInOrders(const OrderMap& orders, const std::set<std::string, std::less<>>& stopped) {
  std::vector<StoppedDish> found;
  for (const auto& [orderId, state] : orders) {
    std::set<std::string_view> seen;
    for (const OrderLine& line : state.lines) {
      if (line.status == LineStatus::Voided || !stopped.count(line.menuItemId)) continue;
      if (seen.insert(line.menuItemId).second) found.push_back({orderId, line.name});
    }
  }
  return found;
}

std::vector<OrderLine> billableLines(const OrderState& state, std::optional<std::string_view> checkId) {
  std::vector<OrderLine> lines;
  for (const OrderLine& line : state.lines) {
    if (billable(line, checkId)) lines.push_back(line);
  }
  return lines;
}

// The order's own stored calc settings win over the defaults.
CheckConfig configOf(const OrderState& state) {
  if (state.calc) return *state.calc;
  return isTakeaway(state) ? takeawayCalc() : currentCalc();
}

CalcInput toCalcInput(const OrderState& state, const CheckConfig& config, std::optional<std::string_view> checkId) {
  CalcInput input;
  input.lines.reserve(state.lines.size());
  for (const OrderLine& line : state.lines) {
    if (billable(line, checkId)) input.lines.push_back(calcLineOf(line));
  }
  input.checkDiscount = discountOf(state, checkId);
  input.serviceChargeBp = config.serviceChargeBp;
  input.tax = {.rateBp = config.taxRateBp, .inclusive = config.taxInclusive};
  return input;
}

// Covers billable lines of every check and is memoised in state.memo.totals.
const CalcResult& totals(const OrderState& state) {
  const CheckConfig config = configOf(state);
  return cached(state.memo.totals, config, [&] { return totals(state, config); });
}

// Uncached; used when a caller supplies its own config.
CalcResult totals(const OrderState& state, const CheckConfig& config) { return calcCheck(toCalcInput(state, config)); }

// Line nets for all checks, without the check discount, memoised separately from totals.
const CalcResult& lineTotals(const OrderState& state) {
  const CheckConfig config = configOf(state);
  return cached(state.memo.lineTotals, config, [&] { return calcCheck(lineInput(state, config, std::nullopt)); });
}

// Per-check line nets are computed each call, never cached.
CalcResult lineTotals(const OrderState& state, std::string_view checkId) {
  return calcCheck(lineInput(state, configOf(state), checkId));
}

// With no checkId this prices the primary check, not the whole order. Only cash gets the config's
// rounding unit; other tenders round with unit 0.
CalcResult paymentTotals(const OrderState& state, TenderType tender, std::optional<std::string_view> checkId,
                         const std::optional<CheckConfig>& config) {
  const CheckConfig settings = config.value_or(configOf(state));
  const std::string primary = primaryCheckId(state);
  CalcInput input = toCalcInput(state, settings, checkId.value_or(primary));
  const bool cash = tender == TenderType::Cash;
  input.payment =
      CalcPayment{.tender = std::string(nameOf(tender)), .roundingUnit = cash ? settings.cashRoundingUnit : 0};
  return calcCheck(input);
}

// Only this line is in the input and its discount is left out, so the subtotal is its price with
// modifiers before any discount.
Tiyin lineBase(const OrderLine& line) {
  CalcInput input;
  input.lines.push_back(calcLineOf(line, false));
  return calcCheck(input).subtotal;
}

// Builds an unsaved line from price, tax and modifiers; quantity and the other fields keep
// OrderLine's defaults.
Tiyin previewPrice(Tiyin unitPrice, std::int64_t taxRateBp, const std::vector<OrderModifier>& modifiers) {
  OrderLine unit;
  unit.unitPrice = unitPrice;
  unit.taxRateBp = taxRateBp;
  unit.modifiers = modifiers;
  return lineBase(unit);
}

std::vector<CheckRow> groupLines(const OrderState& state, const CalcResult& calc) {
  std::vector<CheckRow> rows;
  std::map<std::string, std::size_t, std::less<>> rowOf;
  std::size_t live = 0;
  for (const OrderLine& line : state.lines) {
    // A voided line without a recorded stage counts as voided before sending and is hidden.
    if (line.status == LineStatus::Voided && line.voidStage.value_or(VoidStage::PreSend) == VoidStage::PreSend) {
      continue;  // never reached the kitchen: the guest never saw it
    }
    Tiyin amount = 0;
    // The check calculation leaves voided lines out, so a line voided after sending is priced
    // alone to show what was voided.
    if (line.status == LineStatus::Voided) {
      CalcInput alone;
      alone.lines.push_back(calcLineOf(line));
      amount = calcCheck(alone).lineFinalNet.front();
    } else {
      // Live lines take nets in order; if the calculation has fewer nets than live lines, the
      // extra lines show 0.
      amount = live < calc.lineFinalNet.size() ? calc.lineFinalNet[live] : 0;
      ++live;
    }
    const std::int64_t courseNo = courseOf(line);
    // The first line with a key opens a row keyed by its lineId; later lines with the same key
    // join that row.
    const auto [found, fresh] = rowOf.try_emplace(groupKey(line, courseNo), rows.size());
    if (fresh) {
      rows.push_back(CheckRow{.key = line.lineId,
                              .lineIds = {line.lineId},
                              .menuItemId = line.menuItemId,
                              .name = line.name,
                              .qty = line.qty,
                              .amount = amount,
                              .status = line.status,
                              .modifiers = modifierNames(line),
                              .note = line.note,
                              .takeaway = line.takeaway,
                              .comped = line.comped,
                              .discount = line.discount,
                              .courseNo = courseNo,
                              .lastQty = line.qty,
                              .source = line});
      continue;
    }
    CheckRow& row = rows[found->second];
    row.lineIds.push_back(line.lineId);
    row.qty += line.qty;
    row.amount += amount;
    // For example, lines of qty 1 and 2 sharing a key give a row of qty 3 with lastQty 2.
    row.lastQty = line.qty;
  }
  return rows;
}

}  // namespace kavrol
