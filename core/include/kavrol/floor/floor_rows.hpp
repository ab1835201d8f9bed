// The hall as the local store keeps it: service areas and their tables. The
// floor rules read a few fields; each row also keeps everything it was given
// (`stored`), so it travels back to the page unchanged. The host's store
// keeps tables in this same row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kavrol/boundary/json.hpp"
#include "kavrol/floor/area_hours.hpp"

namespace kavrol {

struct AreaRow {
  std::string id;
  std::int64_t sortOrder = 0;
  std::optional<AreaSchedule> schedule;
  Json stored = Json::object();
};

struct TableRow {
  std::string id;
  std::string label;  // "T12", "41", "VIP3"
  std::string areaId;
  std::optional<std::int64_t> seats;
  // A table is joinable unless it says otherwise (the hub's snapshot leaves
  // the flag out for ordinary tables); false e.g. for a VIP room.
  bool joinable = true;
  std::optional<std::string> joinGroup;   // tables of one group can physically be put together
  std::optional<std::string> dirtySince;  // set while the table waits for cleaning
  // Its place on the hall map, in map units.
  std::optional<std::int64_t> posX;
  std::optional<std::int64_t> posY;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  Json stored = Json::object();
};

}  // namespace kavrol
