// The state of every table, derived like the hub's view: nothing about a
// table's state is stored; it follows from the open orders the terminal holds
// and from the table rows. Also the rules for joining tables and moving an
// order. The floor computation for 60 tables runs on the tap path: amounts
// come from the per-state cached totals, so unchanged orders cost nothing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kavrol/boundary/enum_names.hpp"
#include "kavrol/floor/floor_rows.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol {

// The tile states shared with the hub (whose precedence is occupied >
// reserved > dirty > free) plus the terminal's own "paying" (a check is locked,
// payment in progress). "reserved" is never produced here.
enum class TableState { Free, Occupied, Paying, Reserved, Dirty };

template <>
struct EnumNames<TableState> {
  static constexpr std::array<std::string_view, 5> names = {"free", "occupied", "paying", "reserved", "dirty"};
};

// The stage of an occupied table; each later phase overrides the earlier ones.
enum class TablePhase { Course1, Course2, Billed, Paid };

template <>
struct EnumNames<TablePhase> {
  static constexpr std::array<std::string_view, 4> names = {"course1", "course2", "billed", "paid"};
};

struct TableView {
  const TableRow* table = nullptr;  // the row given to floorView
  TableState state = TableState::Free;
  std::optional<std::string> orderId;
  std::vector<std::string> group;  // labels of the order's tables, primary first; a free table: its own label
  bool secondary = false;          // on an order whose primary table is another one
  std::optional<Tiyin> amount;     // the order's grand total over all checks
  // The rule's refusal when the order's totals cannot be computed (an amount
  // beyond the safe range, from a damaged or hostile event): the tile shows the
  // order as damaged, without an amount, and every other table stays usable.
  std::optional<std::string> damaged;
  std::optional<std::int64_t> openedMinutes;
  std::optional<std::int64_t> guests;
  std::optional<std::string> serverId;  // the order's first server (the opener)
  std::optional<TablePhase> phase;
};

// Why a table cannot be joined to an order, checked in this order.
enum class JoinRefusal { Same, NotJoinable, Group, Busy };

template <>
struct EnumNames<JoinRefusal> {
  static constexpr std::array<std::string_view, 4> names = {"same", "not-joinable", "group", "busy"};
};

// Every table's view. The open orders are taken oldest first and each table
// goes to the first order that lists it: when two terminals opened orders on
// the same table, the older one owns the tile (the other still exists). A
// table without an order is "dirty" while it has `dirtySince`, else "free"; a
// table with one is "paying" while a check is locked, else "occupied" (also
// on a dirty table). The phase: "paid" when every check is paid; else "billed"
// when a guest bill was printed for a check; else by the highest course among
// live lines the kitchen has served: 2 and above "course2", 1 "course1".
// An order whose totals the check rules refuse marks its tables `damaged`
// instead of failing the whole hall.
std::map<std::string, TableView> floorView(std::span<const TableRow> tables, const OrderMap& orders, std::int64_t now);

using TablesById = std::unordered_map<std::string, const TableRow*>;

TablesById tablesById(std::span<const TableRow> tables);

// "same": the table is already on the order; "not-joinable": the order's
// primary table or the target may not be joined (a VIP room); "group": the
// primary table has no join group or the groups differ (tables that cannot be
// put together physically; the hub does not check this, the terminal is the
// only guard); "busy": the target has another order (that would be merging
// orders).
std::optional<JoinRefusal> canJoin(const OrderState& order, const TableView& target, const TablesById& tables);

// Moving the order to another table: "same" or "busy".
std::optional<JoinRefusal> canMoveTo(const OrderState& order, const TableView& target);

}  // namespace kavrol
