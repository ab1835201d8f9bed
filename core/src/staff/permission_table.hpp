// The registry's data, as plain tables (see permission_table.cpp). Read only
// by the catalogue, which checks and indexes it once.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "kavrol/staff/permission_catalog.hpp"

namespace kavrol::permission_table {

struct LevelRow {
  Level level;
  std::string_view name;
  std::string_view labelKey;
};

struct RoleRow {
  Role role;
  std::string_view name;
  std::string_view labelKey;
};

struct SectionRow {
  Section section;
  std::string_view name;
};

struct KindRow {
  PermissionKind kind;
  std::string_view name;
};

struct PermissionRow {
  std::string_view name;
  Section section;
  PermissionKind kind;
  bool isProtected = false;
};

// One row of the role matrix: the permissions listed for a role per level.
struct RoleDefaults {
  Role role;
  std::vector<std::string_view> allow;
  std::vector<std::string_view> requirePin;
  std::vector<std::string_view> requireOwner;
  std::vector<std::string_view> deny;
};

struct OpenViewException {
  Role role;
  std::string_view permission;
};

// A view permission and one permission that opens the same data; a view with
// several gates has one row per gate.
struct ViewGate {
  std::string_view view;
  std::string_view gate;
};

std::span<const LevelRow> levels();
std::span<const RoleRow> roles();
std::span<const SectionRow> sections();
std::span<const KindRow> kinds();
std::span<const PermissionRow> permissions();
std::span<const RoleDefaults> roleDefaults();
std::span<const std::string_view> openViewPermissions();
std::span<const OpenViewException> openViewExceptions();
std::span<const ViewGate> viewGates();
std::span<const std::string_view> hiddenPermissions();

}  // namespace kavrol::permission_table
