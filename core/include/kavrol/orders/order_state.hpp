// The order state: every open order of the location, one OrderState each, in a
// map from order id to state. It is the single truth the floor, order and
// payment screens show. The terminal, not the waiter, owns the orders: they
// stay when a waiter signs out.
//
// A state is never modified in place. Every state function (order_actions.hpp)
// answers a new state, or none when it refused: no change, and no event is
// sent. The state holds no money arithmetic of its own; every amount comes
// from calcCheck through the views (order_views.hpp).
//
// At the JSON boundary the state keeps these camelCase names (`orderId`,
// `checks`, `tableIds`, ...), the same shape the page stores; maps are JSON
// objects keyed by the id (or by the course number as text). Fields marked
// "opt." are left out when absent or empty.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/events/order_events.hpp"
#include "kavrol/money/check_calc.hpp"
#include "kavrol/money/check_config.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/order_line.hpp"

namespace kavrol {

// At most this many employees serve one order.
inline constexpr std::size_t MAX_SERVERS = 4;

// The servers of an order share this part of its sales (7 %).
inline constexpr std::int64_t SERVERS_RATE_BP = 700;

// "open"; "locked": payment has started, no lines may be added; "paid".
enum class CheckStatus { Open, Locked, Paid };

template <>
struct EnumNames<CheckStatus> {
  static constexpr std::array<std::string_view, 3> names = {"open", "locked", "paid"};
};

// One booked payment of a check.
struct PaymentPart {
  std::string id;  // the payment id
  TenderType tender = TenderType::Cash;
  Tiyin amount = 0;    // booked to the check: cash rounded, without change
  Tiyin rounding = 0;  // the rounding inside `amount`
  Tiyin received = 0;  // cash handed by the guest; for other tenders equal to `amount`
  Tiyin change = 0;
  std::optional<std::int64_t> splitPart;  // the split-plan part it pays
};

// "guest" plans come only from the hub; this terminal makes "equal" and "amount".
enum class SplitPlanMethod { Equal, Amount, Guest };

template <>
struct EnumNames<SplitPlanMethod> {
  static constexpr std::array<std::string_view, 3> names = {"equal", "amount", "guest"};
};

struct SplitPlanPart {
  std::int64_t seq = 1;  // from 1
  Tiyin amount = 0;
};

struct SplitPlanState {
  SplitPlanMethod method = SplitPlanMethod::Equal;
  Tiyin total = 0;  // the check total the plan was made for
  std::vector<SplitPlanPart> parts;
};

struct CheckState {
  std::string checkId;
  CheckStatus status = CheckStatus::Open;
  std::vector<PaymentPart> payments;  // opt.: empty = none yet
  std::optional<SplitPlanState> splitPlan;
  bool prebill = false;  // opt.: the hub reports a guest bill printed (snapshot only)
};

enum class CourseStatus { Scheduled, Fired, Cancelled };

template <>
struct EnumNames<CourseStatus> {
  static constexpr std::array<std::string_view, 3> names = {"scheduled", "fired", "cancelled"};
};

// The timer record of one course (rules with the courses).
struct CourseState {
  CourseStatus status = CourseStatus::Scheduled;
  std::int64_t gapMin = 0;
  std::optional<std::int64_t> fireAt;   // ms; written as null when none
  std::optional<std::int64_t> firedAt;  // opt., ms
};

enum class BanquetKind { FreeText, HallFee, MinSpend };

template <>
struct EnumNames<BanquetKind> {
  static constexpr std::array<std::string_view, 3> names = {"free_text", "hall_fee", "min_spend"};
};

// A banquet amount not yet on the check (from the hub's snapshot).
struct BanquetPendingItem {
  std::string ref;
  BanquetKind kind = BanquetKind::FreeText;
  std::string name;
  double qty = 1;
  std::optional<Tiyin> unitPrice;  // written as null: the cashier must enter it
  std::int64_t taxRateBp = 0;
};

// Present only on a takeaway order (no table); the label is the customer name.
struct OrderTakeaway {
  std::string label;
};

// Totals cached with the state they were computed for, with the settings used.
// A state is never changed in place, so a cached result never goes stale; a
// copy or a move starts empty, so a state made by copying another and editing
// the copy can never carry its source's totals.
struct CachedCalc {
  CheckConfig config;
  CalcResult result;
};

class StateMemo {
 public:
  StateMemo() = default;
  StateMemo(const StateMemo&) noexcept {}
  StateMemo& operator=(const StateMemo&) noexcept {
    totals.reset();
    lineTotals.reset();
    return *this;
  }
  ~StateMemo() = default;

  std::optional<CachedCalc> totals;
  std::optional<CachedCalc> lineTotals;
};

struct OrderState {
  std::string orderId;
  std::vector<CheckState> checks;     // the first is the primary check; split checks are appended
  std::vector<std::string> tableIds;  // the first is the primary table; empty for takeaway
  std::int64_t guestCount = 1;
  std::optional<OrderTakeaway> takeaway;
  std::int64_t openedAt = 0;                         // ms
  std::vector<std::string> servers;                  // employee ids; the first opened the order
  std::map<std::string, ServerRole> serverRoles;     // opt.: only helpers; none = "server"
  std::map<std::string, std::int64_t> serverShares;  // opt.: bp per sharer, total 10 000; empty = equal
  std::vector<OrderLine> lines;                      // in the order the events arrived
  std::map<std::int64_t, CourseState> courses;       // opt.: only courses timed or fired
  std::map<std::int64_t, std::int64_t> courseGaps;   // opt.: local gaps in minutes, before sending
  std::map<std::string, CheckDiscount> discounts;    // opt.: one per check id
  std::optional<std::string> note;
  std::optional<std::string> guestId;              // attached guest (id only)
  std::vector<BanquetPendingItem> banquetPending;  // opt.
  std::optional<std::string> orderNumber;          // e.g. "T02-000147"; the hub may add a suffix
  std::optional<CheckConfig> calc;                 // fixed at opening; none: the tenant's current

  mutable StateMemo memo;  // never part of the state's value
};

// Open orders by order id.
using OrderMap = std::map<std::string, OrderState>;

// A display row of grouped lines (groupLines).
struct CheckRow {
  std::string key;  // id of the first line
  std::vector<std::string> lineIds;
  std::string menuItemId;
  std::string name;
  double qty = 0;    // sum
  Tiyin amount = 0;  // sum
  LineStatus status = LineStatus::New;
  std::optional<std::string> modifiers;  // the modifier names joined by ", "
  std::optional<std::string> note;
  bool takeaway = false;
  bool comped = false;
  std::optional<CheckDiscount> discount;
  std::int64_t courseNo = 1;  // 1 when absent or invalid
  double lastQty = 0;         // quantity of the group's last line
  OrderLine source;           // the first line
};

}  // namespace kavrol
