// The hub's full snapshot (and the sections of its reference delta) turned
// into the shapes the terminal caches: the store's menu and hall rows, staff,
// printers, stations, terminal info, reservations and the open orders. Pure:
// the device's location and the current time are passed in.
//
// Both ends of this conversion are JSON documents (the hub's snake_case rows
// in, the store's camelCase rows out, whose extra members travel untouched),
// so the rows stay JSON here; the open orders become typed order states. A
// bad row never fails the conversion: a row with money that is not a safe
// integer, a quantity that is not whole, a modifier without id or a landmark
// without size is dropped on its own.
//
// Every function that takes `sections` accepts the snapshot itself (its
// sections are top-level members) or the `sections` object of a delta.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kavrol/boundary/json.hpp"
#include "kavrol/money/check_config.hpp"
#include "kavrol/money/money.hpp"
#include "kavrol/orders/order_state.hpp"

namespace kavrol::snapshot {

using Json = kavrol::Json;

// The reference sections kept raw under the reference meta value.
inline constexpr std::array<std::string_view, 24> REFERENCE_SECTIONS = {
    "menu_categories",
    "menu_items",
    "menu_item_availability",
    "tax_groups",
    "modifier_groups",
    "modifiers",
    "menu_item_modifier_groups",
    "employees",
    "printers",
    "prep_stations",
    "house_accounts",
    "discounts",
    "channels",
    "price_lists",
    "price_list_items",
    "station_routes",
    "void_reasons",
    "tenant",
    "role_overrides",
    "role_levels",
    "hall_landmarks",
    "print_templates",
    "service_areas",
    "tables",
};

// The current storage revision of the hall.
inline constexpr std::string_view FLOOR_REV = "2";

// A wire name: a plain text is Uzbek; an object keeps its non-empty texts.
Json names(const Json& v);

// {categories, items, modifierGroups}: the stop list and prices of this
// location (dine-in) at `now`, categories by sort order, groups in the hub's
// order with their modifiers by sort order.
Json menuFromSnapshot(const Json& sections, std::string_view locationId, std::int64_t now);

// The price of a dish on a price list, following base lists upwards and
// applying a markup; the menu price when the chain is unknown or loops.
Tiyin listPrice(const Json& sections, std::string_view listId, std::string_view itemId, Tiyin menuPrice);
// channel code → dish id → price, for dishes whose list price differs from
// their menu price; an empty object when none differs.
Json channelPricesOf(const Json& sections, const Json& items);
// {channelPrices?, routing?, categoryLayout?}: each member only when not empty.
Json menuExtrasOf(const Json& sections, const Json& items);

// {areas, tables}.
Json floorFromSnapshot(const Json& sections);
Json staffFromSnapshot(const Json& sections);
Json printersFromSnapshot(const Json& sections);
Json stationsFromSnapshot(const Json& sections);
Json landmarksFromSnapshot(const Json& sections);
Json houseAccountsFromSnapshot(const Json& sections);
// 0 followed by the valid check percentages in ascending order; an empty list
// when there are none (the screens then use their own list).
Json discountOptionsFromSnapshot(const Json& sections, std::int64_t now);
// Today's reservations from the snapshot's `today_reservations`.
Json reservationsFromSnapshot(const Json& todayReservations);
// Terminal info for this device; `enrolledCode` is kept when the snapshot has
// no row for the device.
Json terminalFromSnapshot(const Json& snapshot, std::string_view deviceId,
                          const std::optional<std::string>& enrolledCode);

// The tenant's check settings (`tenant.settings`), the built-in default when
// the sections have no tenant.
CheckConfig calcOfSections(const Json& sections);

// How print jobs reach paper, as the owner set it: the tenant's setting, else
// the location's ("direct", "relay", "pos"); none when neither says.
std::optional<std::string> printDeliveryOfSections(const Json& sections);

// The takeaway service rate of the tenant settings, 0 when absent or not a rate.
std::int64_t takeawayBpOfSections(const Json& sections);

// The open orders of `open_orders`, by order id.
OrderMap ordersFromSnapshot(const Json& openOrders);

// {menu, printers, stations, areas, tables, staff, orders, calc, syncSeq}.
Json fromSnapshot(const Json& snapshot, std::string_view locationId, std::int64_t now);

}  // namespace kavrol::snapshot
