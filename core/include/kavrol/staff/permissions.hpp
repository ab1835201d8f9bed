// Permission rules shared with the hub: the default and effective level of a
// role for a permission, tenant overrides, and the authorisation of one
// action. Anything not granted is denied; the owner always has everything and
// can never be restricted. Unknown roles, permissions and levels resolve to
// "deny" and never raise an error.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kavrol/money/money.hpp"
#include "kavrol/staff/permission_catalog.hpp"

namespace kavrol {

// Permission → level, for the permissions that have a row.
using LevelRows = std::array<std::optional<Level>, PERMISSION_COUNT>;

// owner → "allow"; an open view → "allow" (or "deny" for its exceptions); a
// gated view → "allow" when every gate's matrix level is "allow"; otherwise
// the matrix level. Custom and unknown roles get "deny".
Level defaultLevel(std::string_view role, std::string_view permission);

// A role as the owner defined it: a custom role may be based on a system role
// (its template) or on none.
struct RoleDefinition {
  bool isOwner = false;
  std::optional<Role> templateRole;
  LevelRows rows{};
};

// owner → "allow"; an explicit row → its level; a gated view without a row
// follows its gates' effective levels (taking a gate takes its view too);
// otherwise the template's default, else "deny".
Level effectiveLevel(const RoleDefinition& definition, std::string_view permission);

// Tenant overrides of the system roles: role → permission → level.
struct OverrideTable {
  std::array<LevelRows, ROLE_COUNT> byRole{};
};

// The effective level of a system role under the tenant's overrides.
Level levelFor(std::string_view role, std::string_view permission, const OverrideTable& overrides);

enum class OverrideProblem : std::uint8_t {
  None,
  OwnerFixed,              // "OWNER_FIXED": the owner row cannot be overridden
  ProtectedNeedsApproval,  // "PROTECTED_NEEDS_APPROVAL": "allow" on a protected permission
};
std::string_view overrideProblemName(OverrideProblem problem);  // empty for None
OverrideProblem overrideProblem(std::string_view role, std::string_view permission, std::string_view level);

// A stored override row, as text: rows may come from a newer hub.
struct OverrideRow {
  std::string role;
  std::string permission;
  std::string level;
};

// Rows with an unknown role, permission or level, or with an override problem,
// are skipped: a newer row must not break an older terminal, and a
// hand-written row must not break the limits. A later row for the same role
// and permission replaces an earlier one.
OverrideTable overridesFromRows(std::span<const OverrideRow> rows);

// An approval token serves one action and lives 2 minutes.
inline constexpr std::int64_t AUTHZ_TOKEN_TTL_MS = 120'000;

struct AuthzToken {
  std::string permission;
  std::int64_t expiry = 0;  // ms; the token is valid while now is before it
};

struct AuthzContext {
  std::string role;
  OverrideTable overrides;
  std::optional<AuthzToken> token;
  bool ownerSession = false;
};

namespace authz_code {
inline constexpr const char* FORBIDDEN = "FORBIDDEN";
inline constexpr const char* PIN_REQUIRED = "PIN_REQUIRED";
inline constexpr const char* OWNER_REQUIRED = "OWNER_REQUIRED";
}  // namespace authz_code

// A refused action: its message is "<code>: <permission>".
class AuthzError : public RuleError {
 public:
  AuthzError(std::string code, std::string permission);
  const std::string& code() const { return code_; }
  const std::string& permission() const { return permission_; }

 private:
  std::string code_;
  std::string permission_;
};

// The one rule of an action at a given level: "allow" passes; anything else
// passes with an unexpired token for this very permission (a manager's token
// raises even a denied role: the requester and the approver are then two
// people); without one, "require_owner" still passes with an owner session,
// and the refusal is PIN_REQUIRED, OWNER_REQUIRED or, for "deny", FORBIDDEN.
// Throws AuthzError.
void authorizeAt(Level level, const std::optional<AuthzToken>& token, bool ownerSession, std::string_view permission,
                 std::int64_t nowMs);

// authorizeAt with the role's level under the tenant's overrides.
void authorize(const AuthzContext& context, std::string_view permission, std::int64_t nowMs);

// The approver is the actor. Not blocked (a manager may be working alone), but
// the caller must then alert the owner. Empty ids are nobody.
bool isSelfApproved(std::string_view authorizedBy, std::string_view actor);

}  // namespace kavrol
