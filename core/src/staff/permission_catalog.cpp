// Indexes the registry's tables once: names to positions, the role matrix as
// levels, view gates and flags on each permission. A table that names an
// unknown permission or lists one twice for a role stops the program at the
// first use with the entry named, so a typo can never turn into a silent "deny".
#include "kavrol/staff/permission_catalog.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "staff/permission_table.hpp"

namespace kavrol {

namespace {

namespace table = permission_table;

// ids maps names to positions in permissions, with string_view keys built from the table's row
// names rather than owned copies.
struct Registry {
  std::vector<Permission> permissions;
  std::unordered_map<std::string_view, PermissionId> ids;
  // Indexed [role][permission] and value-initialised, so any cell a role's defaults do not list
  // keeps the value-initialised Level.
  std::array<std::array<Level, PERMISSION_COUNT>, ROLE_COUNT> matrix{};
  std::array<std::array<bool, PERMISSION_COUNT>, ROLE_COUNT> openViewExceptions{};
};

// Throws logic_error, so a broken table fails loudly instead of yielding a default.
[[noreturn]] void badTable(const std::string& what) { throw std::logic_error("permission registry: " + what); }

// where names the table that holds the bad entry, for the error message.
PermissionId idIn(const Registry& r, std::string_view name, const char* where) {
  const auto found = r.ids.find(name);
  if (found == r.ids.end()) badTable(std::string(where) + " names unknown permission " + std::string(name));
  return found->second;
}

// Ids follow table order, so a PermissionId equals its position in permissions. Hidden flags, open
// views, gates and exceptions are applied only after every name is listed, so they may refer to
// any permission.
void listPermissions(Registry& r) {
  for (const table::PermissionRow& row : table::permissions()) {
    const auto id = static_cast<PermissionId>(r.permissions.size());
    if (!r.ids.emplace(row.name, id).second) badTable("permission listed twice: " + std::string(row.name));
    r.permissions.push_back({row.name, row.section, row.kind, row.isProtected, false, false, {}});
  }
  for (std::string_view name : table::hiddenPermissions()) r.permissions[idIn(r, name, "hidden list")].hidden = true;
  for (std::string_view name : table::openViewPermissions()) {
    r.permissions[idIn(r, name, "open views")].openView = true;
  }
  for (const table::ViewGate& g : table::viewGates()) {
    r.permissions[idIn(r, g.view, "view gates")].gates.push_back(idIn(r, g.gate, "view gates"));
  }
  for (const table::OpenViewException& e : table::openViewExceptions()) {
    r.openViewExceptions[static_cast<std::size_t>(e.role)][idIn(r, e.permission, "open view exceptions")] = true;
  }
}

void fillMatrix(Registry& r) {
  // Owner is filled with Allow first; a roleDefaults entry for Owner would overwrite the cells it
  // lists.
  r.matrix[static_cast<std::size_t>(Role::Owner)].fill(Level::Allow);
  for (const table::RoleDefaults& d : table::roleDefaults()) {
    auto& row = r.matrix[static_cast<std::size_t>(d.role)];
    std::array<bool, PERMISSION_COUNT> listed{};
    const std::pair<Level, const std::vector<std::string_view>*> columns[] = {
        {Level::Allow, &d.allow},
        {Level::RequirePin, &d.requirePin},
        {Level::RequireOwner, &d.requireOwner},
        {Level::Deny, &d.deny},
    };
    for (const auto& [level, names] : columns) {
      for (std::string_view name : *names) {
        const PermissionId id = idIn(r, name, "role matrix");
        // A name may appear once per role across all four columns, so listing it in both allow and
        // deny also throws.
        if (listed[id]) badTable(std::string(roleName(d.role)) + " lists " + std::string(name) + " twice");
        listed[id] = true;
        row[id] = level;
      }
    }
  }
}

// Built once, on first use, through a function-local static. If building throws, the language
// retries initialisation on the next call, so the error repeats at each use.
const Registry& registry() {
  static const Registry r = [] {
    Registry built;
    if (table::permissions().size() != PERMISSION_COUNT) badTable("wrong number of permissions");
    if (table::roles().size() != ROLE_COUNT) badTable("wrong number of roles");
    listPermissions(built);
    fillMatrix(built);
    return built;
  }();
  return r;
}

// The row of a small table whose `key` member equals `value`; the tables list
// every enumerator, so a miss is a broken table.
template <class Row, class Key>
const Row& rowOf(std::span<const Row> rows, Key Row::*key, Key value) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.*key == value; });
  if (found == rows.end()) badTable("a table misses an enumerator");
  return *found;
}

// Unlike rowOf, a miss gives nullptr, since names come from outside input.
template <class Row>
const Row* rowNamed(std::span<const Row> rows, std::string_view name) {
  const auto found = std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.name == name; });
  return found == rows.end() ? nullptr : &*found;
}

}  // namespace

// An enumerator absent from the levels table throws logic_error via rowOf.
std::string_view levelName(Level level) { return rowOf(table::levels(), &table::LevelRow::level, level).name; }

std::string_view levelLabelKey(Level level) { return rowOf(table::levels(), &table::LevelRow::level, level).labelKey; }

std::optional<Level> levelFromName(std::string_view name) {
  const auto* row = rowNamed(table::levels(), name);
  return row ? std::optional(row->level) : std::nullopt;
}

std::string_view roleName(Role role) { return rowOf(table::roles(), &table::RoleRow::role, role).name; }

std::string_view roleLabelKey(Role role) { return rowOf(table::roles(), &table::RoleRow::role, role).labelKey; }

std::optional<Role> roleFromName(std::string_view name) {
  const auto* row = rowNamed(table::roles(), name);
  return row ? std::optional(row->role) : std::nullopt;
}

std::string_view sectionName(Section section) {
  return rowOf(table::sections(), &table::SectionRow::section, section).name;
}

std::string_view kindName(PermissionKind kind) { return rowOf(table::kinds(), &table::KindRow::kind, kind).name; }

std::span<const Permission> permissionCatalog() { return registry().permissions; }

// at throws std::out_of_range for an id past the catalog.
const Permission& permissionAt(PermissionId id) { return registry().permissions.at(id); }

// Looks names up in the registry's map, so lookups after the first use do not rescan the table.
std::optional<PermissionId> permissionId(std::string_view name) {
  const auto& ids = registry().ids;
  const auto found = ids.find(name);
  if (found == ids.end()) return std::nullopt;
  return found->second;
}

bool isRoleName(std::string_view name) { return roleFromName(name).has_value(); }
bool isPermissionName(std::string_view name) { return permissionId(name).has_value(); }
bool isLevelName(std::string_view name) { return levelFromName(name).has_value(); }

// The permission index is bounds-checked by at.
Level matrixLevel(Role role, PermissionId permission) {
  return registry().matrix[static_cast<std::size_t>(role)].at(permission);
}

// The permission index is bounds-checked by at; unlisted pairs read false.
bool isOpenViewException(Role role, PermissionId permission) {
  return registry().openViewExceptions[static_cast<std::size_t>(role)].at(permission);
}

}  // namespace kavrol
