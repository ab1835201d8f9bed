// Events the hub accepted but changed (notices of a push answer): what each
// one means for the confirmed base of open orders and what the screen is told.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kavrol/boundary/json.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/order_state.hpp"
#include "kavrol/sync/push_rules.hpp"

namespace kavrol {

// A late item put on a new check because the first was already closed.
struct ReopenedItem {
  std::optional<std::string> orderNumber;
  std::optional<std::string> name;
};

struct RefundPart {
  std::string tenderType;
  Tiyin amount = 0;
};

// A refund the cashier must pay back per tender.
struct RefundSplit {
  std::string refundId;
  std::vector<RefundPart> parts;
};

struct RoutedLine {
  std::string lineId;
  std::string to;
};

struct OrderNumberChange {
  std::string orderId;
  std::string orderNumber;
};

// What the screen is told, by kind; empty lists and a zero count mean no message.
struct NoticeEffects {
  std::vector<ReopenedItem> reopened;
  std::int64_t pendingFired = 0;
  std::vector<RefundSplit> refundSplits;
  std::vector<RoutedLine> stationRouted;
  std::vector<OrderNumberChange> orderNumbers;
  OrderMap base;             // the confirmed base with the changes
  bool baseChanged = false;  // write it before the events leave the queue
};

// `events` are the batch's wire envelopes (for the names of late items).
NoticeEffects noticeEffects(std::span<const SyncNotice> notices, std::span<const Json> events, const OrderMap& base);

}  // namespace kavrol
