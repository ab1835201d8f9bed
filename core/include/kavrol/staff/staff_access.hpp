// Permission levels as the terminal resolves them for one employee, from the
// three tables the snapshot delivers: the employee's own overrides (staff
// list), the hub-computed role levels (when the hub sends them) and the
// tenant's overrides of the system roles. Every decision on the terminal goes
// through levelOf; "allowed" means exactly "allow".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kavrol/staff/permissions.hpp"

namespace kavrol {

// One row of the hub's role-levels table. Only non-deny levels are listed.
struct RoleLevelsRow {
  std::string roleId;
  std::string key;  // a system role name, or "c:" and a UUID for a custom role
  bool isOwner = false;
  LevelRows levels{};
};

struct AccessTables {
  OverrideTable overrides;
  std::optional<std::vector<RoleLevelsRow>> roleLevels;  // none: an older hub sent no table
};

// What the staff list says about an employee's access.
struct StaffAccess {
  std::string role;    // role key
  std::string roleId;  // empty when the staff list has none
  LevelRows overrides{};
};

// First rule that applies: (1) the employee's own override, unless the role is
// the owner's (by name or as the hub marks it); (2) with role levels: the row
// found by role key, else by role id; no row → "deny", an owner row → "allow",
// otherwise the row's level; (3) levelFor with the tenant's overrides.
Level levelOf(const AccessTables& tables, const StaffAccess& employee, std::string_view permission);

}  // namespace kavrol
