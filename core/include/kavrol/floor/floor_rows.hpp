// The hall as the local store keeps it: service areas and their tables. The
// floor rules read a few fields; each row also keeps everything it was given
// (`stored`), so it travels back to the page unchanged.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "kavrol/floor/area_hours.hpp"

namespace kavrol {

struct AreaRow {
  std::string id;
  std::int64_t sortOrder = 0;
  std::optional<AreaSchedule> schedule;
  nlohmann::json stored = nlohmann::json::object();
};

struct TableRow {
  std::string id;
  std::string label;  // "T12", "41", "VIP3"
  std::string areaId;
  bool joinable = true;                   // false for a table that may not be joined, e.g. a VIP room
  std::optional<std::string> joinGroup;   // tables of one group can physically be put together
  std::optional<std::string> dirtySince;  // set while the table waits for cleaning
  nlohmann::json stored = nlohmann::json::object();
};

}  // namespace kavrol
