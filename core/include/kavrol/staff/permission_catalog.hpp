// The permission registry shared with the hub: the four levels, the system
// roles, every permission with its catalogue section, kind and flags, and the
// default level of each system role. The data itself sits in one table
// (src/staff/permission_table.cpp); this header is how the rules read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kavrol {

// Levels, strongest first; the numeric value is the rank.
enum class Level : std::uint8_t {
  Deny = 0,          // "deny"
  RequireOwner = 1,  // "require_owner": only with the owner's session or a valid token
  RequirePin = 2,    // "require_pin": with a one-time approval token from a manager
  Allow = 3,         // "allow": the employee does it
};

constexpr int levelRank(Level level) { return static_cast<int>(level); }

// Whoever edits or assigns a role may not grant more than they hold.
constexpr bool levelDominates(Level actor, Level target) { return levelRank(actor) >= levelRank(target); }

std::string_view levelName(Level level);
std::string_view levelLabelKey(Level level);
std::optional<Level> levelFromName(std::string_view name);

// The system roles. Custom roles ("c:" and a UUID) are not listed here.
enum class Role : std::uint8_t {
  Owner,
  Manager,
  Accountant,
  Host,
  Waiter,
  Bartender,
  Runner,
  Cook,
  Pastry,
  Cleaner,
  Courier,
  Purchaser,
  Storekeeper,
  Cashier,
};
inline constexpr std::size_t ROLE_COUNT = 14;

std::string_view roleName(Role role);
std::string_view roleLabelKey(Role role);
std::optional<Role> roleFromName(std::string_view name);

// Catalogue sections, in the editor's order.
enum class Section : std::uint8_t {
  Hall,
  Orders,
  Cash,
  Menu,
  Inventory,
  Staff,
  Payroll,
  Finance,
  Fiscal,
  Reports,
  Channels,
  Control,
  Settings,
};
std::string_view sectionName(Section section);

// "danger": irreversible or moving money directly; flagged in the editor.
enum class PermissionKind : std::uint8_t { View, Edit, Approve, Danger };
std::string_view kindName(PermissionKind kind);

inline constexpr std::size_t PERMISSION_COUNT = 145;

// Position of a permission in the registry order.
using PermissionId = std::uint8_t;

struct Permission {
  std::string_view name;
  Section section;
  PermissionKind kind;
  bool isProtected;                 // never "allow" for anyone but the owner
  bool hidden;                      // kept for old stored overrides, never shown in the editor
  bool openView;                    // "allow" by default for every system role (with listed exceptions)
  std::vector<PermissionId> gates;  // a gated view: the permissions that already open its data
};

// Every permission, in registry order (the order used wherever they are listed).
std::span<const Permission> permissionCatalog();
const Permission& permissionAt(PermissionId id);
std::optional<PermissionId> permissionId(std::string_view name);

bool isRoleName(std::string_view name);
bool isPermissionName(std::string_view name);
bool isLevelName(std::string_view name);

// The role matrix as written: the owner holds everything; a permission not
// listed for a role is "deny". Open and gated views are decided by the rules.
Level matrixLevel(Role role, PermissionId permission);

// An open view that a role does not get by default.
bool isOpenViewException(Role role, PermissionId permission);

}  // namespace kavrol
