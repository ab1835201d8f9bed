/*
 * Checks the permission registry and how levels resolve: catalogue order and ids, section counts
 * and flags, role defaults, overrides, token authorization and per-employee access. Catalogue
 * positions serve as permission ids. defaultLevel gives the built-in level, and levelFor layers an
 * override table on top of it. levelOf combines tenant tables with the employee's own overrides.
 * Unknown roles and permissions, and empty tables, resolve to Deny.
 */
#include "kavrol/staff/permissions.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "case_runner.hpp"
#include "kavrol/staff/staff_access.hpp"

namespace kavrol {
namespace {

// These are the roles in Role enum order; the registry test casts each index to Role and expects
// the name at that position.
const std::vector<std::string_view> SYSTEM_ROLES = {"owner",     "manager",   "accountant",  "host",   "waiter",
                                                    "bartender", "runner",    "cook",        "pastry", "cleaner",
                                                    "courier",   "purchaser", "storekeeper", "cashier"};

TEST(Permissions, SharedCaseTable) { test::runCaseTable("permissions.json", 100); }

TEST(PermissionRegistry, HoldsEveryRoleAndPermissionInRegistryOrder) {
  const auto all = permissionCatalog();
  ASSERT_EQ(all.size(), 145u);
  EXPECT_EQ(all.front().name, "order.create");
  EXPECT_EQ(all[2].name, "order.void_line_post");
  EXPECT_EQ(all.back().name, "staff_card.view");
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < all.size(); ++i) {
    names.insert(all[i].name);
    // Each permission's id equals its position in the catalogue.
    EXPECT_EQ(permissionId(all[i].name), i) << all[i].name;
  }
  // A duplicate name would shrink the set below 145.
  EXPECT_EQ(names.size(), 145u);

  for (std::size_t r = 0; r < ROLE_COUNT; ++r) {
    EXPECT_EQ(roleName(static_cast<Role>(r)), SYSTEM_ROLES[r]);
    EXPECT_EQ(roleFromName(SYSTEM_ROLES[r]), static_cast<Role>(r));
  }
  EXPECT_EQ(roleLabelKey(Role::Waiter), "server");
  EXPECT_EQ(roleLabelKey(Role::Pastry), "pastryCook");
  EXPECT_EQ(levelLabelKey(Level::RequirePin), "levelPin");
  EXPECT_EQ(levelLabelKey(Level::RequireOwner), "levelOwner");
}

TEST(PermissionRegistry, SectionsKindsAndFlagsMatchTheCatalogue) {
  std::map<std::string_view, int> perSection;
  std::vector<std::string_view> protectedOnes, hidden, openViews, gated;
  for (const Permission& p : permissionCatalog()) {
    ++perSection[sectionName(p.section)];
    if (p.isProtected) protectedOnes.push_back(p.name);
    if (p.hidden) hidden.push_back(p.name);
    if (p.openView) openViews.push_back(p.name);
    if (!p.gates.empty()) gated.push_back(p.name);
    // Open views and permissions that gate others must both be of View kind.
    if (p.openView || !p.gates.empty()) {
      EXPECT_EQ(p.kind, PermissionKind::View) << p.name;
    }
  }
  const std::map<std::string_view, int> expected = {
      {"hall", 13},    {"orders", 24},  {"cash", 9},      {"menu", 7},   {"inventory", 12},
      {"staff", 17},   {"payroll", 11}, {"finance", 12},  {"fiscal", 5}, {"reports", 9},
      {"channels", 3}, {"control", 8},  {"settings", 15},
  };
  // These section counts add up to 145, the whole catalogue.
  EXPECT_EQ(perSection, expected);
  EXPECT_EQ(protectedOnes, (std::vector<std::string_view>{
                               "payroll.approve", "salary.approve", "period.reopen", "day.close_approve", "day.reopen",
                               "settings.edit", "user.manage", "face.key_approve", "device.remote", "role.manage"}));
  EXPECT_EQ(hidden, std::vector<std::string_view>{"check.void"});
  EXPECT_EQ(openViews.size(), 11u);
  EXPECT_EQ(gated.size(), 20u);
  const Permission& staffView = permissionAt(*permissionId("staff.view"));
  ASSERT_EQ(staffView.gates.size(), 1u);
  EXPECT_EQ(permissionAt(staffView.gates[0]).name, "schedule.edit");
  EXPECT_EQ(kindName(permissionAt(*permissionId("order.void_line_post")).kind), "danger");
}

// The rules the matrix carries, checked over every role and permission.
TEST(PermissionRegistry, DefaultsKeepTheCashDeskRules) {
  for (std::string_view role : SYSTEM_ROLES) {
    SCOPED_TRACE(std::string(role));
    const bool owner = role == "owner";
    // Only the owner and the cashier take payments outright by default.
    EXPECT_EQ(defaultLevel(role, "payment.take") == Level::Allow, owner || role == "cashier");
    for (const Permission& p : permissionCatalog()) {
      // Never "allow" on a protected permission for anyone but the owner, not
      // even through a view gate.
      const Level level = defaultLevel(role, p.name);
      if (owner) {
        EXPECT_EQ(level, Level::Allow) << p.name;
      } else if (p.isProtected) {
        EXPECT_NE(level, Level::Allow) << p.name;
      }
    }
  }
  // A cashier may take payments, but refunds, payment voids and check voids are denied by default.
  for (std::string_view p : {"payment.refund", "payment.void", "check.void"}) {
    EXPECT_EQ(defaultLevel("cashier", p), Level::Deny) << p;
  }
  for (std::string_view p : {"payment.take", "payment.refund", "payment.void", "payment.house_account", "cash.payout",
                             "drawer.open_no_sale", "shift.open", "shift.close"}) {
    EXPECT_EQ(defaultLevel("waiter", p), Level::Deny) << p;
  }
}

TEST(Permissions, UnknownNamesFailClosed) {
  const OverrideTable none;
  for (std::string_view role : SYSTEM_ROLES) {
    if (role == "owner") continue;
    // An unknown permission name, like an empty one under levelFor, is denied for every non-owner
    // role.
    EXPECT_EQ(defaultLevel(role, "order.teleport"), Level::Deny);
    EXPECT_EQ(levelFor(role, "", none), Level::Deny);
  }
  for (const Permission& p : permissionCatalog()) {
    // A custom role id with no definition, an empty role name and an empty RoleDefinition all
    // resolve to Deny for every permission.
    EXPECT_EQ(levelFor("c:0190a3c2-7d1e-7a51-9c3e-5b7f0e2d4a11", p.name, none), Level::Deny) << p.name;
    EXPECT_EQ(levelFor("", p.name, none), Level::Deny) << p.name;
    EXPECT_EQ(effectiveLevel(RoleDefinition{}, p.name), Level::Deny) << p.name;
  }
}

TEST(Permissions, LevelForWithoutOverridesIsTheDefault) {
  const OverrideTable none;
  for (std::string_view role : SYSTEM_ROLES) {
    for (const Permission& p : permissionCatalog()) {
      EXPECT_EQ(levelFor(role, p.name, none), defaultLevel(role, p.name)) << role << " " << p.name;
    }
  }
}

// However the rows are written, no override lifts a protected permission to
// "allow" and none touches the owner.
TEST(Permissions, OverrideRowsCannotBreakTheLimits) {
  std::vector<OverrideRow> rows;
  for (std::string_view role : SYSTEM_ROLES) {
    // One allow row is written for every role and permission pair.
    for (const Permission& p : permissionCatalog()) rows.push_back({std::string(role), std::string(p.name), "allow"});
  }
  const OverrideTable table = overridesFromRows(rows);
  for (std::string_view role : SYSTEM_ROLES) {
    for (const Permission& p : permissionCatalog()) {
      // Protected permissions keep their default for non-owners, and everything else becomes
      // Allow.
      const Level expected = role != "owner" && p.isProtected ? defaultLevel(role, p.name) : Level::Allow;
      EXPECT_EQ(levelFor(role, p.name, table), expected) << role << " " << p.name;
    }
  }
  // An owner row asking for deny has no effect.
  rows.assign({{"owner", "order.create", "deny"}});
  EXPECT_EQ(levelFor("owner", "order.create", overridesFromRows(rows)), Level::Allow);
}

TEST(Permissions, LevelRanksOrderTheLevels) {
  const Level all[] = {Level::Deny, Level::RequireOwner, Level::RequirePin, Level::Allow};
  for (Level a : all) {
    EXPECT_EQ(levelFromName(levelName(a)), a);
    // Ranks run from Deny 0 to Allow 3, and domination is rank ≥ rank, so each level dominates
    // itself.
    for (Level b : all) EXPECT_EQ(levelDominates(a, b), levelRank(a) >= levelRank(b));
  }
  EXPECT_EQ(levelRank(Level::Allow), 3);
  EXPECT_EQ(levelRank(Level::Deny), 0);
}

TEST(Permissions, RefusalCarriesCodeAndPermission) {
  // The waiter holds a token for order.comp that expires at 1'000 + AUTHZ_TOKEN_TTL_MS.
  AuthzContext context{"waiter", {}, AuthzToken{"order.comp", 1'000 + AUTHZ_TOKEN_TTL_MS}, false};
  EXPECT_NO_THROW(authorize(context, "order.comp", 1'000));
  try {
    authorize(context, "order.move_line", 1'000);
    FAIL() << "a PIN-bound action passed without its token";
  } catch (const AuthzError& e) {
    EXPECT_EQ(e.code(), "PIN_REQUIRED");
    EXPECT_EQ(e.permission(), "order.move_line");
    EXPECT_STREQ(e.what(), "PIN_REQUIRED: order.move_line");
  }
  // At the expiry instant the token no longer passes, so its bound is exclusive.
  EXPECT_THROW(authorize(context, "order.comp", 1'000 + AUTHZ_TOKEN_TTL_MS), AuthzError);
}

TEST(StaffAccess, ResolvesInTheTerminalsOrder) {
  AccessTables tables;
  // A tenant-wide override lifts order.comp for waiters.
  tables.overrides.byRole[static_cast<std::size_t>(Role::Waiter)][*permissionId("order.comp")] = Level::Allow;
  StaffAccess waiter{"waiter", "", {}};
  EXPECT_EQ(levelOf(tables, waiter, "order.comp"), Level::Allow);  // tenant override
  waiter.overrides[*permissionId("order.comp")] = Level::Deny;
  EXPECT_EQ(levelOf(tables, waiter, "order.comp"), Level::Deny);  // the employee's own wins

  // An engaged but empty roleLevels table denies everyone, the owner included, instead of falling
  // back to the built-in defaults.
  tables.roleLevels.emplace();  // an empty table from the hub: fail closed
  EXPECT_EQ(levelOf(tables, StaffAccess{"waiter", "", {}}, "order.create"), Level::Deny);
  EXPECT_EQ(levelOf(tables, StaffAccess{"owner", "", {}}, "order.create"), Level::Deny);
}

}  // namespace
}  // namespace kavrol
