/*
 * Turns the hub's notices about a push into effects: reopened checks with an item name, a count of
 * fired pending lines, refunds split over several tenders, station routes and order-number
 * changes. noticeEffects walks the notices in order, dispatches on code and ignores unknown codes.
 * It also applies routes and number changes to a copy of the order map. The helpers read fields
 * leniently, so a missing or wrongly typed field yields none or skips that notice instead of
 * throwing.
 */
#include "kavrol/sync/sync_notices.hpp"

#include "kavrol/boundary/json_number.hpp"

namespace kavrol {

namespace {

// Answers none for a non-object, a missing key or a non-string value.
std::optional<std::string> text(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

const Json& payloadOf(const Json& event) {
  // A static empty object keeps the returned reference valid when the event is not an object or
  // has no payload.
  static const Json none = Json::object();
  if (!event.is_object()) return none;
  const auto payload = event.find("payload");
  return payload != event.end() ? *payload : none;
}

// The item's name: from the notice's own event, else from the batch event
// that added the line the notice names.
std::optional<std::string> lateItemName(const SyncNotice& notice, std::span<const Json> events) {
  // An event whose id matches wins only if it carries a name. Otherwise the search falls back to
  // any event whose payload has the notice's line_id.
  for (const Json& e : events) {
    if (text(e, "id") == notice.id) {
      if (auto name = text(payloadOf(e), "name")) return name;
    }
  }
  const auto lineId = text(notice.details, "line_id");
  if (!lineId) return std::nullopt;
  for (const Json& e : events) {
    if (text(payloadOf(e), "line_id") == lineId) {
      if (auto name = text(payloadOf(e), "name")) return name;
    }
  }
  return std::nullopt;
}

// Allocations with a text tender and a positive whole amount.
std::vector<RefundPart> refundParts(const Json& details) {
  std::vector<RefundPart> parts;
  const auto allocations = details.find("allocations");
  if (allocations == details.end() || !allocations->is_array()) return parts;
  for (const Json& a : *allocations) {
    const auto tender = text(a, "tender_type");
    if (!tender || !a.contains("amount")) continue;
    // The amount must be an exact integer above zero; other allocations are skipped.
    const auto amount = exactInteger(a["amount"]);
    if (!amount || *amount <= 0) continue;
    parts.push_back({*tender, *amount});
  }
  return parts;
}

}  // namespace

NoticeEffects noticeEffects(std::span<const SyncNotice> notices, std::span<const Json> events, const OrderMap& base) {
  NoticeEffects out;
  // Works on a copy, so later notices see changes made by earlier ones and the caller's map is
  // untouched.
  out.base = base;
  for (const SyncNotice& notice : notices) {
    const Json& d = notice.details;
    if (notice.code == "CHECK_REOPENED") {
      out.reopened.push_back({text(d, "order_number"), lateItemName(notice, events)});
    } else if (notice.code == "PENDING_LINES_FIRED") {
      if (d.contains("line_ids") && d["line_ids"].is_array()) {
        out.pendingFired += static_cast<std::int64_t>(d["line_ids"].size());
      }
    } else if (notice.code == "REFUND_ALLOCATED") {
      const auto refundId = text(d, "refund_id");
      auto parts = refundParts(d);
      // A single allocation is not a split and is not reported.
      if (refundId && parts.size() > 1) out.refundSplits.push_back({*refundId, std::move(parts)});
    } else if (notice.code == "STATION_ROUTED") {
      const auto lineId = text(d, "line_id"), to = text(d, "to");
      if (!lineId || !to) continue;
      out.stationRouted.push_back({*lineId, *to});
      // Every line with that id in every order is rerouted, and baseChanged is set only when a
      // station actually differs.
      for (auto& entry : out.base) {
        for (auto& line : entry.second.lines) {
          if (line.lineId == *lineId && line.prepStationId != *to) {
            line.prepStationId = *to;
            out.baseChanged = true;
          }
        }
      }
    } else if (notice.code == "ORDER_NUMBER_CHANGED") {
      const auto orderId = text(d, "order_id"), number = text(d, "order_number");
      if (!orderId || !number) continue;
      out.orderNumbers.push_back({*orderId, *number});
      // A number change for an order missing from the map is still reported, just not applied.
      const auto order = out.base.find(*orderId);
      if (order != out.base.end() && order->second.orderNumber != *number) {
        order->second.orderNumber = *number;
        out.baseChanged = true;
      }
    }
  }
  return out;
}

}  // namespace kavrol
