// The open orders of a snapshot as order states: checks with their captured
// payments and split plans, open tables and current servers, lines, discounts,
// course timers and the order's own settings.
#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "kavrol/staff/snapshot_convert.hpp"
#include "money/check_calc_json.hpp"
#include "staff/snapshot_wire.hpp"

namespace kavrol::snapshot {

namespace {

using RowsByOrder = std::unordered_map<std::string, std::vector<const Json*>>;

// The rows of a list grouped by the member `key` (an order or check id).
RowsByOrder groupBy(const Json& lists, std::string_view list, std::string_view key) {
  // Rows whose key member is missing, null or not a text are dropped. The stored pointers point
  // into `lists`, so the snapshot must outlive the map.
  RowsByOrder out;
  for (const Json& row : rowsOf(lists, list)) {
    if (const auto id = text(row, key)) out[*id].push_back(&row);
  }
  return out;
}

// Returns a shared static empty list for an unknown id, so callers can loop without checking and
// without inserting into the const map.
const std::vector<const Json*>& rowsFor(const RowsByOrder& groups, const std::string& id) {
  static const std::vector<const Json*> NONE;
  const auto found = groups.find(id);
  return found == groups.end() ? NONE : found->second;
}

// Rows still current (the member `ended` is null), primary rows first.
std::vector<const Json*> currentPrimaryFirst(const std::vector<const Json*>& rows, std::string_view ended) {
  std::vector<const Json*> out;
  for (const Json* row : rows) {
    if (!present(*row, ended)) out.push_back(row);
  }
  // The partition is stable, so order is kept within each group: rows A, B(primary), C become B,
  // A, C. A missing or non-boolean is_primary counts as not primary.
  std::stable_partition(out.begin(), out.end(), [](const Json* r) { return flag(*r, "is_primary") == true; });
  return out;
}

// Only captured rows with a safe whole amount become parts, and received is set equal to the
// amount. An unknown tender type becomes External.
std::vector<PaymentPart> paymentsOf(const Json& check, const std::vector<const Json*>& rows) {
  std::vector<PaymentPart> parts;
  for (const Json* row : rows) {
    if (text(*row, "status") != "captured") continue;
    const auto amount = safeInteger(*row, "amount");
    if (!amount) continue;
    PaymentPart p;
    p.id = text(*row, "id").value_or("");
    p.tender = enumFrom<TenderType>(text(*row, "tender_type").value_or("")).value_or(TenderType::External);
    p.amount = *amount;
    p.received = *amount;
    p.splitPart = safeInteger(*row, "split_part");
    parts.push_back(std::move(p));
  }
  // With no parts, the check's rounding amount has nowhere to go and is dropped.
  if (parts.empty()) return parts;
  const Tiyin rounding = safeInteger(check, "rounding_amount").value_or(0);
  // The rounding goes on the last cash part, or on the last part when none is cash. For example,
  // card, cash, card puts it on the middle part.
  auto cash =
      std::find_if(parts.rbegin(), parts.rend(), [](const PaymentPart& p) { return p.tender == TenderType::Cash; });
  (cash == parts.rend() ? parts.back() : *cash).rounding = rounding;
  return parts;
}

// A plan needs an object with a known method and a safe whole total, or the result is none. Parts
// missing seq or amount are dropped, and the rest keep their order.
std::optional<SplitPlanState> splitPlanOf(const Json& check) {
  const Json* plan = present(check, "split_plan");
  if (!plan || !plan->is_object()) return std::nullopt;
  const auto method = enumFrom<SplitPlanMethod>(text(*plan, "method").value_or(""));
  const auto total = safeInteger(*plan, "total");
  if (!method || !total) return std::nullopt;
  SplitPlanState s{*method, *total, {}};
  for (const Json& part : rowsOf(*plan, "parts")) {
    const auto seq = safeInteger(part, "seq");
    const auto amount = safeInteger(part, "amount");
    if (seq && amount) s.parts.push_back({*seq, *amount});
  }
  return s;
}

// A zero, negative or unreadable value gives no discount. Any type other than "percent", missing
// included, is an amount. A percent value goes into valueBp and an amount into value.
std::optional<Discount> discountOf(const Json& row) {
  const auto value = safeInteger(row, "value");
  if (!value || *value <= 0) return std::nullopt;
  Discount d;
  if (text(row, "type") == "percent") {
    d.type = Discount::Type::Percent;
    d.valueBp = *value;
  } else {
    d.type = Discount::Type::Amount;
    d.value = *value;
  }
  return d;
}

// Gives none when id, quantity or unit price is missing, or when a non-custom line has a
// fractional quantity. A quantity of 1.5 is kept only on a custom line, and a quantity may arrive
// as numeric text.
std::optional<OrderLine> lineOf(const Json& row, const std::string& firstCheck,
                                const std::unordered_map<std::string, Discount>& lineDiscounts) {
  const auto id = text(row, "id");
  const auto qty = numberOrText(present(row, "qty"));
  const auto unitPrice = safeInteger(row, "unit_price");
  const bool custom = flag(row, "is_custom") == true;
  if (!id || !qty || !unitPrice || (!custom && std::trunc(*qty) != *qty)) return std::nullopt;
  OrderLine line;
  line.lineId = *id;
  line.custom = custom;
  // For example, custom line L7 gets the menu item id "custom:L7".
  line.menuItemId = custom ? "custom:" + *id : text(row, "menu_item_id").value_or("");
  line.customRef = custom ? text(row, "custom_ref") : std::nullopt;
  line.name = text(row, "name_snapshot").value_or("");
  line.unitPrice = *unitPrice;
  line.qty = *qty;
  line.taxRateBp = safeInteger(row, "tax_rate_bp").value_or(0);
  const auto voidStage = enumFrom<VoidStage>(text(row, "void_status").value_or(""));
  const auto fire = text(row, "fire_status");
  // A known void status wins over the fire status, so a voided line stays Voided whatever its fire
  // status says.
  if (voidStage) {
    line.status = LineStatus::Voided;
    line.voidStage = voidStage;
  } else {
    // Only a pending non-custom line is New. Custom lines, and any other or missing fire status,
    // count as Sent.
    line.status = fire == "pending" && !custom ? LineStatus::New : LineStatus::Sent;
  }
  line.fireStatus = enumFrom<FireStatus>(fire.value_or(""));
  for (const Json& m : rowsOf(row, "modifiers")) {
    const auto modifierId = text(m, "modifier_id");
    const auto price = safeInteger(m, "price");
    // Modifiers without an id or a safe whole price are skipped.
    if (!modifierId || !price) continue;
    line.modifiers.push_back({*modifierId, text(m, "group_id").value_or(""), text(m, "name").value_or(""), *price});
  }
  // A line without check_id falls to the order's first check by seq.
  line.checkId = text(row, "check_id").value_or(firstCheck);
  line.prepStationId = text(row, "prep_station_id");
  line.courseNo = safeInteger(row, "course_no");
  line.note = text(row, "note");
  line.takeaway = flag(row, "is_takeaway") == true;
  if (const auto d = lineDiscounts.find(*id); d != lineDiscounts.end()) line.discount = d->second;
  return line;
}

// Entries with an unknown kind or an unreadable quantity are skipped. The unit price may stay
// none, and the tax rate defaults to 0.
std::vector<BanquetPendingItem> banquetOf(const Json& order) {
  std::vector<BanquetPendingItem> out;
  for (const Json& row : rowsOf(order, "banquet_pending")) {
    const auto kind = enumFrom<BanquetKind>(text(row, "kind").value_or(""));
    const auto qty = numberOrText(present(row, "qty"));
    if (!kind || !qty) continue;
    out.push_back({text(row, "ref").value_or(""), *kind, text(row, "name").value_or(""), *qty,
                   safeInteger(row, "unit_price"), safeInteger(row, "tax_rate_bp").value_or(0)});
  }
  return out;
}

// Gives none when the order carries no settings. A conversion that throws a std::exception also
// gives none.
std::optional<CheckConfig> orderCalcOf(const Json& order) {
  const Json* settings = present(order, "calc_settings");
  if (!settings) return std::nullopt;
  try {
    return calcFromSettings(api::tenantSettingsFrom(*settings));
  } catch (const std::exception&) {
    return std::nullopt;  // unreadable settings: the tenant's current ones apply
  }
}

// The snapshot's lists, grouped once per call: checks, courses, lines, tables and servers by order
// id, and payments and discounts by check id. prebills holds check ids.
struct Lists {
  RowsByOrder checks, payments, courses, lines, tables, servers, discounts;
  std::set<std::string> prebills;
};

// Current server rows, primary first, set the order of `servers`. Rows without employee_id are
// skipped entirely.
void addServers(OrderState& state, const Json& order, const Lists& lists) {
  const auto rows = currentPrimaryFirst(rowsFor(lists.servers, state.orderId), "removed_at");
  bool allShares = true;
  std::map<std::string, std::int64_t> shares;
  for (const Json* row : rows) {
    const auto id = text(*row, "employee_id");
    if (!id) continue;
    state.servers.push_back(*id);
    // A helper needs no share. Any other row without share_bp drops all shares: A 6000 with helper
    // B keeps {A: 6000}, while A 6000 with C unshared keeps none.
    if (text(*row, "role") == "helper") {
      state.serverRoles[*id] = ServerRole::Helper;
    } else if (const auto share = safeInteger(*row, "share_bp")) {
      shares[*id] = *share;
    } else {
      allShares = false;
    }
  }
  if (allShares && !shares.empty()) state.serverShares = std::move(shares);
  // The order's own server_id is used only when no current server row gave an id.
  if (state.servers.empty()) {
    if (const auto server = text(order, "server_id")) state.servers.push_back(*server);
  }
}

// Needs state.checks filled and non-empty, because a line without check_id falls to the first one.
void addDiscountsAndLines(OrderState& state, const Lists& lists) {
  // The set removes duplicate check ids, so no check's discounts are read twice.
  std::set<std::string> checkIds;
  for (const CheckState& c : state.checks) checkIds.insert(c.checkId);
  std::unordered_map<std::string, Discount> lineDiscounts;
  for (const std::string& checkId : checkIds) {
    for (const Json* row : rowsFor(lists.discounts, checkId)) {
      const auto d = discountOf(*row);
      if (!d) continue;
      // A row with line_id applies to that line, and any other row to the whole check. In both
      // maps a later row for the same key replaces an earlier one.
      if (const auto line = text(*row, "line_id"))
        lineDiscounts[*line] = *d;
      else
        state.discounts[checkId] = *d;
    }
  }
  for (const Json* row : rowsFor(lists.lines, state.orderId)) {
    if (auto line = lineOf(*row, state.checks.front().checkId, lineDiscounts)) state.lines.push_back(std::move(*line));
  }
}

OrderState orderOf(const Json& order, const std::string& id, const Lists& lists) {
  OrderState state;
  state.orderId = id;
  auto checkRows = rowsFor(lists.checks, id);
  // The sort is stable and a missing seq counts as 0. Unnumbered checks therefore come first, and
  // ties keep snapshot order.
  std::stable_sort(checkRows.begin(), checkRows.end(), [](const Json* a, const Json* b) {
    return safeInteger(*a, "seq").value_or(0) < safeInteger(*b, "seq").value_or(0);
  });
  for (const Json* row : checkRows) {
    CheckState c;
    c.checkId = text(*row, "id").value_or("");
    const auto status = text(*row, "status");
    // Any status other than open or locked, a missing one included, reads as Paid.
    c.status = status == "open" ? CheckStatus::Open : status == "locked" ? CheckStatus::Locked : CheckStatus::Paid;
    c.prebill = lists.prebills.contains(c.checkId);
    c.payments = paymentsOf(*row, rowsFor(lists.payments, c.checkId));
    c.splitPlan = splitPlanOf(*row);
    state.checks.push_back(std::move(c));
  }
  // An order without checks gets one default check, so the front() call in addDiscountsAndLines
  // has a check to use.
  if (state.checks.empty()) state.checks.push_back(CheckState{});

  // Current tables are those with left_at null, primary first. The order's table_id is used only
  // when none is current.
  for (const Json* row : currentPrimaryFirst(rowsFor(lists.tables, id), "left_at")) {
    if (const auto table = text(*row, "table_id")) state.tableIds.push_back(*table);
  }
  if (state.tableIds.empty()) {
    if (const auto table = text(order, "table_id")) state.tableIds.push_back(*table);
  }
  // Both calls must follow the checks loop; addDiscountsAndLines reads the check ids and the first
  // check.
  addServers(state, order, lists);
  addDiscountsAndLines(state, lists);

  for (const Json* row : rowsFor(lists.courses, id)) {
    const auto courseNo = safeInteger(*row, "course_no");
    const auto status = enumFrom<CourseStatus>(text(*row, "status").value_or(""));
    if (!courseNo || !status) continue;
    // A later row with the same course number replaces an earlier one. A missing gap reads as 0.
    state.courses[*courseNo] = CourseState{*status, safeInteger(*row, "gap_min").value_or(0), timeMs(*row, "fire_at"),
                                           timeMs(*row, "fired_at")};
  }
  // Missing values default to one guest and an opening time of 0.
  state.guestCount = safeInteger(order, "guest_count").value_or(1);
  state.openedAt = timeMs(order, "opened_at").value_or(0);
  state.orderNumber = text(order, "order_number");
  state.calc = orderCalcOf(order);
  state.note = text(order, "note");
  // A takeaway order carries its note, or an empty text, as the takeaway details.
  if (text(order, "channel") == "takeaway") state.takeaway = OrderTakeaway{state.note.value_or("")};
  state.guestId = text(order, "guest_id");
  state.banquetPending = banquetOf(order);
  return state;
}

}  // namespace

// Each list is grouped once and shared by every order. Orders without a text id are skipped, and a
// repeated id replaces the earlier order.
OrderMap ordersFromSnapshot(const Json& openOrders) {
  Lists lists{groupBy(openOrders, "checks", "order_id"),    groupBy(openOrders, "payments", "check_id"),
              groupBy(openOrders, "courses", "order_id"),   groupBy(openOrders, "lines", "order_id"),
              groupBy(openOrders, "tables", "order_id"),    groupBy(openOrders, "servers", "order_id"),
              groupBy(openOrders, "discounts", "check_id"), {}};
  // Prebill entries are plain check ids; anything that is not a text is ignored.
  for (const Json& id : rowsOf(openOrders, "prebills")) {
    if (id.is_string()) lists.prebills.insert(id.get<std::string>());
  }
  OrderMap out;
  for (const Json& order : rowsOf(openOrders, "orders")) {
    const auto id = text(order, "id");
    if (id) out[*id] = orderOf(order, *id, lists);
  }
  return out;
}

}  // namespace kavrol::snapshot
