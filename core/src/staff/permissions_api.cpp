// Permission functions at the JSON boundary. Names, roles and levels that are
// not texts count as unknown and resolve to "deny", as they do inside; rows
// that cannot be read are skipped like rows with unknown names.
#include "boundary/text_args.hpp"
#include "kavrol/boundary/api.hpp"
#include "kavrol/staff/permissions.hpp"
#include "kavrol/staff/staff_access.hpp"

namespace kavrol::api {

namespace {

// A number, null or object reaches the name lookups as an empty text instead of throwing.
std::string textOf(const Json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

// A member of an object, null when absent (or when `obj` is no object).
const Json& member(const Json& obj, const char* key) {
  // A function-local static outlives every call, so returning a reference to it is valid where a
  // temporary null would dangle.
  static const Json none;
  // The key is checked first because the const operator[] of nlohmann::json must not be used on a
  // missing key.
  return obj.is_object() && obj.contains(key) ? obj[key] : none;
}

std::string textAt(const Json& obj, const char* key) { return textOf(member(obj, key)); }

// A name argument; anything but a text is an unknown name.
std::string nameArg(const Json& args, std::size_t index) { return textOf(arg(args, index)); }

Json levelJson(Level level) { return std::string(levelName(level)); }

// {permission: level}; unknown permissions and levels are left out.
LevelRows levelRowsFrom(const Json& obj) {
  // Value-initialised, so every permission starts unset and only readable entries fill it.
  LevelRows rows{};
  if (!obj.is_object()) return rows;
  for (const auto& [permission, level] : obj.items()) {
    const auto id = permissionId(permission);
    // A level given as a number or anything but a known level name does not resolve, so only that
    // entry is dropped, not the whole object.
    const auto known = levelFromName(textOf(level));
    if (id && known) rows[*id] = *known;
  }
  return rows;
}

std::vector<OverrideRow> overrideRowsFrom(const Json& rows) {
  // Null is accepted: iterating a null nlohmann::json visits nothing, so absent rows give an empty
  // list, while any other non-list throws InputError.
  if (!rows.is_null() && !rows.is_array()) throw InputError("override rows must be a list");
  std::vector<OverrideRow> out;
  // A row that is not an object yields three empty texts, which overridesFromRows then receives
  // like a row with unknown names.
  for (const Json& r : rows) out.push_back({textAt(r, "role"), textAt(r, "permission"), textAt(r, "level")});
  return out;
}

// An override table as overridesFromRows answers it: {role: {permission: level}}.
// Read back through the same checks, so a hand-made table cannot break the limits.
OverrideTable overrideTableFrom(const Json& table) {
  if (!table.is_null() && !table.is_object()) throw InputError("overrides must be an object of roles");
  std::vector<OverrideRow> rows;
  for (const auto& [role, levels] : table.items()) {
    // A role whose value is not an object contributes no rows at all.
    if (!levels.is_object()) continue;
    for (const auto& [permission, level] : levels.items()) rows.push_back({role, permission, textOf(level)});
  }
  return overridesFromRows(rows);
}

Json overrideTableJson(const OverrideTable& table) {
  Json out = Json::object();
  // Walks every role and permission index, writing only levels the table holds.
  for (std::size_t r = 0; r < ROLE_COUNT; ++r) {
    Json levels = Json::object();
    for (std::size_t p = 0; p < PERMISSION_COUNT; ++p) {
      if (const auto level = table.byRole[r][p]) {
        levels[std::string(permissionAt(static_cast<PermissionId>(p)).name)] = levelJson(*level);
      }
    }
    // Roles with no set level are left out, so an empty table answers as {} in the same shape
    // overrideTableFrom reads.
    if (!levels.empty()) out[std::string(roleName(static_cast<Role>(r)))] = std::move(levels);
  }
  return out;
}

// {isOwner, template, rows}.
RoleDefinition definitionFrom(const Json& d) {
  if (!d.is_object()) throw InputError("a role definition must be an object");
  // Only the JSON boolean true counts as owner, since nlohmann::json compares a number or text
  // with true as unequal; an unreadable template name goes to roleFromName as an empty text.
  return {member(d, "isOwner") == true, roleFromName(textAt(d, "template")), levelRowsFrom(member(d, "rows"))};
}

// {role, overrides, token: {permission, expiry} or null, ownerSession}.
AuthzContext authzContextFrom(const Json& c) {
  if (!c.is_object()) throw InputError("an authorisation context must be an object");
  AuthzContext context{textAt(c, "role"), overrideTableFrom(member(c, "overrides")), std::nullopt,
                       member(c, "ownerSession") == true};
  // A missing or null token makes member return the shared null for both fields below, so no token
  // is attached.
  const Json& token = member(c, "token");
  // The token is set only when exactInteger yields a value for expiry; a permission without a
  // usable expiry leaves context.token empty.
  if (const auto expiry = exactInteger(member(token, "expiry"))) {
    context.token = AuthzToken{textAt(token, "permission"), *expiry};
  }
  return context;
}

// {overrides: table, roleLevels: [{role_id, key, name, is_owner, levels}] or null}.
AccessTables accessTablesFrom(const Json& t) {
  if (!t.is_object()) throw InputError("access tables must be an object");
  AccessTables tables{overrideTableFrom(member(t, "overrides")), std::nullopt};
  const Json& roleLevels = member(t, "roleLevels");
  // An absent or non-list roleLevels stays nullopt, while a list, even an empty one, gives an
  // engaged but possibly empty vector.
  if (roleLevels.is_array()) {
    tables.roleLevels.emplace();
    for (const Json& r : roleLevels) {
      // Rows that are not objects are skipped instead of failing the whole table.
      if (!r.is_object()) continue;
      tables.roleLevels->push_back(
          {textAt(r, "role_id"), textAt(r, "key"), member(r, "is_owner") == true, levelRowsFrom(member(r, "levels"))});
    }
  }
  return tables;
}

// A staff-list row: {role, roleId, overrides}.
StaffAccess staffAccessFrom(const Json& e) {
  if (!e.is_object()) throw InputError("an employee must be an object");
  return {textAt(e, "role"), textAt(e, "roleId"), levelRowsFrom(member(e, "overrides"))};
}

Json catalogJson() {
  Json levels = Json::array();
  // Levels are listed in this fixed order, with their rank and label key.
  for (Level l : {Level::Allow, Level::RequirePin, Level::RequireOwner, Level::Deny}) {
    levels.push_back({{"name", levelName(l)}, {"rank", levelRank(l)}, {"label", levelLabelKey(l)}});
  }
  Json roles = Json::array();
  for (std::size_t r = 0; r < ROLE_COUNT; ++r) {
    roles.push_back({{"name", roleName(static_cast<Role>(r))}, {"label", roleLabelKey(static_cast<Role>(r))}});
  }
  Json permissions = Json::array();
  for (const Permission& p : permissionCatalog()) {
    Json gates = Json::array();
    // A permission's gates are sent as the gating permissions' names, not their ids.
    for (PermissionId g : p.gates) gates.push_back(permissionAt(g).name);
    permissions.push_back({{"name", p.name},
                           {"section", sectionName(p.section)},
                           {"kind", kindName(p.kind)},
                           {"protected", p.isProtected},
                           {"hidden", p.hidden},
                           {"openView", p.openView},
                           {"gates", std::move(gates)}});
  }
  return {{"levels", std::move(levels)},
          {"roles", std::move(roles)},
          {"permissions", std::move(permissions)},
          {"authzTokenTtlMs", AUTHZ_TOKEN_TTL_MS}};
}

// An unknown or non-text level counts as Deny, matching how unknown names resolve everywhere here.
Level levelNamed(const Json& v) { return levelFromName(textOf(v)).value_or(Level::Deny); }

// Each entry pairs the function's name with a handler that takes the positional argument list and
// returns the JSON answer.
const Entry PERMISSIONS[] = {
    {"isRoleName", [](const Json& a) -> Json { return isRoleName(nameArg(a, 0)); }},
    {"isPermissionName", [](const Json& a) -> Json { return isPermissionName(nameArg(a, 0)); }},
    {"isLevelName", [](const Json& a) -> Json { return isLevelName(nameArg(a, 0)); }},
    {"levelDominates",
     [](const Json& a) -> Json { return levelDominates(levelNamed(arg(a, 0)), levelNamed(arg(a, 1))); }},
    {"defaultLevel", [](const Json& a) -> Json { return levelJson(defaultLevel(nameArg(a, 0), nameArg(a, 1))); }},
    {"effectiveLevel",
     [](const Json& a) -> Json { return levelJson(effectiveLevel(definitionFrom(arg(a, 0)), nameArg(a, 1))); }},
    {"levelFor",
     [](const Json& a) -> Json {
       // The third argument is optional; without it a null goes in, which overrideTableFrom turns
       // into an empty table.
       const OverrideTable overrides = overrideTableFrom(a.size() > 2 ? a[2] : Json());
       return levelJson(levelFor(nameArg(a, 0), nameArg(a, 1), overrides));
     }},
    {"overrideProblem",
     [](const Json& a) -> Json {
       const auto problem = overrideProblem(nameArg(a, 0), nameArg(a, 1), nameArg(a, 2));
       // No problem answers JSON null; otherwise the problem's name.
       return problem == OverrideProblem::None ? Json() : Json(std::string(overrideProblemName(problem)));
     }},
    {"overridesFromRows",
     [](const Json& a) -> Json { return overrideTableJson(overridesFromRows(overrideRowsFrom(arg(a, 0)))); }},
    {"authorize",
     [](const Json& a) -> Json {
       // Read into locals so the context is checked, and its InputError raised, before the other
       // arguments; the order of evaluating arguments inside one call is unspecified.
       const AuthzContext context = authzContextFrom(arg(a, 0));
       const std::string permission = nameArg(a, 1);
       authorize(context, permission, intArg(a, 2));
       // Whatever authorize does on refusal, this entry answers true whenever it returns normally.
       return true;
     }},
    {"isSelfApproved", [](const Json& a) -> Json { return isSelfApproved(nameArg(a, 0), nameArg(a, 1)); }},
    {"levelOf",
     [](const Json& a) -> Json {
       // Built first, for the same fixed order of input checks as in authorize.
       const AccessTables tables = accessTablesFrom(arg(a, 0));
       return levelJson(levelOf(tables, staffAccessFrom(arg(a, 1)), nameArg(a, 2)));
     }},
    {"permissionCatalog", [](const Json&) -> Json { return catalogJson(); }},
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole program.
std::span<const Entry> permissionsFunctions() { return PERMISSIONS; }

}  // namespace kavrol::api
