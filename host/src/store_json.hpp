// The store rows to and from the JSON shapes of the store commands. Readers
// throw BadArguments naming the malformed field.
#pragma once

#include <string>
#include <vector>

#include "json_args.hpp"
#include "store_rows.hpp"

namespace kavrol::host {

MenuSnapshot menuFromJson(const Json& value, const std::string& where);
Json menuToJson(const MenuSnapshot& menu);

std::vector<AreaRow> areasFromJson(const Json& value, const std::string& where);
std::vector<TableRow> tablesFromJson(const Json& value, const std::string& where);
Json floorToJson(const Floor& floor);

std::vector<PosEvent> eventsFromJson(const Json& value, const std::string& where);
Json queuedEventsToJson(const std::vector<QueuedEvent>& events);

}  // namespace kavrol::host
