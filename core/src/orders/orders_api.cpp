// The order state functions, views and replay at the JSON boundary. States,
// lines and rows keep the store's camelCase shape; the calculation's input
// and result and the events keep the hub's snake_case shape. A state function
// that refused answers null: the page keeps its unchanged state object and
// sends no event.
#include <cmath>

#include "boundary/event_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/boundary/json_read.hpp"
#include "kavrol/orders/order_actions.hpp"
#include "kavrol/orders/order_replay.hpp"
#include "kavrol/orders/order_views.hpp"
#include "money/check_calc_json.hpp"
#include "orders/order_json.hpp"

namespace kavrol::api {

namespace {

using api::toJson;

// A missing argument means no discount, which the with-discount functions take as clearing it.
std::optional<CheckDiscount> discountArg(const Json& a, std::size_t i) {
  if (!given(a, i)) return std::nullopt;
  return checkDiscountFrom(a[i], argName(i));
}

std::vector<std::string> textsArg(const Json& a, std::size_t i) { return valueArg<std::vector<std::string>>(a, i); }

// A refused state function answers null.
Json stateOrNull(const std::optional<OrderState>& state) { return state ? toJson(*state) : Json(nullptr); }

template <class E>
Json nameOrNull(const std::optional<E>& value) {
  // Absent values answer null, present ones their enum name.
  return value ? Json(std::string(nameOf(*value))) : Json(nullptr);
}

template <class T>
Json list(const std::vector<T>& items) {
  Json out = Json::array();
  for (const T& item : items) out.push_back(toJson(item));
  return out;
}

// ---- Events ----------------------------------------------------------------------

// One member of an event as the replay reads it, leniently: the texts it
// needs when they are texts (anything else leaves them empty, so one odd event
// is ignored instead of failing the whole log), the payload as it stands.
void takeEventMember(PosEvent& e, std::string_view key, Json value) {
  // A string member is moved out of value; any other JSON type gives an empty text, and keys not
  // named here are ignored.
  const auto text = [&value] { return value.is_string() ? std::move(value.get_ref<std::string&>()) : std::string(); };
  if (key == "id")
    e.id = text();
  else if (key == "type")
    e.type = text();
  else if (key == "aggregate_id")
    e.aggregateId = text();
  else if (key == "occurred_at")
    e.occurredAt = text();
  else if (key == "payload")
    e.payload = std::move(value);
}

// Only a non-object event throws; odd members inside it are taken leniently.
PosEvent replayEventFrom(const Json& wire, const std::string& at) {
  if (!wire.is_object()) throw InputError(at + " must be an event object");
  PosEvent e;
  for (const auto& member : wire.items()) takeEventMember(e, member.key(), member.value());
  return e;
}

// The events replayed over the base and applied ids given as arguments 2 and 3.
Json replayOver(const std::vector<PosEvent>& events, const Json& a) {
  // The base orders are argument 2 and the applied ids argument 3; either may be missing and then
  // starts empty.
  const OrderMap base = given(a, 1) ? orderMapFrom(a[1], "argument 2") : OrderMap{};
  const std::vector<std::string> applied = given(a, 2) ? textsArg(a, 2) : std::vector<std::string>{};
  return toJson(replayOrders(events, base, applied));
}

// The replay as the boot asks for it: a whole evening's queue. The events are
// read straight from the text into their records; only each payload becomes a
// JSON value. Anything but `[[{…}, …], base?, applied?]` goes the general way.
std::optional<Json> replayFromText(std::string_view text) {
  // Returns nullopt whenever the text does not start as a list of event objects, so the caller
  // falls back to the general replay.
  JsonReader r(text);
  if (!r.take('[') || !r.take('[')) return std::nullopt;
  std::vector<PosEvent> events;
  if (!r.take(']')) {
    do {
      // A non-object element goes the general way, which reports it with its index.
      if (!r.sees('{')) return std::nullopt;
      r.expect('{');
      PosEvent& e = events.emplace_back();
      if (!r.take('}')) {
        do {
          const std::string key = r.string();
          r.expect(':');
          takeEventMember(e, key, r.value(3));
        } while (r.take(','));
        r.expect('}');
      }
    } while (r.take(','));
    r.expect(']');
  }
  // The leading null takes argument 1's place, so base and applied land at positions 1 and 2 where
  // replayOver reads them.
  Json rest = Json::array({nullptr});
  if (r.take(',')) {
    rest.push_back(r.value(1));
    if (r.take(',')) rest.push_back(r.value(1));
  }
  if (!r.take(']')) return std::nullopt;  // more arguments: the general way ignores them
  r.finish();
  return replayOver(events, rest);
}

// Each bad event is reported with its position, as in "argument 1[4]".
Json replay(const Json& a) {
  const Json& list = arg(a, 0);
  if (!list.is_array()) throw InputError("argument 1 must be a list of events");
  std::vector<PosEvent> events;
  events.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    events.push_back(replayEventFrom(list[i], "argument 1[" + std::to_string(i) + "]"));
  return replayOver(events, a);
}

// ---- Calculation shapes ----------------------------------------------------------

Json discountJson(const Discount& d) {
  Json out = Json::object();
  // Percent values go under the key value_bp.
  wire::writeDiscount(out, d, "value_bp");
  return out;
}

// The calculation input in the shape calcCheck takes at the boundary.
Json toJson(const CalcInput& in) {
  Json lines = Json::array();
  for (const CalcLine& l : in.lines) {
    // Optional members appear only when set: modifiers when present, discount and tax_bp when
    // given, service_exempt only when true.
    Json line = {{"qty", wire::writeValue(l.qty)}, {"unit_price", l.unitPrice}};
    if (!l.modifiers.empty()) {
      Json modifiers = Json::array();
      for (const Tiyin price : l.modifiers) modifiers.push_back({{"price", price}});
      line["modifiers"] = modifiers;
    }
    if (l.discount) line["discount"] = discountJson(*l.discount);
    if (l.taxBp) line["tax_bp"] = *l.taxBp;
    if (l.serviceExempt) line["service_exempt"] = true;
    lines.push_back(std::move(line));
  }
  Json out = {{"lines", lines},
              {"service_charge_bp", in.serviceChargeBp},
              {"tax", {{"rate_bp", in.tax.rateBp}, {"inclusive", in.tax.inclusive}}}};
  if (in.checkDiscount) out["check_discount"] = discountJson(*in.checkDiscount);
  return out;
}

// groupLines reads only the line nets of the calculation it is given.
CalcResult lineNetsArg(const Json& a, std::size_t i) {
  const Json& calc = arg(a, i);
  // Only line_final_net is read; other members of the result are ignored and the rest of r keeps
  // its defaults.
  if (!calc.is_object() || !calc.contains("line_final_net")) {
    throw InputError(argName(i) + " must be a calculation result with line_final_net");
  }
  CalcResult r;
  wire::readValue(calc["line_final_net"], r.lineFinalNet, argName(i) + ".line_final_net");
  return r;
}

// ---- The table -------------------------------------------------------------------

Json addedJson(const std::optional<AddedLine>& added) {
  // A refused add answers null; otherwise both the new state and the added line.
  if (!added) return nullptr;
  return {{"state", toJson(added->state)}, {"line", toJson(added->line)}};
}

Json empty(const Json& a) {
  std::optional<OrderTakeaway> takeaway;
  if (given(a, 8)) takeaway = orderTakeawayFrom(a[8], argName(8));
  // Arguments 1 to 8 are read positionally; argument 9, the takeaway details, may be left out.
  return toJson(emptyOrder(textArg(a, 0), textArg(a, 1), textsArg(a, 2), valueArg<std::int64_t>(a, 3), timeArg(a, 4),
                           optionalText(a, 5), optionalText(a, 6), configArg(a, 7), takeaway));
}

// A missing quantity counts as 1.
Json qtyArgOrOne(const Json& a, std::size_t i) { return given(a, i) ? a[i] : Json(1); }

const Entry ORDERS[] = {
    {"emptyOrder", empty},
    {"addLine",
     [](const Json& a) -> Json {
       const Json qty = qtyArgOrOne(a, 2);
       // A non-number quantity throws instead of answering null, so it is treated as bad input,
       // not a refusal.
       if (!qty.is_number()) throw InputError("argument 3 must be a number");
       return addedJson(addLine(stateArg(a, 0), lineItemFrom(arg(a, 1), "argument 2"), qty.get<double>()));
     }},
    {"addCustomLine",
     [](const Json& a) -> Json {
       return addedJson(addCustomLine(stateArg(a, 0), customLineItemFrom(arg(a, 1), "argument 2")));
     }},
    {"voidLine",
     [](const Json& a) -> Json {
       // Without a stage the void counts as before sending, and groupLines then hides the line.
       const VoidStage stage = optionalValue<VoidStage>(a, 2).value_or(VoidStage::PreSend);
       return stateOrNull(voidLine(stateArg(a, 0), textArg(a, 1), stage));
     }},
    {"withLineQty",
     [](const Json& a) -> Json {
       return stateOrNull(withLineQty(stateArg(a, 0), textArg(a, 1), valueArg<double>(a, 2)));
     }},
    {"withLineNote",
     [](const Json& a) -> Json {
       // A missing note is passed as an empty string.
       return stateOrNull(withLineNote(stateArg(a, 0), textArg(a, 1), optionalText(a, 2).value_or("")));
     }},
    {"withLineTakeaway",
     [](const Json& a) -> Json {
       return stateOrNull(withLineTakeaway(stateArg(a, 0), textArg(a, 1), valueArg<bool>(a, 2)));
     }},
    {"withLineDiscount",
     [](const Json& a) -> Json {
       return stateOrNull(withLineDiscount(stateArg(a, 0), textArg(a, 1), discountArg(a, 2)));
     }},
    {"withLineComp",
     [](const Json& a) -> Json {
       return stateOrNull(withLineComp(stateArg(a, 0), textArg(a, 1), valueArg<bool>(a, 2)));
     }},
    {"withCheckDiscount",
     [](const Json& a) -> Json {
       return stateOrNull(withCheckDiscount(stateArg(a, 0), textArg(a, 1), discountArg(a, 2)));
     }},
    {"lockCheck", [](const Json& a) -> Json { return stateOrNull(lockCheck(stateArg(a, 0), textArg(a, 1))); }},
    {"payCheck", [](const Json& a) -> Json { return stateOrNull(payCheck(stateArg(a, 0), textArg(a, 1))); }},
    {"withPayment",
     [](const Json& a) -> Json {
       return stateOrNull(withPayment(stateArg(a, 0), textArg(a, 1), paymentPartFrom(arg(a, 2), "argument 3")));
     }},
    {"withoutPayment",
     [](const Json& a) -> Json { return stateOrNull(withoutPayment(stateArg(a, 0), textArg(a, 1), textArg(a, 2))); }},
    {"withSplitPlan",
     [](const Json& a) -> Json {
       return stateOrNull(withSplitPlan(stateArg(a, 0), textArg(a, 1), splitPlanFrom(arg(a, 2), "argument 3")));
     }},
    {"splitByLines",
     [](const Json& a) -> Json {
       const auto split = splitByLines(stateArg(a, 0), textArg(a, 1), textsArg(a, 2));
       if (!split) return nullptr;
       // On success the answer carries both the new state and what was moved.
       return {{"state", toJson(split->state)}, {"moved", split->moved}};
     }},
    {"isSettled", [](const Json& a) -> Json { return isSettled(stateArg(a, 0)); }},
    {"primaryCheckId", [](const Json& a) -> Json { return primaryCheckId(stateArg(a, 0)); }},
    {"openCheckId",
     [](const Json& a) -> Json {
       const auto id = openCheckId(stateArg(a, 0));
       return id ? Json(*id) : Json(nullptr);
     }},
    {"discountOf",
     [](const Json& a) -> Json {
       const auto checkId = optionalText(a, 1);
       // The view points into checkId, which lives until the call returns.
       const auto d = discountOf(stateArg(a, 0), checkId ? std::optional<std::string_view>(*checkId) : std::nullopt);
       return d ? wire::writeValue(*d) : Json(nullptr);
     }},
    {"withTable", [](const Json& a) -> Json { return stateOrNull(withTable(stateArg(a, 0), textArg(a, 1))); }},
    {"withoutTable", [](const Json& a) -> Json { return stateOrNull(withoutTable(stateArg(a, 0), textArg(a, 1))); }},
    {"withGuestCount",
     [](const Json& a) -> Json {
       // Only a whole number is a guest count; anything else is refused like 0.
       const Json& n = arg(a, 1);
       if (!n.is_number()) throw InputError("argument 2 must be a number");
       const double d = n.get<double>();
       // For example 2.5 answers null; the 1e15 bound keeps the cast within std::int64_t and the
       // value exact in a double.
       if (std::trunc(d) != d || std::fabs(d) > 1e15) return nullptr;
       return stateOrNull(withGuestCount(stateArg(a, 0), static_cast<std::int64_t>(d)));
     }},
    {"withGuest", [](const Json& a) -> Json { return stateOrNull(withGuest(stateArg(a, 0), optionalText(a, 1))); }},
    {"withOrderNote",
     [](const Json& a) -> Json { return stateOrNull(withOrderNote(stateArg(a, 0), optionalText(a, 1).value_or(""))); }},
    {"canAddServer", [](const Json& a) -> Json { return nameOrNull(canAddServer(stateArg(a, 0), textArg(a, 1))); }},
    {"withServer",
     [](const Json& a) -> Json {
       // Without a role the person joins as Server.
       const ServerRole role = optionalValue<ServerRole>(a, 2).value_or(ServerRole::Server);
       return stateOrNull(withServer(stateArg(a, 0), textArg(a, 1), role));
     }},
    {"sharerIds", [](const Json& a) -> Json { return sharerIds(stateArg(a, 0)); }},
    {"helperIds", [](const Json& a) -> Json { return helperIds(stateArg(a, 0)); }},
    {"sharesMode", [](const Json& a) -> Json { return std::string(nameOf(sharesMode(stateArg(a, 0)))); }},
    {"withShares",
     [](const Json& a) -> Json {
       // A missing share list is passed as nullopt.
       return stateOrNull(withShares(stateArg(a, 0), optionalValue<std::vector<ServerShare>>(a, 1)));
     }},
    {"moveLine",
     [](const Json& a) -> Json {
       const auto moved = moveLine(stateArg(a, 0), stateArg(a, 1), textArg(a, 2));
       if (!moved) return nullptr;
       return {{"from", toJson(moved->from)}, {"to", toJson(moved->to)}};
     }},
    {"moveLines",
     [](const Json& a) -> Json {
       const auto moved = moveLines(stateArg(a, 0), stateArg(a, 1), textsArg(a, 2));
       if (!moved) return nullptr;
       // sourceCancelled tells the page whether the source order was cancelled by the move.
       return {{"from", toJson(moved->from)}, {"to", toJson(moved->to)}, {"sourceCancelled", moved->sourceCancelled}};
     }},
    {"sourceEmptied", [](const Json& a) -> Json { return sourceEmptied(stateArg(a, 0)); }},
    {"canMergeOrders",
     [](const Json& a) -> Json { return nameOrNull(canMergeOrders(stateArg(a, 0), stateArg(a, 1))); }},
    {"mergeOrders", [](const Json& a) -> Json { return stateOrNull(mergeOrders(stateArg(a, 0), stateArg(a, 1))); }},

    {"pendingBanquet", [](const Json& a) -> Json { return list(pendingBanquet(stateArg(a, 0))); }},
    {"stoppedInOrders",
     [](const Json& a) -> Json {
       const std::vector<std::string> ids = textsArg(a, 1);
       // The ids become a set, so a repeated id is checked once.
       return list(stoppedInOrders(orderMapFrom(arg(a, 0), "argument 1"), {ids.begin(), ids.end()}));
     }},
    {"billableLines",
     [](const Json& a) -> Json {
       const auto checkId = optionalText(a, 1);
       return list(billableLines(stateArg(a, 0), checkId ? std::optional<std::string_view>(*checkId) : std::nullopt));
     }},
    {"configOf", [](const Json& a) -> Json { return toJson(configOf(stateArg(a, 0))); }},
    {"toCalcInput",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const auto checkId = optionalText(a, 2);
       // The config is argument 2 and the check id argument 3; without a config the order's own is
       // used.
       return toJson(toCalcInput(state, configArg(a, 1).value_or(configOf(state)),
                                 checkId ? std::optional<std::string_view>(*checkId) : std::nullopt));
     }},
    {"totals",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const auto config = configArg(a, 1);
       // A given config bypasses the memo; without one the memoised totals are copied into the
       // answer.
       return toJson(config ? totals(state, *config) : totals(state));
     }},
    {"lineTotals",
     [](const Json& a) -> Json {
       const OrderState state = stateArg(a, 0);
       const auto checkId = optionalText(a, 1);
       // With a check id the per-check, uncached overload runs.
       return toJson(checkId ? lineTotals(state, *checkId) : lineTotals(state));
     }},
    {"paymentTotals",
     [](const Json& a) -> Json {
       const auto checkId = optionalText(a, 2);
       // The tender is argument 2, the check id argument 3 and an optional config argument 4.
       return toJson(paymentTotals(stateArg(a, 0), valueArg<TenderType>(a, 1),
                                   checkId ? std::optional<std::string_view>(*checkId) : std::nullopt,
                                   configArg(a, 3)));
     }},
    {"lineBase", [](const Json& a) -> Json { return lineBase(orderLineFrom(arg(a, 0), "argument 1")); }},
    {"previewPrice",
     [](const Json& a) -> Json {
       // Modifiers are optional and default to none.
       const auto modifiers = given(a, 2) ? valueArg<std::vector<OrderModifier>>(a, 2) : std::vector<OrderModifier>{};
       return previewPrice(valueArg<std::int64_t>(a, 0), valueArg<std::int64_t>(a, 1), modifiers);
     }},
    {"groupLines", [](const Json& a) -> Json { return list(groupLines(stateArg(a, 0), lineNetsArg(a, 1))); }},
    {"replayOrders", replay, replayFromText},
};

}  // namespace

// The table is static, so the span stays valid for the program's life.
std::span<const Entry> ordersFunctions() { return ORDERS; }

}  // namespace kavrol::api
