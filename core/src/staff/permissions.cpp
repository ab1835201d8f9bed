/*
 * Resolves a permission name to a level for a role and enforces it. Defaults come from the owner
 * rule, the open views, the view gates and the role matrix, in that order. Effective levels first
 * read a role's stored override rows and fall back to the template role's default. authorize turns
 * the level into a return or a thrown AuthzError, and a token for the same permission that has not
 * expired passes whatever the level. Override rows are filtered on load so the owner stays fixed
 * and a protected permission never gets "allow".
 */
#include "kavrol/staff/permissions.hpp"

#include <algorithm>

namespace kavrol {

namespace {

// Empty override rows, used for a role name that does not resolve. With no template role either,
// every lookup through them ends in deny.
constexpr LevelRows NO_ROWS{};

bool allGatesAllow(const Permission& view, auto levelOfGate) {
  return std::all_of(view.gates.begin(), view.gates.end(),
                     [&](PermissionId gate) { return levelOfGate(gate) == Level::Allow; });
}

// Gates are read with matrixLevel, not by calling defaultFor again, so a gate's own open-view or
// gate status does not count.
Level defaultFor(Role role, PermissionId id) {
  if (role == Role::Owner) return Level::Allow;
  const Permission& p = permissionAt(id);
  if (p.openView) return isOpenViewException(role, id) ? Level::Deny : Level::Allow;
  if (!p.gates.empty()) {
    return allGatesAllow(p, [&](PermissionId gate) { return matrixLevel(role, gate); }) ? Level::Allow : Level::Deny;
  }
  return matrixLevel(role, id);
}

// The effective level of a role that is not the owner.
Level effectiveFor(const LevelRows& rows, std::optional<Role> templateRole, PermissionId id) {
  // An override on the permission itself wins, even for a gated view. Otherwise gates recurse
  // through effectiveFor, so an override on a gate such as report.labor also moves
  // report.labor_view.
  if (rows[id]) return *rows[id];
  const Permission& p = permissionAt(id);
  if (!p.gates.empty()) {
    const auto gateLevel = [&](PermissionId gate) { return effectiveFor(rows, templateRole, gate); };
    return allGatesAllow(p, gateLevel) ? Level::Allow : Level::Deny;
  }
  return templateRole ? defaultFor(*templateRole, id) : Level::Deny;
}

bool isOwnerRole(std::string_view role) { return role == roleName(Role::Owner); }

bool tokenServes(const std::optional<AuthzToken>& token, std::string_view permission, std::int64_t nowMs) {
  // Expiry is exclusive: when nowMs equals expiry, the token no longer serves.
  return token && token->permission == permission && nowMs < token->expiry;
}

}  // namespace

Level defaultLevel(std::string_view role, std::string_view permission) {
  if (isOwnerRole(role)) return Level::Allow;
  const auto r = roleFromName(role);
  const auto id = permissionId(permission);
  return r && id ? defaultFor(*r, *id) : Level::Deny;
}

Level effectiveLevel(const RoleDefinition& definition, std::string_view permission) {
  if (definition.isOwner) return Level::Allow;
  const auto id = permissionId(permission);
  return id ? effectiveFor(definition.rows, definition.templateRole, *id) : Level::Deny;
}

Level levelFor(std::string_view role, std::string_view permission, const OverrideTable& overrides) {
  if (isOwnerRole(role)) return Level::Allow;
  const auto id = permissionId(permission);
  if (!id) return Level::Deny;
  const auto r = roleFromName(role);
  // Overrides are indexed by the role's enum value.
  return effectiveFor(r ? overrides.byRole[static_cast<std::size_t>(*r)] : NO_ROWS, r, *id);
}

std::string_view overrideProblemName(OverrideProblem problem) {
  switch (problem) {
    case OverrideProblem::OwnerFixed: return "OWNER_FIXED";
    case OverrideProblem::ProtectedNeedsApproval: return "PROTECTED_NEEDS_APPROVAL";
    case OverrideProblem::None: break;
  }
  return {};
}

OverrideProblem overrideProblem(std::string_view role, std::string_view permission, std::string_view level) {
  if (isOwnerRole(role)) return OverrideProblem::OwnerFixed;
  const auto id = permissionId(permission);
  // Unknown permission or level names are not reported here; overridesFromRows drops such rows on
  // its own.
  if (id && permissionAt(*id).isProtected && levelFromName(level) == Level::Allow) {
    return OverrideProblem::ProtectedNeedsApproval;
  }
  return OverrideProblem::None;
}

OverrideTable overridesFromRows(std::span<const OverrideRow> rows) {
  OverrideTable table;
  for (const OverrideRow& row : rows) {
    const auto role = roleFromName(row.role);
    const auto id = permissionId(row.permission);
    const auto level = levelFromName(row.level);
    if (!role || !id || !level) continue;
    // A later row for the same role and permission overwrites an earlier one.
    if (overrideProblem(row.role, row.permission, row.level) != OverrideProblem::None) continue;
    table.byRole[static_cast<std::size_t>(*role)][*id] = *level;
  }
  return table;
}

AuthzError::AuthzError(std::string code, std::string permission)
    : RuleError(code + ": " + permission), code_(std::move(code)), permission_(std::move(permission)) {}

void authorizeAt(Level level, const std::optional<AuthzToken>& token, bool ownerSession, std::string_view permission,
                 std::int64_t nowMs) {
  if (level == Level::Allow || tokenServes(token, permission, nowMs)) return;
  // An owner session satisfies require_owner only; require_pin still needs a token.
  if (level == Level::RequireOwner && ownerSession) return;
  const char* refusal = level == Level::RequirePin     ? authz_code::PIN_REQUIRED
                        : level == Level::RequireOwner ? authz_code::OWNER_REQUIRED
                                                       : authz_code::FORBIDDEN;
  throw AuthzError(refusal, std::string(permission));
}

void authorize(const AuthzContext& context, std::string_view permission, std::int64_t nowMs) {
  authorizeAt(levelFor(context.role, permission, context.overrides), context.token, context.ownerSession, permission,
              nowMs);
}

// An empty authorizedBy never counts as self-approval.
bool isSelfApproved(std::string_view authorizedBy, std::string_view actor) {
  return !authorizedBy.empty() && authorizedBy == actor;
}

}  // namespace kavrol
