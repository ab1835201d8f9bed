/*
 * Rebuilds the open orders by replaying a log of POS events on a copy of a base map.
 * `replayOrders` skips events whose id was already applied or already seen in the same run, and
 * `Replay::apply` dispatches the rest by type through HANDLERS. Each handler reads its payload
 * through `Payload`, which gives nullopt for a missing or mistyped field, ignores the event when a
 * field it needs or its target order is missing, and otherwise calls an `edit::` function on the
 * working copy. Orders leave the map when cancelled, merged away, emptied by a move, or settled by
 * a closed check.
 */
#include "kavrol/orders/order_replay.hpp"

#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "kavrol/boundary/json_number.hpp"
#include "kavrol/money/split_plan.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/sync/hub_time.hpp"
#include "orders/course_edits.hpp"
#include "orders/order_edits.hpp"

namespace kavrol {

namespace {

// ---- Defensive payload readers ---------------------------------------------------

class Payload {
 public:
  // A payload that is not an object is read as an empty object, so every lookup misses instead of
  // throwing; the object keeps a reference, so it must not outlive the JSON it reads.
  explicit Payload(const Json& payload) : payload_(payload.is_object() ? payload : EMPTY) {}

  std::optional<std::string> text(const char* key) const {
    // Only strings count; a number such as 5 is not turned into text.
    const Json* v = find(key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
  }

  std::optional<std::int64_t> integer(const char* key) const {
    // A missing key gives nullopt; otherwise whether the value counts as an integer is decided by
    // `exactInteger`.
    const Json* v = find(key);
    return v ? wholeOf(*v) : std::nullopt;
  }

  std::optional<double> number(const char* key) const {
    // Any JSON number passes, integers included, and is read as a double.
    const Json* v = find(key);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
  }

  std::optional<bool> boolean(const char* key) const {
    const Json* v = find(key);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
  }

  // A missing or non-boolean value counts as false.
  bool isTrue(const char* key) const { return boolean(key) == true; }

  // The text elements of a list; empty when the value is not a list.
  std::vector<std::string> texts(const char* key) const {
    const Json* v = find(key);
    if (!v || !v->is_array()) return {};
    std::vector<std::string> out;
    for (const Json& item : *v) {
      if (item.is_string()) out.push_back(item.get<std::string>());
    }
    return out;
  }

  // A money amount that may arrive as a number or a numeric text; a fraction
  // of a tiyin is rounded half away from zero.
  std::optional<Tiyin> amount(const char* key) const {
    // A missing key gives nullopt; values that are neither numbers nor texts are refused below.
    const Json* v = find(key);
    if (!v) return std::nullopt;
    double d = 0;
    if (v->is_number()) {
      // Exact integers skip the double path; e.g. 150 gives 150, while 12.5 gives 13 and -12.5
      // gives -13.
      if (const auto whole = wholeOf(*v)) return *whole;
      d = v->get<double>();
    } else if (v->is_string()) {
      const std::string& s = v->get_ref<const std::string&>();
      char* end = nullptr;
      d = std::strtod(s.c_str(), &end);
      // The text must parse to its very end: "12.5" gives 13, while "12x" and "" give nullopt.
      if (s.empty() || end != s.c_str() + s.size()) return std::nullopt;
    } else {
      return std::nullopt;
    }
    // Infinities, NaN and magnitudes beyond SAFE_INTEGER_MAX are refused before rounding, so
    // `llround` is never asked for a value it cannot return.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(SAFE_INTEGER_MAX)) return std::nullopt;
    return static_cast<Tiyin>(std::llround(d));
  }

  // Public so that handlers can walk lists and nested objects directly.
  const Json* find(const char* key) const {
    const auto found = payload_.find(key);
    return found == payload_.end() ? nullptr : &*found;
  }

  static std::optional<std::int64_t> wholeOf(const Json& v) { return exactInteger(v); }

 private:
  static inline const Json EMPTY = Json::object();
  const Json& payload_;
};

// A discount as the discount events carry it: percent with `value_bp`, any
// other type an amount with `value`; a missing value counts 0 (which removes).
CheckDiscount discountIn(const Payload& p) {
  // The match is exact, so "PERCENT" or a missing type is read as an amount.
  if (p.text("type") == "percent") return percentOff(p.integer("value_bp").value_or(0));
  return amountOff(p.integer("value").value_or(0));
}

// Modifiers lacking a text modifier id, a text group id or an integer price
// are dropped; a missing name is empty.
std::vector<OrderModifier> modifiersIn(const Payload& p) {
  std::vector<OrderModifier> out;
  const Json* list = p.find("modifiers");
  if (!list || !list->is_array()) return out;
  for (const Json& item : *list) {
    // Each item gets its own Payload, so a non-object item loses all its fields and is dropped.
    const Payload m(item);
    const auto modifierId = m.text("modifier_id"), groupId = m.text("group_id");
    const auto price = m.integer("price");
    if (!modifierId || !groupId || !price) continue;
    out.push_back(
        {.modifierId = *modifierId, .groupId = *groupId, .name = m.text("name").value_or(""), .price = *price});
  }
  return out;
}

// ---- The replay ------------------------------------------------------------------

class Replay {
 public:
  // Works on its own copy; `base` in `replayOrders` is never changed.
  explicit Replay(OrderMap orders) : orders_(std::move(orders)) {}

  void apply(const PosEvent& e) {
    const auto handler = HANDLERS.find(e.type);
    // Types missing from HANDLERS are ignored without error.
    if (handler == HANDLERS.end()) return;  // refunds, reopening, app control and unknown types
    (this->*(handler->second))(e, Payload(e.payload));
  }

  // Moves the map out, so the replay holds nothing afterwards.
  OrderMap take() { return std::move(orders_); }

 private:
  using Handler = void (Replay::*)(const PosEvent&, const Payload&);
  static const std::unordered_map<std::string, Handler> HANDLERS;

  OrderState* order(const std::string& orderId) {
    const auto found = orders_.find(orderId);
    return found == orders_.end() ? nullptr : &found->second;
  }

  // Scans every order; the first one holding the check wins.
  OrderState* orderWithCheck(std::string_view checkId) {
    for (auto& [id, state] : orders_) {
      if (findCheck(state, checkId)) return &state;
    }
    return nullptr;
  }

  OrderState* orderWithLine(std::string_view lineId) {
    for (auto& [id, state] : orders_) {
      if (findLine(state, lineId)) return &state;
    }
    return nullptr;
  }

  // The order of an order event, and the line it names.
  template <class Edit>
  void onLine(const PosEvent& e, const Payload& p, Edit edit) {
    // For order events the aggregate id is the order id; both it and the line id must be present.
    OrderState* s = order(e.aggregateId);
    const auto lineId = p.text("line_id");
    if (s && lineId) edit(*s, *lineId);
  }

  void created(const PosEvent& e, const Payload& p) {
    const auto checkId = p.text("check_id");
    // An order already in the map is kept as it is, so a repeated creation event cannot reset it.
    if (!checkId || order(e.aggregateId)) return;
    std::optional<OrderTakeaway> takeaway;
    // Only the exact channel "takeaway" marks the order; the label comes from the note, or is
    // empty when there is none.
    if (p.text("channel") == "takeaway") takeaway = OrderTakeaway{p.text("note").value_or("")};
    // The order's own settings and note are not in the event: the order uses
    // the tenant's current settings until the hub's snapshot brings its own.
    orders_.emplace(e.aggregateId,
                    emptyOrder(e.aggregateId, *checkId, p.texts("table_ids"), p.integer("guest_count").value_or(1),
                               parseHubTime(e.occurredAt).value_or(0), p.text("server_id"), p.text("order_number"),
                               std::nullopt, takeaway));
  }

  void lineAdded(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto lineId = p.text("line_id"), menuItemId = p.text("menu_item_id");
    const auto unitPrice = p.integer("unit_price");
    // Events missing any of these fields are dropped; the name defaults to empty text, the tax
    // rate to 0 and the quantity below to 1.
    if (!s || !lineId || !menuItemId || !unitPrice) return;
    LineItem item{.lineId = *lineId,
                  .menuItemId = *menuItemId,
                  .name = p.text("name").value_or(""),
                  .unitPrice = *unitPrice,
                  .taxRateBp = p.integer("tax_rate_bp").value_or(0),
                  .modifiers = modifiersIn(p),
                  .checkId = p.text("check_id"),
                  .prepStationId = p.text("prep_station_id"),
                  .courseNo = p.integer("course_no"),
                  .note = p.text("note"),
                  .takeaway = p.isTrue("takeaway")};
    edit::addLine(*s, std::move(item), p.number("qty").value_or(1));
  }

  void customLineAdded(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto lineId = p.text("line_id"), name = p.text("name");
    const auto qty = p.number("qty");
    const auto unitPrice = p.integer("unit_price");
    // Unlike a menu line, a custom line needs an explicit quantity and a non-empty name.
    if (!s || !lineId || !name || name->empty() || !qty || !unitPrice) return;
    edit::addCustomLine(*s, {.lineId = *lineId,
                             .name = *name,
                             .qty = *qty,
                             .unitPrice = *unitPrice,
                             .taxRateBp = p.integer("tax_rate_bp").value_or(0),
                             .checkId = p.text("check_id"),
                             .note = p.text("note"),
                             .customRef = p.text("custom_ref")});
  }

  void lineVoided(const PosEvent& e, const Payload& p) {
    // Any stage text other than the PostSend name, a missing one included, counts as PreSend.
    const VoidStage stage = p.text("stage") == nameOf(VoidStage::PostSend) ? VoidStage::PostSend : VoidStage::PreSend;
    onLine(e, p, [&](OrderState& s, const std::string& id) { edit::voidLine(s, id, stage); });
  }

  void fired(const PosEvent& e, const Payload& p) {
    // A missing or non-list `line_ids` passes an empty list.
    if (OrderState* s = order(e.aggregateId)) edit::markSent(*s, p.texts("line_ids"));
  }

  void courseScheduled(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto courseNo = p.integer("course_no");
    const auto fireAtText = p.text("fire_at");
    // A `fire_at` that does not parse drops the event; a missing `gap_min` counts 0.
    const auto fireAt = fireAtText ? parseHubTime(*fireAtText) : std::nullopt;
    if (s && courseNo && fireAt) edit::courseScheduled(*s, *courseNo, *fireAt, p.integer("gap_min").value_or(0));
  }

  void courseFired(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto courseNo = p.integer("course_no");
    // The fire time is the event's own time, not a payload field; an unparseable time drops the
    // event.
    const auto at = parseHubTime(e.occurredAt);
    if (s && courseNo && at) edit::courseFired(*s, *courseNo, *at);
  }

  void lineCourseChanged(const PosEvent& e, const Payload& p) {
    const auto courseNo = p.integer("course_no");
    if (courseNo) onLine(e, p, [&](OrderState& s, const std::string& id) { edit::lineCourse(s, id, *courseNo); });
  }

  void lineQtyChanged(const PosEvent& e, const Payload& p) {
    const auto qty = p.number("qty");
    if (qty) onLine(e, p, [&](OrderState& s, const std::string& id) { edit::lineQty(s, id, *qty); });
  }

  void lineNoteChanged(const PosEvent& e, const Payload& p) {
    // A missing note passes empty text rather than leaving the event unapplied.
    const std::string note = p.text("note").value_or("");
    onLine(e, p, [&](OrderState& s, const std::string& id) { edit::lineNote(s, id, note); });
  }

  void lineTakeawaySet(const PosEvent& e, const Payload& p) {
    const auto takeaway = p.boolean("takeaway");
    if (takeaway) onLine(e, p, [&](OrderState& s, const std::string& id) { edit::lineTakeaway(s, id, *takeaway); });
  }

  void lineComped(const PosEvent& e, const Payload& p) {
    const auto comped = p.boolean("comped");
    if (comped) onLine(e, p, [&](OrderState& s, const std::string& id) { edit::lineComp(s, id, *comped); });
  }

  void lineDiscounted(const PosEvent& e, const Payload& p) {
    // A missing type and value give an amount discount of 0.
    const CheckDiscount discount = discountIn(p);
    onLine(e, p, [&](OrderState& s, const std::string& id) { edit::lineDiscount(s, id, discount); });
  }

  void discounted(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    if (!s) return;
    // Without a check id in the payload the order's open check is used; when there is neither, the
    // event is ignored.
    const auto checkId = p.text("check_id") ? p.text("check_id") : openCheckId(*s);
    if (checkId) edit::checkDiscount(*s, *checkId, discountIn(p));
  }

  void serverAdded(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto employeeId = p.text("employee_id");
    if (!s || !employeeId) return;
    // Any role other than the Helper name, a missing one included, counts as Server.
    const ServerRole role = p.text("role") == nameOf(ServerRole::Helper) ? ServerRole::Helper : ServerRole::Server;
    edit::addServer(*s, *employeeId, role);
  }

  void serverSharesSet(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    if (!s) return;
    const Json* list = p.find("shares");
    // A missing or non-list `shares` passes nullopt, while an empty list passes an empty vector.
    if (!list || !list->is_array()) {
      edit::shares(*s, std::nullopt);
      return;
    }
    std::vector<ServerShare> shares;
    for (const Json& item : *list) {
      const Payload share(item);
      const auto employeeId = share.text("employee_id");
      const auto bp = share.integer("share_bp");
      if (!employeeId || !bp) {
        shares.clear();  // one broken entry spoils the list, which then fails validation
        break;
      }
      shares.push_back({*employeeId, *bp});
    }
    edit::shares(*s, shares);
  }

  void noteChanged(const PosEvent& e, const Payload& p) {
    if (OrderState* s = order(e.aggregateId)) edit::orderNote(*s, p.text("note").value_or(""));
  }

  void guestSet(const PosEvent& e, const Payload& p) {
    if (OrderState* s = order(e.aggregateId)) edit::guest(*s, p.text("guest_id"));
  }

  void guestsChanged(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto n = p.integer("guest_count");
    if (s && n) edit::guestCount(*s, *n);
  }

  void tableJoined(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto tableId = p.text("table_id");
    if (s && tableId) edit::addTable(*s, *tableId);
  }

  void tableLeft(const PosEvent& e, const Payload& p) {
    OrderState* s = order(e.aggregateId);
    const auto tableId = p.text("table_id");
    if (s && tableId) edit::removeTable(*s, *tableId);
  }

  // Cancelling an order not in the map does nothing.
  void cancelled(const PosEvent& e, const Payload&) { orders_.erase(e.aggregateId); }

  void lineMoved(const PosEvent& e, const Payload& p) {
    OrderState* from = order(e.aggregateId);
    const auto lineId = p.text("line_id"), toId = p.text("to_order_id");
    OrderState* to = toId ? order(*toId) : nullptr;
    // Both orders must already be in the map; a move to an unknown order is dropped.
    if (from && lineId && to) edit::moveLine(*from, *to, *lineId);
  }

  void linesMoved(const PosEvent& e, const Payload& p) {
    OrderState* from = order(e.aggregateId);
    const auto toId = p.text("to_order_id");
    OrderState* to = toId ? order(*toId) : nullptr;
    if (!from || !to) return;
    // Only after a successful move is the source dropped, when it is left empty or the event marks
    // it cancelled.
    if (!edit::moveLines(*from, *to, p.texts("line_ids"))) return;
    if (sourceEmptied(*from) || p.isTrue("source_cancelled")) orders_.erase(e.aggregateId);
  }

  void merged(const PosEvent& e, const Payload& p) {
    OrderState* from = order(e.aggregateId);
    const auto intoId = p.text("into_order_id");
    OrderState* into = intoId ? order(*intoId) : nullptr;
    // The source is erased only after the merge has succeeded.
    if (from && into && edit::mergeOrders(*from, *into)) orders_.erase(e.aggregateId);
  }

  void checkCreated(const PosEvent& e, const Payload& p) {
    const std::vector<std::string> lineIds = p.texts("line_ids");
    if (lineIds.empty()) return;
    // The aggregate id is the new check's id; the order is found by the first listed line only.
    if (OrderState* s = orderWithLine(lineIds.front())) edit::splitByLines(*s, e.aggregateId, lineIds);
  }

  void checkSplit(const PosEvent& e, const Payload& p) {
    // Here the aggregate id is the check being split.
    OrderState* s = orderWithCheck(e.aggregateId);
    if (!s) return;
    SplitRequest request;
    const auto method = p.text("method");
    if (method == nameOf(SplitMethod::Equal)) {
      const auto n = p.integer("n");
      if (!n) return;
      request.n = *n;
    } else if (method == nameOf(SplitMethod::Amount)) {
      const Json* list = p.find("amounts");
      if (!list || !list->is_array()) return;
      request.method = SplitMethod::Amount;
      for (const Json& item : *list) {
        const auto amount = Payload::wholeOf(item);
        // One non-integer amount drops the whole event, e.g. [5000, "x"] makes no plan.
        if (!amount) return;
        request.amounts.push_back(*amount);
      }
    } else {
      return;  // "guest" plans are not made on this terminal
    }
    // When `splitPlanFor` gives no plan the check is left as it was.
    if (const auto plan = splitPlanFor(*s, e.aggregateId, request)) edit::splitPlan(*s, e.aggregateId, *plan);
  }

  void checkLocked(const PosEvent& e, const Payload&) {
    if (OrderState* s = orderWithCheck(e.aggregateId)) edit::lockCheck(*s, e.aggregateId);
  }

  void paymentCaptured(const PosEvent& e, const Payload& p) {
    const auto checkId = p.text("check_id");
    const auto amount = p.amount("amount");
    // A payment with a check id that no order holds, or without a readable amount, is dropped.
    OrderState* s = checkId ? orderWithCheck(*checkId) : nullptr;
    if (!s || !amount) return;
    // An unknown or missing tender type is recorded as External.
    const auto tender = enumFrom<TenderType>(p.text("tender_type").value_or(""));
    const Tiyin change = p.amount("change_amount").value_or(0);
    // The payment id is the event's aggregate id, which is how `paymentVoided` finds it again;
    // e.g. amount 9000 with change 1000 records 10000 received.
    const PaymentPart part{.id = e.aggregateId,
                           .tender = tender.value_or(TenderType::External),
                           .amount = *amount,
                           .rounding = p.amount("rounding_amount").value_or(0),
                           .received = *amount + change,
                           .change = change,
                           .splitPart = p.integer("split_part")};
    edit::addPayment(*s, *checkId, part);
  }

  void paymentVoided(const PosEvent& e, const Payload&) {
    // Scans every check of every order for the payment id.
    for (auto& [id, state] : orders_) {
      for (const CheckState& check : state.checks) {
        for (const PaymentPart& part : check.payments) {
          if (part.id == e.aggregateId) {
            // The check id is copied and the loop left right after the edit, because
            // `removePayment` changes the very lists being walked.
            const std::string checkId = check.checkId;
            edit::removePayment(state, checkId, e.aggregateId);
            return;
          }
        }
      }
    }
  }

  void checkClosed(const PosEvent& e, const Payload&) {
    const auto found = std::find_if(orders_.begin(), orders_.end(),
                                    [&](const auto& entry) { return findCheck(entry.second, e.aggregateId); });
    if (found == orders_.end()) return;
    edit::payCheck(found->second, e.aggregateId);
    // `isSettled` is checked whatever `payCheck` answered; `found` is an iterator, so the order is
    // erased without a second lookup.
    if (isSettled(found->second)) orders_.erase(found);  // the table becomes free
  }

  OrderMap orders_;
};

// Event type to handler; a type missing from this table is ignored by `apply`.
const std::unordered_map<std::string, Replay::Handler> Replay::HANDLERS = {
    {"order.created", &Replay::created},
    {"order.line_added", &Replay::lineAdded},
    {"order.line_voided", &Replay::lineVoided},
    {"order.fired", &Replay::fired},
    {"course.scheduled", &Replay::courseScheduled},
    {"course.fired", &Replay::courseFired},
    {"order.line_course_changed", &Replay::lineCourseChanged},
    {"order.server_added", &Replay::serverAdded},
    {"order.server_shares_set", &Replay::serverSharesSet},
    {"order.line_note_changed", &Replay::lineNoteChanged},
    {"order.line_takeaway_set", &Replay::lineTakeawaySet},
    {"order.line_comped", &Replay::lineComped},
    {"order.line_moved", &Replay::lineMoved},
    {"order.lines_moved", &Replay::linesMoved},
    {"order.line_qty_changed", &Replay::lineQtyChanged},
    {"order.note_changed", &Replay::noteChanged},
    {"order.cancelled", &Replay::cancelled},
    {"order.custom_line_added", &Replay::customLineAdded},
    {"order.guests_changed", &Replay::guestsChanged},
    {"order.merged", &Replay::merged},
    {"order.guest_set", &Replay::guestSet},
    {"order.line_discounted", &Replay::lineDiscounted},
    {"order.discounted", &Replay::discounted},
    {"table.joined", &Replay::tableJoined},
    {"table.left", &Replay::tableLeft},
    {"check.created", &Replay::checkCreated},
    {"check.split", &Replay::checkSplit},
    {"check.locked", &Replay::checkLocked},
    {"payment.captured", &Replay::paymentCaptured},
    {"payment.voided", &Replay::paymentVoided},
    {"check.closed", &Replay::checkClosed},
};

}  // namespace

OrderMap replayOrders(std::span<const PosEvent> events, const OrderMap& base, std::span<const std::string> applied) {
  // The views point into `applied` and the events' ids, which outlive the loop.
  std::unordered_set<std::string_view> seen(applied.begin(), applied.end());
  Replay replay(base);
  for (const PosEvent& e : events) {
    // An event without an id cannot be recognised again; its guards still hold.
    if (!e.id.empty() && !seen.insert(e.id).second) continue;
    replay.apply(e);
  }
  // The base map is copied at the start and the result returned by value, so the caller's map is
  // untouched.
  return replay.take();
}

}  // namespace kavrol
