// The menu of a snapshot: stop list and location prices, dishes, categories,
// modifier groups, and the extras the store does not keep (channel prices,
// station routing, category layout).
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "kavrol/staff/snapshot_convert.hpp"
#include "staff/snapshot_wire.hpp"

namespace kavrol::snapshot {

namespace {

// Markup products exceed 64 bits before the division.
using Wide = __int128;

// A stable sort of rows by their `sort_order` (missing counts as 0), so ties
// keep the hub's order.
std::vector<const Json*> bySortOrder(std::vector<const Json*> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const Json* a, const Json* b) {
    return safeInteger(*a, "sort_order").value_or(0) < safeInteger(*b, "sort_order").value_or(0);
  });
  return rows;
}

// Non-object rows are dropped here, so every later lookup can treat each row as an object.
std::vector<const Json*> objectRows(const Json& sections, std::string_view key) {
  std::vector<const Json*> out;
  for (const Json& row : rowsOf(sections, key)) {
    if (row.is_object()) out.push_back(&row);
  }
  return out;
}

// What the availability rows say about one dish at this location.
struct Availability {
  bool forLocation = false;  // from a row of this location, not an all-locations row
  // True when the row marks the dish unavailable or its stop time is still ahead.
  bool stopped = false;
  std::optional<std::string> reason;
  // Applies even when the dish is not stopped.
  std::optional<Tiyin> priceOverride;
};

std::unordered_map<std::string, Availability> availabilityOf(const Json& sections, std::string_view locationId,
                                                             std::int64_t now) {
  std::unordered_map<std::string, Availability> out;
  for (const Json* row : objectRows(sections, "menu_item_availability")) {
    if (present(*row, "channel")) continue;  // dine-in only
    const auto itemId = text(*row, "menu_item_id");
    if (!itemId) continue;
    const auto location = text(*row, "location_id");
    // A location_id that is present but not this location, or not a text, skips the row.
    if (present(*row, "location_id") && location != std::string(locationId)) continue;
    const bool forLocation = location.has_value();
    const auto found = out.find(*itemId);
    // A location row always beats an all-locations row; otherwise the later row replaces the
    // earlier one.
    if (found != out.end() && found->second.forLocation && !forLocation) continue;
    Availability a;
    a.forLocation = forLocation;
    const auto until = timeMs(*row, "stopped_until");
    a.stopped = flag(*row, "is_available") == false || (until && *until > now);
    if (a.stopped) {
      // The stop note is preferred; the group that stopped it is the fallback reason.
      a.reason = trimmedText(*row, "stopped_note");
      if (!a.reason) a.reason = trimmedText(*row, "stopped_by_group");
    }
    a.priceOverride = safeInteger(*row, "price_override");
    out[*itemId] = a;
  }
  return out;
}

Json categoriesOf(const Json& sections) {
  Json out = Json::array();
  for (const Json* row : bySortOrder(objectRows(sections, "menu_categories"))) {
    const auto id = text(*row, "id");
    if (!id) continue;
    Json c = {{"id", *id},
              {"name", names(row->value("name", Json()))},
              {"sortOrder", safeInteger(*row, "sort_order").value_or(0)}};
    if (const auto parent = text(*row, "parent_id")) c["parentId"] = *parent;
    out.push_back(std::move(c));
  }
  return out;
}

// Dish id → its modifier group ids in the link's order.
std::unordered_map<std::string, Json> itemGroupsOf(const Json& sections) {
  std::unordered_map<std::string, Json> out;
  for (const Json* row : bySortOrder(objectRows(sections, "menu_item_modifier_groups"))) {
    const auto item = text(*row, "menu_item_id");
    const auto group = text(*row, "group_id");
    if (!item || !group) continue;
    auto [at, fresh] = out.try_emplace(*item, Json::array());
    at->second.push_back(*group);
  }
  return out;
}

Json itemsOf(const Json& sections, std::string_view locationId, std::int64_t now) {
  const auto availability = availabilityOf(sections, locationId, now);
  const auto groups = itemGroupsOf(sections);
  std::unordered_map<std::string, std::int64_t> taxRates;
  for (const Json* row : objectRows(sections, "tax_groups")) {
    const auto id = text(*row, "id");
    const auto rate = safeInteger(*row, "rate_bp");
    // When several rows share a tax group id, the later one wins.
    if (id && rate) taxRates[*id] = *rate;
  }
  Json out = Json::array();
  for (const Json* row : objectRows(sections, "menu_items")) {
    const auto id = text(*row, "id");
    const auto categoryId = text(*row, "category_id");
    if (!id || !categoryId) continue;
    const auto avail = availability.find(*id);
    const Availability* a = avail == availability.end() ? nullptr : &avail->second;
    // The location's override price replaces base_price, and a dish with neither is left off the
    // menu.
    const auto price = a && a->priceOverride ? a->priceOverride : safeInteger(*row, "base_price");
    if (!price) continue;
    Json item = {
        {"id", *id}, {"categoryId", *categoryId}, {"name", names(row->value("name", Json()))}, {"price", *price}};
    if (const auto group = text(*row, "tax_group_id")) {
      // A tax rate is set only when the dish's tax group is known.
      if (const auto rate = taxRates.find(*group); rate != taxRates.end()) item["taxRateBp"] = rate->second;
    }
    if (const auto station = text(*row, "prep_station_id")) item["stationId"] = *station;
    if (const auto course = safeInteger(*row, "course_no")) item["courseNo"] = *course;
    if (a && a->stopped) {
      item["stopped"] = true;
      if (a->reason) item["stopReason"] = *a->reason;
    }
    // Dishes without linked modifier groups get no modifierGroupIds key.
    if (const auto g = groups.find(*id); g != groups.end()) item["modifierGroupIds"] = g->second;
    out.push_back(std::move(item));
  }
  return out;
}

Json modifierGroupsOf(const Json& sections) {
  std::map<std::string, std::vector<const Json*>> modifiersByGroup;
  for (const Json* row : objectRows(sections, "modifiers")) {
    if (const auto group = text(*row, "group_id")) modifiersByGroup[*group].push_back(row);
  }
  Json out = Json::array();
  for (const Json* row : objectRows(sections, "modifier_groups")) {
    const auto id = text(*row, "id");
    if (!id) continue;
    Json modifiers = Json::array();
    // A group with no modifiers gets an empty list; modifiers are sorted within their group.
    for (const Json* m : bySortOrder(modifiersByGroup[*id])) {
      const auto modifierId = text(*m, "id");
      const auto price = safeInteger(*m, "price_delta");
      // A modifier needs both an id and an integer price delta.
      if (!modifierId || !price) continue;
      modifiers.push_back({{"id", *modifierId}, {"name", names(m->value("name", Json()))}, {"price", *price}});
    }
    const auto minSelect = safeInteger(*row, "min_select").value_or(0);
    Json group = {{"id", *id},
                  {"name", names(row->value("name", Json()))},
                  {"required", flag(*row, "is_required").value_or(false) || minSelect > 0},
                  {"minSelect", minSelect},
                  {"maxSelect", row->value("max_select", Json())},
                  {"sortOrder", safeInteger(*row, "sort_order").value_or(0)},
                  {"modifiers", std::move(modifiers)}};
    out.push_back(std::move(group));
  }
  return out;
}

// Floor division by a positive divisor.
Wide floorDiv(Wide n, Wide d) { return n / d - ((n % d != 0) && (n < 0) ? 1 : 0); }

// One list's price of a dish; none when the chain is unknown or loops (the
// caller then keeps the menu price).
std::optional<Tiyin> priceOnList(const Json& sections, const std::string& listId, std::string_view itemId,
                                 Tiyin menuPrice, std::set<std::string>& seen) {
  // The set is shared along the whole chain, so a list reached a second time ends it with none.
  if (!seen.insert(listId).second) return std::nullopt;
  const Json* list = nullptr;
  for (const Json& row : rowsOf(sections, "price_lists")) {
    if (text(row, "id") == listId) {
      list = &row;
      break;
    }
  }
  if (!list) return std::nullopt;
  std::optional<Tiyin> inner;
  // Only the first matching price row counts; if its price is not a whole number the list falls
  // back as if it had none.
  for (const Json& row : rowsOf(sections, "price_list_items")) {
    if (text(row, "price_list_id") != listId || text(row, "menu_item_id") != std::string(itemId)) continue;
    const auto price = numberOrText(present(row, "price"));
    const Json asNumber = price ? Json(*price) : Json();
    if (const auto whole = safeInteger(&asNumber)) inner = *whole;
    break;
  }
  if (!inner) {
    // Without its own price a list takes its base list's price, and a failing base fails this list
    // too; a list with no base starts from the menu price.
    if (const auto base = text(*list, "base_list_id")) {
      inner = priceOnList(sections, *base, itemId, menuPrice, seen);
      if (!inner) return std::nullopt;
    } else {
      inner = menuPrice;
    }
  }
  // Each list in a chain applies its own markup to whatever its base produced.
  const auto markup = safeInteger(*list, "markup_bp");
  if (text(*list, "rule") == "markup" && markup) {
    constexpr Wide BP = 10'000;
    // Adding 5,000 before flooring rounds half up: 12,345 with 1,000 bp gives (12,345 × 11,000 +
    // 5,000) / 10,000 = 13,580.
    Wide raised = floorDiv(Wide(*inner) * (BP + *markup) + 5'000, BP);
    if (text(*list, "rounding") == "up_1000") {
      constexpr Wide STEP = 100'000;
      // Negate, floor and negate back rounds up to the next multiple of 100,000, e.g. 1,234,500
      // becomes 1,300,000.
      raised = -floorDiv(-raised, STEP) * STEP;
    }
    inner = static_cast<Tiyin>(raised);
  }
  return inner;
}

}  // namespace

Json names(const Json& v) {
  Json out = Json::object();
  if (v.is_string()) {
    // A plain non-empty text is stored under "uz".
    if (!v.get_ref<const std::string&>().empty()) out["uz"] = v;
  } else if (v.is_object()) {
    for (const auto& [language, value] : v.items()) {
      // Only non-empty text entries of an object are kept; any other value gives an empty object.
      if (value.is_string() && !value.get_ref<const std::string&>().empty()) out[language] = value;
    }
  }
  return out;
}

Json menuFromSnapshot(const Json& sections, std::string_view locationId, std::int64_t now) {
  return {{"categories", categoriesOf(sections)},
          {"items", itemsOf(sections, locationId, now)},
          {"modifierGroups", modifierGroupsOf(sections)}};
}

Tiyin listPrice(const Json& sections, std::string_view listId, std::string_view itemId, Tiyin menuPrice) {
  std::set<std::string> seen;
  // Each call starts a fresh loop guard, and any failure along the chain falls back to the menu
  // price.
  return priceOnList(sections, std::string(listId), itemId, menuPrice, seen).value_or(menuPrice);
}

Json channelPricesOf(const Json& sections, const Json& items) {
  Json out = Json::object();
  for (const Json& channel : rowsOf(sections, "channels")) {
    const auto code = text(channel, "code");
    const auto listId = text(channel, "price_list_id");
    // Only active channels with both a code and a price list count.
    if (!code || !listId || flag(channel, "is_active") != true) continue;
    Json prices = Json::object();
    for (const Json& item : items) {
      const auto id = text(item, "id");
      const auto price = safeInteger(item, "price");
      if (!id || !price) continue;
      const Tiyin onList = listPrice(sections, *listId, *id, *price);
      // Only prices that differ from the menu price are kept, and a channel with none is left out.
      if (onList != *price) prices[*id] = onList;
    }
    if (!prices.empty()) out[*code] = std::move(prices);
  }
  return out;
}

Json menuExtrasOf(const Json& sections, const Json& items) {
  Json extras = Json::object();
  Json prices = channelPricesOf(sections, items);
  if (!prices.empty()) extras["channelPrices"] = std::move(prices);

  // Recomputed from the sections to get sorted categories with their parents.
  const Json categories = categoriesOf(sections);
  Json routes = Json::array();
  for (const Json& row : rowsOf(sections, "station_routes")) {
    const auto scope = text(row, "scope");
    const auto scopeId = text(row, "scope_id");
    const auto areaId = text(row, "area_id");
    const auto stationId = text(row, "station_id");
    // Only item and category routes with all ids present are kept.
    if (!scope || (*scope != "item" && *scope != "category") || !scopeId || !areaId || !stationId) continue;
    routes.push_back({{"scope", *scope}, {"scopeId", *scopeId}, {"areaId", *areaId}, {"stationId", *stationId}});
  }
  if (!routes.empty()) {
    Json parents = Json::object();
    // The parent map is built only when routes exist; categoriesOf guarantees each entry has a
    // text id.
    for (const Json& c : categories) parents[c["id"].get<std::string>()] = c.value("parentId", Json());
    extras["routing"] = {{"routes", std::move(routes)}, {"parents", std::move(parents)}};
  }
  if (!categories.empty()) {
    Json layout = Json::array();
    // The layout keeps the categories' sorted order, with null for top-level ones.
    for (const Json& c : categories) layout.push_back({{"id", c["id"]}, {"parentId", c.value("parentId", Json())}});
    extras["categoryLayout"] = std::move(layout);
  }
  return extras;
}

}  // namespace kavrol::snapshot
