// Look-ups in the shared rules, for support staff and the hub team.
#include <iostream>
#include <string>

#include "commands.hpp"
#include "kavrol/staff/permissions.hpp"

namespace kavrol::cli {

namespace {

std::string roleList() {
  std::string list;
  // Walks every role index from 0 to ROLE_COUNT - 1 and joins their names with commas.
  for (std::size_t r = 0; r < ROLE_COUNT; ++r) list += (r ? ", " : "") + std::string(roleName(static_cast<Role>(r)));
  return list;
}

// Why overridesFromRows leaves a row out, or empty when it keeps it.
std::string skipReason(const OverrideRow& row) {
  // The checks run in order, so a row with several faults is named by its first one only.
  if (!isRoleName(row.role)) return "unknown role \"" + row.role + "\"";
  if (!isPermissionName(row.permission)) return "unknown permission \"" + row.permission + "\"";
  if (!isLevelName(row.level)) return "unknown level \"" + row.level + "\"";
  return std::string(overrideProblemName(overrideProblem(row.role, row.permission, row.level)));
}

// Reads tenant override rows [{role, permission, level}] from standard input.
// Rows the rule skips are named on standard error; malformed rows stop the command.
bool readOverrideRows(std::vector<OverrideRow>& rows, std::string& error) {
  // Bad JSON throws from readStdinJson and reaches main; only the shape of the rows is reported
  // through error.
  const Json input = readStdinJson();
  if (!input.is_array()) {
    error = "standard input must be a JSON list of rows {\"role\", \"permission\", \"level\"}";
    return false;
  }
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto& r = input[i];
    const auto text = [&](const char* key) { return r.contains(key) && r[key].is_string(); };
    if (!r.is_object() || !text("role") || !text("permission") || !text("level")) {
      // Rows are counted from 1 in the messages.
      error = "row " + std::to_string(i + 1) + " must be an object with texts \"role\", \"permission\" and \"level\"";
      return false;
    }
    OverrideRow row{r["role"], r["permission"], r["level"]};
    if (const std::string reason = skipReason(row); !reason.empty()) {
      std::cerr << "kavrol-cli level: row " << i + 1 << " skipped: " << reason << '\n';
    }
    // Skipped rows still go into rows; dropping them is left to overridesFromRows, and the message
    // only says which rows it will leave out.
    rows.push_back(std::move(row));
  }
  return true;
}

int level(const std::vector<std::string>& args) {
  // Two arguments ask for the default level; a third argument, which must be exactly "-", adds
  // override rows from standard input.
  if (args.size() < 2 || args.size() > 3 || (args.size() == 3 && args[2] != "-")) {
    return fail("level", "usage: kavrol-cli level ROLE PERMISSION [-]");
  }
  const std::string& role = args[0];
  const std::string& permission = args[1];
  // Role and permission are checked before standard input is read, so a bad name fails without
  // waiting for input.
  if (!isRoleName(role)) return fail("level", "unknown role \"" + role + "\" (roles: " + roleList() + ")");
  if (!isPermissionName(permission)) return fail("level", "unknown permission \"" + permission + "\"");
  Level answer = defaultLevel(role, permission);
  if (args.size() == 3) {
    std::vector<OverrideRow> rows;
    std::string error;
    if (!readOverrideRows(rows, error)) return fail("level", error);
    answer = levelFor(role, permission, overridesFromRows(rows));
  }
  std::cout << levelName(answer) << '\n';
  return 0;
}

const Command RULES[] = {
    {"level",
     "level ROLE PERMISSION [-]  default level of a role; with -, the effective level under tenant "
     "override rows (JSON) read from standard input",
     level},
};

}  // namespace

std::span<const Command> rulesCommands() { return RULES; }

}  // namespace kavrol::cli
