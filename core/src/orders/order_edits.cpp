/*
 * Changes an order state in place, one edit per function, for the copying wrappers in
 * order_actions.cpp. Each edit tests its conditions first and writes only when they hold. It
 * answers whether it changed anything, or which line or lines, and calls touched on every order it
 * writes; most also refuse an edit that would change nothing. Checks are judged by their status
 * (Open, Locked, Paid), and live lines are those not voided. The move and merge edits work across
 * two orders, and no line is moved until every line-level check has passed.
 */
#include "orders/order_edits.hpp"

#include <algorithm>
#include <set>

#include "kavrol/text/trim.hpp"

namespace kavrol::edit {

namespace {

// findLine and findCheck answer const pointers; dropping const here is allowed because s itself is
// not const.
OrderLine* lineIn(OrderState& s, std::string_view lineId) { return const_cast<OrderLine*>(findLine(s, lineId)); }

CheckState* checkIn(OrderState& s, std::string_view checkId) { return const_cast<CheckState*>(findCheck(s, checkId)); }

// An unknown check id counts as not open.
bool checkOpen(const OrderState& s, std::string_view checkId) {
  const CheckState* check = findCheck(s, checkId);
  return check && check->status == CheckStatus::Open;
}

// Searches every check, so a payment id must be unique across the whole order, not just within its
// check.
bool hasPaymentId(const OrderState& s, std::string_view paymentId) {
  return std::any_of(s.checks.begin(), s.checks.end(), [&](const CheckState& c) {
    return std::any_of(c.payments.begin(), c.payments.end(), [&](const PaymentPart& p) { return p.id == paymentId; });
  });
}

// A discount that takes something off; none or a value ≤ 0 means "no discount".
std::optional<CheckDiscount> effective(const std::optional<CheckDiscount>& discount) {
  // A percent discount is judged by valueBp and any other by value, so a percent discount with
  // valueBp 0 gives none.
  if (!discount) return std::nullopt;
  const auto value = discount->type == Discount::Type::Percent ? discount->valueBp : discount->value;
  return value > 0 ? discount : std::nullopt;
}

// A line the waiter may still change the kitchen side of: "new" on an open check.
OrderLine* newLineOnOpenCheck(OrderState& s, std::string_view lineId) {
  OrderLine* line = lineIn(s, lineId);
  return line && line->status == LineStatus::New && checkOpen(s, line->checkId) ? line : nullptr;
}

// A line whose price side may still change: live, on an open check.
OrderLine* liveLineOnOpenCheck(OrderState& s, std::string_view lineId) {
  OrderLine* line = lineIn(s, lineId);
  return line && line->status != LineStatus::Voided && checkOpen(s, line->checkId) ? line : nullptr;
}

// The check a new line goes to: the asked one while it is open (a check whose
// payment has started takes no new lines), else the first open check, else
// the primary check.
std::string checkForNewLine(const OrderState& s, const std::optional<std::string>& asked) {
  // With no open check the primary check is used, and with no checks at all that is the empty
  // string.
  if (asked && checkOpen(s, *asked)) return *asked;
  return openCheckId(s).value_or(primaryCheckId(s));
}

// A line that may move to another order.
bool movable(const OrderState& from, const OrderState& to, std::string_view lineId) {
  // Custom lines never move, and neither does a line on a check that is no longer open or one
  // whose id the target already holds.
  const OrderLine* line = findLine(from, lineId);
  return line && line->status != LineStatus::Voided && !line->custom && checkOpen(from, line->checkId) &&
         !findLine(to, lineId);
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  // An empty note is kept as none, so notes are either absent or non-empty.
  return text && !text->empty() ? text : std::nullopt;
}

CheckState openCheck(std::string checkId) {
  CheckState check;
  check.checkId = std::move(checkId);
  return check;
}

// The pointer answered is to the last line and stays good only until the lines vector next
// changes.
const OrderLine* append(OrderState& s, OrderLine line) {
  s.lines.push_back(std::move(line));
  touched(s);
  return &s.lines.back();
}

}  // namespace

const OrderLine* addLine(OrderState& s, LineItem item, double qty) {
  // A duplicate line id is refused before anything changes. item is taken by value, so its strings
  // can be moved out.
  if (findLine(s, item.lineId)) return nullptr;
  OrderLine line;
  line.lineId = std::move(item.lineId);
  line.menuItemId = std::move(item.menuItemId);
  line.name = std::move(item.name);
  line.unitPrice = item.unitPrice;
  line.taxRateBp = item.taxRateBp;
  line.qty = qty;
  line.status = LineStatus::New;
  line.modifiers = std::move(item.modifiers);
  line.checkId = checkForNewLine(s, item.checkId);
  line.prepStationId = std::move(item.prepStationId);
  line.courseNo = item.courseNo;
  line.note = nonEmpty(item.note);
  line.takeaway = item.takeaway;
  return append(s, std::move(line));
}

const OrderLine* addCustomLine(OrderState& s, const CustomLineItem& item) {
  if (findLine(s, item.lineId)) return nullptr;
  OrderLine line;
  line.lineId = item.lineId;
  // Custom lines get a menu id made of CUSTOM_ITEM_PREFIX followed by their own line id, and they
  // start as sent.
  line.menuItemId = std::string(CUSTOM_ITEM_PREFIX) + item.lineId;
  line.name = item.name;
  line.unitPrice = item.unitPrice;
  line.taxRateBp = item.taxRateBp;
  line.qty = item.qty;
  line.status = LineStatus::Sent;
  line.checkId = checkForNewLine(s, item.checkId);
  line.note = nonEmpty(item.note);
  line.custom = true;
  line.customRef = item.customRef;
  return append(s, std::move(line));
}

bool voidLine(OrderState& s, std::string_view lineId, VoidStage stage) {
  OrderLine* line = lineIn(s, lineId);
  // Any live line may be voided whatever its check's status. A second void is refused, so the
  // stage of the first one is kept.
  if (!line || line->status == LineStatus::Voided) return false;
  line->status = LineStatus::Voided;
  line->voidStage = stage;
  touched(s);
  return true;
}

bool lineQty(OrderState& s, std::string_view lineId, double qty) {
  // The range test runs first, so the cast to an integer only sees values in 1..LINE_QTY_MAX; NaN
  // fails it too. A quantity of 2.5 is cast to 2, and because 2.0 differs from 2.5 it is refused.
  if (!(qty >= 1 && qty <= LINE_QTY_MAX) || qty != static_cast<double>(static_cast<std::int64_t>(qty))) return false;
  OrderLine* line = newLineOnOpenCheck(s, lineId);
  if (!line || line->custom || line->qty == qty) return false;
  line->qty = qty;
  touched(s);
  return true;
}

bool lineNote(OrderState& s, std::string_view lineId, std::string_view note) {
  OrderLine* line = newLineOnOpenCheck(s, lineId);
  if (!line) return false;
  const std::string_view text = trimText(note);
  // A missing note compares as empty text: a note of spaces trims to "" and, on a line without a
  // note, is refused as no change.
  if (line->note.value_or("") == text) return false;
  line->note = text.empty() ? std::nullopt : std::optional<std::string>(text);
  touched(s);
  return true;
}

bool lineTakeaway(OrderState& s, std::string_view lineId, bool takeaway) {
  OrderLine* line = liveLineOnOpenCheck(s, lineId);
  if (!line || line->custom || line->takeaway == takeaway) return false;
  line->takeaway = takeaway;
  touched(s);
  return true;
}

bool lineDiscount(OrderState& s, std::string_view lineId, const std::optional<CheckDiscount>& discount) {
  OrderLine* line = liveLineOnOpenCheck(s, lineId);
  if (!line) return false;
  // There is no sameness test: setting the same discount still succeeds and touches the order.
  line->discount = effective(discount);
  touched(s);
  return true;
}

bool lineComp(OrderState& s, std::string_view lineId, bool comped) {
  OrderLine* line = liveLineOnOpenCheck(s, lineId);
  if (!line || line->custom || line->comped == comped) return false;
  line->comped = comped;
  // Un-comping clears the discount outright, including one set before the comp.
  line->discount = comped ? std::optional(percentOff(COMP_BP)) : std::nullopt;
  touched(s);
  return true;
}

bool checkDiscount(OrderState& s, std::string_view checkId, const std::optional<CheckDiscount>& discount) {
  if (!checkOpen(s, checkId)) return false;
  // A discount that takes nothing off removes the check's entry instead of being stored.
  if (const auto d = effective(discount)) {
    s.discounts.insert_or_assign(std::string(checkId), *d);
  } else {
    s.discounts.erase(std::string(checkId));
  }
  touched(s);
  return true;
}

bool lockCheck(OrderState& s, std::string_view checkId) {
  CheckState* check = checkIn(s, checkId);
  if (!check || check->status != CheckStatus::Open) return false;
  check->status = CheckStatus::Locked;
  touched(s);
  return true;
}

bool payCheck(OrderState& s, std::string_view checkId) {
  CheckState* check = checkIn(s, checkId);
  if (!check || check->status == CheckStatus::Paid) return false;
  check->status = CheckStatus::Paid;
  touched(s);
  return true;
}

bool addPayment(OrderState& s, std::string_view checkId, const PaymentPart& part) {
  CheckState* check = checkIn(s, checkId);
  // The check's status is not tested here; only a missing check, or a payment id already used
  // anywhere on the order, refuses.
  if (!check || hasPaymentId(s, part.id)) return false;
  check->payments.push_back(part);
  touched(s);
  return true;
}

bool removePayment(OrderState& s, std::string_view checkId, std::string_view paymentId) {
  CheckState* check = checkIn(s, checkId);
  if (!check || check->status != CheckStatus::Locked) return false;
  const auto found = std::find_if(check->payments.begin(), check->payments.end(),
                                  [&](const PaymentPart& p) { return p.id == paymentId; });
  if (found == check->payments.end()) return false;
  check->payments.erase(found);
  touched(s);
  return true;
}

bool splitPlan(OrderState& s, std::string_view checkId, const SplitPlanState& plan) {
  CheckState* check = checkIn(s, checkId);
  // The plan replaces the old one whole.
  if (!check || check->status == CheckStatus::Paid) return false;
  check->splitPlan = plan;
  touched(s);
  return true;
}

std::vector<std::string> splitByLines(OrderState& s, std::string_view newCheckId,
                                      std::span<const std::string> lineIds) {
  std::vector<std::string> moved;
  // The new check id must be non-empty and not yet used. Ids that match no line, a voided line or
  // a line on a non-open check are skipped: for a (live, open check), b (voided) and an unknown x,
  // only a moves and the answer is [a].
  if (newCheckId.empty() || findCheck(s, newCheckId)) return moved;
  const std::set<std::string_view> chosen(lineIds.begin(), lineIds.end());
  std::vector<OrderLine*> lines;
  for (OrderLine& line : s.lines) {
    if (chosen.count(line.lineId) && line.status != LineStatus::Voided && checkOpen(s, line.checkId)) {
      lines.push_back(&line);
    }
  }
  // No check is created when nothing qualifies.
  if (lines.empty()) return moved;
  for (OrderLine* line : lines) {
    line->checkId = std::string(newCheckId);
    moved.push_back(line->lineId);
  }
  // The new check is added only after the lines are chosen, so the checkOpen test above never saw
  // it.
  s.checks.push_back(openCheck(std::string(newCheckId)));
  touched(s);
  return moved;
}

bool addTable(OrderState& s, std::string_view tableId) {
  if (std::find(s.tableIds.begin(), s.tableIds.end(), tableId) != s.tableIds.end()) return false;
  s.tableIds.emplace_back(tableId);
  touched(s);
  return true;
}

bool removeTable(OrderState& s, std::string_view tableId) {
  const auto found = std::find(s.tableIds.begin(), s.tableIds.end(), tableId);
  // An order keeps at least one table, so removing the last one is refused.
  if (found == s.tableIds.end() || s.tableIds.size() < 2) return false;
  s.tableIds.erase(found);
  touched(s);
  return true;
}

bool guestCount(OrderState& s, std::int64_t n) {
  // The count must lie in 1..GUEST_COUNT_MAX and differ from the current one.
  if (n < 1 || n > GUEST_COUNT_MAX || n == s.guestCount) return false;
  s.guestCount = n;
  touched(s);
  return true;
}

bool guest(OrderState& s, const std::optional<std::string>& guestId) {
  // Optionals compare whole, so clearing a guest that is already absent is refused as no change.
  if (s.guestId == guestId) return false;
  s.guestId = guestId;
  touched(s);
  return true;
}

bool orderNote(OrderState& s, std::string_view note) {
  const std::string_view text = trimText(note);
  // Trimmed like a line note; a blank note clears it, and an unchanged one is refused.
  if (s.note.value_or("") == text) return false;
  s.note = text.empty() ? std::nullopt : std::optional<std::string>(text);
  touched(s);
  return true;
}

bool addServer(OrderState& s, std::string_view employeeId, ServerRole role) {
  // canAddServer answers a refusal, so any answer at all refuses.
  if (canAddServer(s, employeeId)) return false;
  s.servers.emplace_back(employeeId);
  // A helper is recorded in serverRoles and leaves manual shares as they are. A sharer clears
  // them, because shares needs one entry per sharer and the old list would be one short.
  if (role == ServerRole::Helper) {
    s.serverRoles.insert_or_assign(std::string(employeeId), ServerRole::Helper);
  } else {
    s.serverShares.clear();
  }
  touched(s);
  return true;
}

bool shares(OrderState& s, const std::optional<std::vector<ServerShare>>& shares) {
  if (!shares) {
    // Clearing shares that are already empty is refused as no change.
    if (s.serverShares.empty()) return false;
    s.serverShares.clear();
    touched(s);
    return true;
  }
  const std::vector<std::string> sharers = sharerIds(s);
  if (shares->size() != sharers.size()) return false;
  std::map<std::string, std::int64_t> next;
  std::int64_t sum = 0;
  for (const ServerShare& share : *shares) {
    const bool sharer = std::find(sharers.begin(), sharers.end(), share.employeeId) != sharers.end();
    if (!sharer || share.shareBp < 0 || share.shareBp > SHARES_TOTAL_BP) return false;
    // Each sharer needs exactly one entry: with sharers A and B, the list [A, A] passes the size
    // test but fails at the second emplace.
    if (!next.emplace(share.employeeId, share.shareBp).second) return false;
    sum += share.shareBp;
  }
  // The shares must add up to exactly SHARES_TOTAL_BP; nothing is stored until they do.
  if (sum != SHARES_TOTAL_BP) return false;
  s.serverShares = std::move(next);
  touched(s);
  return true;
}

bool moveLine(OrderState& from, OrderState& to, std::string_view lineId) {
  const std::string id(lineId);
  // The single id is wrapped as a one-item span over a local, which lives until moveLines returns.
  return moveLines(from, to, std::span<const std::string>(&id, 1));
}

bool moveLines(OrderState& from, OrderState& to, std::span<const std::string> lineIds) {
  // Refused for an empty list, for moving within one order, or when the target has no open check
  // to receive the lines.
  if (lineIds.empty() || from.orderId == to.orderId) return false;
  const auto target = openCheckId(to);
  if (!target) return false;
  const std::set<std::string_view> chosen(lineIds.begin(), lineIds.end());
  // Duplicate ids in the list are refused, since the set is then smaller than the list.
  if (chosen.size() != lineIds.size()) return false;
  for (const std::string& id : lineIds) {
    // Every line is checked before any moves, so a refusal leaves both orders unchanged.
    if (!movable(from, to, id)) return false;
  }
  // Each line keeps everything of its own (status, note, discount, takeaway,
  // comp, course) and takes the target's check; the order of the list is the
  // order they arrive in.
  for (const std::string& id : lineIds) {
    // find_if cannot miss here: every id passed movable and the ids are distinct, so each line is
    // still in from.
    const auto found =
        std::find_if(from.lines.begin(), from.lines.end(), [&](const OrderLine& l) { return l.lineId == id; });
    OrderLine line = std::move(*found);
    // The line is taken out of the source, not voided there.
    from.lines.erase(found);
    line.checkId = *target;
    to.lines.push_back(std::move(line));
  }
  touched(from);
  touched(to);
  return true;
}

bool mergeOrders(const OrderState& from, OrderState& into) {
  if (canMergeOrders(from, into)) return false;
  // canMergeOrders has made sure into has an open check, so this dereference holds; the lines go
  // to the first open check.
  const std::string target = *openCheckId(into);
  for (const OrderLine& line : from.lines) {
    // A live line id already on into refuses the merge before anything is written.
    if (line.status != LineStatus::Voided && findLine(into, line.lineId)) return false;
  }
  for (const OrderLine& line : from.lines) {
    // Voided lines of from are left behind.
    if (line.status == LineStatus::Voided) continue;
    OrderLine moved = line;
    moved.checkId = target;
    into.lines.push_back(std::move(moved));
  }
  // addTable skips any table into already has.
  for (const std::string& table : from.tableIds) addTable(into, table);
  // The guest counts are added without the GUEST_COUNT_MAX limit that guestCount keeps.
  into.guestCount += from.guestCount;
  // Servers go through addServer, so a duplicate or a full list is skipped silently. Each server
  // keeps its role (Server when from has none recorded), and any sharer added clears into's manual
  // shares.
  for (const std::string& server : from.servers) {
    const auto role = from.serverRoles.find(server);
    addServer(into, server, role == from.serverRoles.end() ? ServerRole::Server : role->second);
  }
  touched(into);
  return true;
}

}  // namespace kavrol::edit
