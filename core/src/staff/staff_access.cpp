/*
 * Decides an employee's level for one permission. An explicit per-employee override wins unless
 * the employee is an owner, either by role name or by a matched role row. Without role tables the
 * levelFor rules apply. With tables, the row matched by role key and then by role id decides: Deny
 * when no row or no level exists, and Allow for every permission on an owner row.
 */
#include "kavrol/staff/staff_access.hpp"

#include <algorithm>

namespace kavrol {

namespace {

const RoleLevelsRow* rowWhere(const std::vector<RoleLevelsRow>& rows, std::string RoleLevelsRow::*field,
                              const std::string& value) {
  // An empty role or role id never matches a row.
  if (value.empty()) return nullptr;
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const RoleLevelsRow& r) { return r.*field == value; });
  return found == rows.end() ? nullptr : &*found;
}

const RoleLevelsRow* roleRow(const std::vector<RoleLevelsRow>& rows, const StaffAccess& employee) {
  const RoleLevelsRow* byKey = rowWhere(rows, &RoleLevelsRow::key, employee.role);
  return byKey ? byKey : rowWhere(rows, &RoleLevelsRow::roleId, employee.roleId);
}

}  // namespace

Level levelOf(const AccessTables& tables, const StaffAccess& employee, std::string_view permission) {
  const auto id = permissionId(permission);
  const RoleLevelsRow* row = tables.roleLevels ? roleRow(*tables.roleLevels, employee) : nullptr;
  const bool ownerRole = employee.role == roleName(Role::Owner) || (row && row->isOwner);
  if (!ownerRole && id && employee.overrides[*id]) return *employee.overrides[*id];
  if (!tables.roleLevels) return levelFor(employee.role, permission, tables.overrides);
  if (!row) return Level::Deny;
  if (row->isOwner) return Level::Allow;
  return id && row->levels[*id] ? *row->levels[*id] : Level::Deny;
}

}  // namespace kavrol
