// One line of an order as the order state holds it: one per tap ("2 × Adana"
// is two lines), with the name, price and tax rate fixed when it was added, so
// a later menu change never changes a check.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/money/check_calc.hpp"
#include "kavrol/money/money.hpp"

namespace kavrol {

// "new": not yet sent to the kitchen (free-form lines skip it); "sent"; "voided":
// never deleted, kept for the record.
enum class LineStatus { New, Sent, Voided };

template <>
struct EnumNames<LineStatus> {
  static constexpr std::array<std::string_view, 3> names = {"new", "sent", "voided"};
};

// "pre_send": removed before it reached the kitchen; "post_send": voided after
// it was sent (needs a reason and, for most roles, a manager's approval).
enum class VoidStage { PreSend, PostSend };

template <>
struct EnumNames<VoidStage> {
  static constexpr std::array<std::string_view, 2> names = {"pre_send", "post_send"};
};

// The kitchen stage of a line; it comes only from the hub's snapshot.
enum class FireStatus { Pending, Held, Fired, Ready, Served };

template <>
struct EnumNames<FireStatus> {
  static constexpr std::array<std::string_view, 5> names = {"pending", "held", "fired", "ready", "served"};
};

struct OrderModifier {
  std::string modifierId;
  std::string groupId;
  std::string name;  // in the tenant's main language
  Tiyin price = 0;   // per one unit
  bool operator==(const OrderModifier&) const = default;
};

// The discount of a line or a check, as the order keeps it.
using CheckDiscount = Discount;

struct OrderLine {
  std::string lineId;
  std::string menuItemId;  // "custom:" + line id for free-form lines
  std::string name;        // snapshot at adding time
  Tiyin unitPrice = 0;     // snapshot at adding time
  std::int64_t taxRateBp = 0;
  double qty = 1;
  LineStatus status = LineStatus::New;
  std::optional<VoidStage> voidStage;
  std::vector<OrderModifier> modifiers;  // empty: none
  std::string checkId;
  std::optional<std::string> prepStationId;
  std::optional<std::int64_t> courseNo;
  std::optional<FireStatus> fireStatus;
  std::optional<std::string> note;  // kitchen note, set only while the line is new
  std::optional<CheckDiscount> discount;
  bool takeaway = false;                 // taken away from a table: no service charge on it
  bool comped = false;                   // gift dish: 100 % line discount, not voided
  bool custom = false;                   // free-form line without a menu item; never goes to the kitchen
  std::optional<std::string> customRef;  // banquet source: "bq:line:" + id, "bq:hall_fee", "bq:min_spend"
};

}  // namespace kavrol
