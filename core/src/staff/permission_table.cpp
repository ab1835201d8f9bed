// The permission registry as data: levels, system roles, every permission in
// registry order with its catalogue section and kind, the role matrix, the
// open views and the view gates. The hub holds the same tables; a change here
// is a change of the shared contract.
#include "staff/permission_table.hpp"

namespace kavrol::permission_table {

namespace {

using Kind = PermissionKind;
constexpr bool PROTECTED = true;

// The four levels, each with its text spelling and the key of its screen label. Override rows
// carry their level as text, and overridesFromRows skips a row whose level name does not resolve
// to a Level. authorizeAt reads them this way: allow passes, require_pin needs a serving token,
// require_owner passes on a serving token or an owner session, and deny throws unless a token
// serves.
constexpr LevelRow LEVELS[] = {
    {Level::Allow, "allow", "levelAllow"},
    {Level::RequirePin, "require_pin", "levelPin"},
    {Level::RequireOwner, "require_owner", "levelOwner"},
    {Level::Deny, "deny", "levelDeny"},
};

// Name and the label key the screens use for the role.
constexpr RoleRow ROLES[] = {
    {Role::Owner, "owner", "owner"},
    {Role::Manager, "manager", "manager"},
    {Role::Accountant, "accountant", "accountant"},
    {Role::Host, "host", "host"},
    {Role::Waiter, "waiter", "server"},
    {Role::Bartender, "bartender", "bartender"},
    {Role::Runner, "runner", "runner"},
    {Role::Cook, "cook", "cook"},
    {Role::Pastry, "pastry", "pastryCook"},
    {Role::Cleaner, "cleaner", "cleaner"},
    {Role::Courier, "courier", "courier"},
    {Role::Purchaser, "purchaser", "purchaser"},
    {Role::Storekeeper, "storekeeper", "storekeeper"},
    {Role::Cashier, "cashier", "cashier"},
};

// Thirteen catalogue sections, each with its text name. A permission's section is the field on its
// row, not its place in PERMISSIONS, because the rows are not grouped: day.close_request and
// day.reopen sit under Cash after the Finance rows, and payroll.view is filed under Staff while
// most payroll permissions are under Payroll. No code in permissions.cpp reads section or kind, so
// neither one changes the level a role gets.
constexpr SectionRow SECTIONS[] = {
    {Section::Hall, "hall"},         {Section::Orders, "orders"},     {Section::Cash, "cash"},
    {Section::Menu, "menu"},         {Section::Inventory, "inventory"}, {Section::Staff, "staff"},
    {Section::Payroll, "payroll"},   {Section::Finance, "finance"},   {Section::Fiscal, "fiscal"},
    {Section::Reports, "reports"},   {Section::Channels, "channels"}, {Section::Control, "control"},
    {Section::Settings, "settings"},
};

// Four kinds, with text names. Kind does not decide levels. Every open view and every gated view
// is Kind::View, but View rows such as report.pl or money_places.view are neither, and they take
// their level from the role matrix. Kind and PROTECTED are also independent: payment.take is
// Danger and unprotected, while payroll.approve is Approve and protected.
constexpr KindRow KINDS[] = {
    {Kind::View, "view"},
    {Kind::Edit, "edit"},
    {Kind::Approve, "approve"},
    {Kind::Danger, "danger"},
};

// Every permission in registry order. PROTECTED: never "allow" for anyone but
// the owner; a second person's confirmation always remains.
constexpr PermissionRow PERMISSIONS[] = {
    {"order.create",                    Section::Orders,     Kind::Edit},
    {"order.void_line_pre",             Section::Orders,     Kind::Edit},
    {"order.void_line_post",            Section::Orders,     Kind::Danger},
    {"order.discount_line",             Section::Orders,     Kind::Edit},
    {"order.discount_check",            Section::Orders,     Kind::Edit},
    {"order.transfer",                  Section::Orders,     Kind::Edit},
    {"order.merge",                     Section::Orders,     Kind::Edit},
    {"order.comp",                      Section::Orders,     Kind::Approve},
    {"order.server_add",                Section::Orders,     Kind::Edit},
    {"order.server_remove",             Section::Orders,     Kind::Edit},
    {"order.cancel",                    Section::Orders,     Kind::Danger},
    {"order.server_shares",             Section::Orders,     Kind::Edit},
    {"order.move_line",                 Section::Orders,     Kind::Edit},
    {"check.split",                     Section::Orders,     Kind::Edit},
    {"check.reopen",                    Section::Orders,     Kind::Danger},
    {"check.void",                      Section::Orders,     Kind::Danger},
    {"check.reprint",                   Section::Orders,     Kind::Edit},
    {"payment.refund",                  Section::Orders,     Kind::Danger},
    {"payment.void",                    Section::Orders,     Kind::Danger},
    {"payment.house_account",           Section::Orders,     Kind::Danger},
    {"payment.take",                    Section::Orders,     Kind::Danger},
    {"shift.open",                      Section::Cash,       Kind::Edit},
    {"shift.close",                     Section::Cash,       Kind::Edit},
    {"drawer.open_no_sale",             Section::Cash,       Kind::Danger},
    {"cash.payout",                     Section::Cash,       Kind::Danger},
    {"cash.transfer",                   Section::Cash,       Kind::Danger},
    {"menu.edit",                       Section::Menu,       Kind::Edit},
    {"menu.price_edit",                 Section::Menu,       Kind::Approve},
    {"menu.stop_list",                  Section::Menu,       Kind::Edit},
    {"menu.image",                      Section::Menu,       Kind::Edit},
    {"inventory.receive",               Section::Inventory,  Kind::Edit},
    {"inventory.count",                 Section::Inventory,  Kind::Edit},
    {"inventory.waste",                 Section::Inventory,  Kind::Edit},
    {"inventory.transfer",              Section::Inventory,  Kind::Edit},
    {"breakage.report",                 Section::Inventory,  Kind::Edit},
    {"breakage.charge",                 Section::Inventory,  Kind::Approve},
    {"schedule.edit",                   Section::Staff,      Kind::Edit},
    {"schedule.publish",                Section::Staff,      Kind::Edit},
    {"timepunch.edit",                  Section::Staff,      Kind::Edit},
    {"payroll.calculate",               Section::Payroll,    Kind::Edit},
    {"payroll.approve",                 Section::Payroll,    Kind::Approve, PROTECTED},
    {"salary.propose",                  Section::Payroll,    Kind::Edit},
    {"salary.approve",                  Section::Payroll,    Kind::Approve, PROTECTED},
    {"advance.issue",                   Section::Payroll,    Kind::Danger},
    {"deduction.apply",                 Section::Payroll,    Kind::Edit},
    {"tip.approve",                     Section::Payroll,    Kind::Approve},
    {"bonus.grant",                     Section::Payroll,    Kind::Edit},
    {"reservation.create",              Section::Hall,       Kind::Edit},
    {"reservation.confirm",             Section::Hall,       Kind::Edit},
    {"reservation.cancel",              Section::Hall,       Kind::Edit},
    {"banquet.create",                  Section::Hall,       Kind::Edit},
    {"banquet.price",                   Section::Hall,       Kind::Approve},
    {"banquet.discount",                Section::Hall,       Kind::Approve},
    {"hall.table_edit",                 Section::Hall,       Kind::Edit},
    {"hall.table_rename",               Section::Hall,       Kind::Edit},
    {"table.clean",                     Section::Hall,       Kind::Edit},
    {"table.dirty",                     Section::Hall,       Kind::Edit},
    {"expense.create",                  Section::Finance,    Kind::Edit},
    {"supplier.pay",                    Section::Finance,    Kind::Danger},
    {"settlement.match",                Section::Finance,    Kind::Approve},
    {"period.close",                    Section::Finance,    Kind::Approve},
    {"period.reopen",                   Section::Finance,    Kind::Approve, PROTECTED},
    {"day.close_request",               Section::Cash,       Kind::Edit},
    {"day.close_approve",               Section::Cash,       Kind::Approve, PROTECTED},
    {"day.reopen",                      Section::Cash,       Kind::Danger, PROTECTED},
    {"fiscal.manual",                   Section::Fiscal,     Kind::Edit},
    {"fiscal.retry",                    Section::Fiscal,     Kind::Edit},
    {"fiscal.cancel",                   Section::Fiscal,     Kind::Danger},
    {"report.pl",                       Section::Reports,    Kind::View},
    {"report.labor",                    Section::Reports,    Kind::View},
    {"report.fiscal_gap",               Section::Reports,    Kind::View},
    {"report.salary_all",               Section::Reports,    Kind::View},
    {"report.flash",                    Section::Reports,    Kind::View},
    {"report.my_sales",                 Section::Reports,    Kind::View},
    {"quiz.take",                       Section::Staff,      Kind::Edit},
    {"quiz.manage",                     Section::Staff,      Kind::Edit},
    {"quiz.results_view",               Section::Staff,      Kind::View},
    {"trainee.manage",                  Section::Staff,      Kind::Edit},
    {"staff.role_change",               Section::Staff,      Kind::Approve},
    {"payroll.balances.view",           Section::Payroll,    Kind::View},
    {"payroll.cash_desk.balance.view",  Section::Payroll,    Kind::View},
    {"advance.any_source",              Section::Payroll,    Kind::Danger},
    {"channel.pause",                   Section::Channels,   Kind::Edit},
    {"channel.price_edit",              Section::Channels,   Kind::Edit},
    {"dispatch.override",               Section::Channels,   Kind::Edit},
    {"control.log",                     Section::Control,    Kind::Edit},
    {"control.manage",                  Section::Control,    Kind::Edit},
    {"crm.edit",                        Section::Control,    Kind::Edit},
    {"settings.edit",                   Section::Settings,   Kind::Danger, PROTECTED},
    {"user.manage",                     Section::Staff,      Kind::Danger, PROTECTED},
    {"device.enroll",                   Section::Settings,   Kind::Edit},
    {"device.revoke",                   Section::Settings,   Kind::Danger},
    {"pos.training_mode",               Section::Settings,   Kind::Edit},
    {"staff_card.manage",               Section::Staff,      Kind::Edit},
    {"staff_device.manage",             Section::Staff,      Kind::Edit},
    {"face.manage",                     Section::Staff,      Kind::Edit},
    {"face.key_approve",                Section::Settings,   Kind::Danger, PROTECTED},
    {"camera.view",                     Section::Control,    Kind::View},
    {"device.remote",                   Section::Settings,   Kind::Danger, PROTECTED},
    {"purchase_list.request",           Section::Inventory,  Kind::Edit},
    {"purchase_list.buy",               Section::Inventory,  Kind::Edit},
    {"purchase_list.confirm",           Section::Inventory,  Kind::Approve},
    {"purchase_list.reopen",            Section::Inventory,  Kind::Approve},
    {"staff_expense.create",            Section::Finance,    Kind::Edit},
    {"staff_expense.approve",           Section::Finance,    Kind::Approve},
    {"authz.remote_approve",            Section::Settings,   Kind::Approve},
    {"check.custom_line",               Section::Orders,     Kind::Edit},
    {"course.timing_edit",              Section::Settings,   Kind::Edit},
    {"course.timer_edit",               Section::Orders,     Kind::Edit},
    {"print.template_edit",             Section::Settings,   Kind::Edit},
    {"role.manage",                     Section::Settings,   Kind::Danger, PROTECTED},
    {"pos.service_menu",                Section::Settings,   Kind::Edit},
    {"recipe.view",                     Section::Menu,       Kind::View},
    {"menu.view",                       Section::Menu,       Kind::View},
    {"order.view_all",                  Section::Orders,     Kind::View},
    {"reservation.view",                Section::Hall,       Kind::View},
    {"hall.view",                       Section::Hall,       Kind::View},
    {"cash.view",                       Section::Cash,       Kind::View},
    {"budget.view",                     Section::Control,    Kind::View},
    {"fiscal.view",                     Section::Fiscal,     Kind::View},
    {"print.view",                      Section::Settings,   Kind::View},
    {"settings.view",                   Section::Settings,   Kind::View},
    {"money_places.view",               Section::Finance,    Kind::View},
    {"expense.view_all",                Section::Finance,    Kind::View},
    {"banquet.view",                    Section::Hall,       Kind::View},
    {"report.labor_view",               Section::Reports,    Kind::View},
    {"report.pl_view",                  Section::Reports,    Kind::View},
    {"report.voids_view",               Section::Reports,    Kind::View},
    {"control.view",                    Section::Control,    Kind::View},
    {"document.view",                   Section::Control,    Kind::View},
    {"crm.view",                        Section::Control,    Kind::View},
    {"device.view",                     Section::Settings,   Kind::View},
    {"config.view",                     Section::Settings,   Kind::View},
    {"expense.view",                    Section::Finance,    Kind::View},
    {"account.view",                    Section::Finance,    Kind::View},
    {"settlement.view",                 Section::Finance,    Kind::View},
    {"fiscal.gap_view",                 Section::Fiscal,     Kind::View},
    {"inventory.view",                  Section::Inventory,  Kind::View},
    {"purchase.view",                   Section::Inventory,  Kind::View},
    {"menu.admin_view",                 Section::Menu,       Kind::View},
    {"payroll.view",                    Section::Staff,      Kind::View},
    {"attendance.view",                 Section::Staff,      Kind::View},
    {"staff.view",                      Section::Staff,      Kind::View},
    {"schedule.view",                   Section::Staff,      Kind::View},
    {"staff_card.view",                 Section::Staff,      Kind::View},
};
// Keeps this table and PERMISSION_COUNT in step, so adding or removing a row without changing the
// count fails to compile. Per-role override rows in permissions.cpp are indexed by PermissionId,
// so the count and the rows must agree.
static_assert(std::size(PERMISSIONS) == PERMISSION_COUNT);

// Open to every system role unless listed in OPEN_VIEW_EXCEPTIONS.
constexpr std::string_view OPEN_VIEW_PERMISSIONS[] = {
    "recipe.view", "menu.view",   "order.view_all", "reservation.view", "hall.view",        "cash.view",
    "budget.view", "fiscal.view", "print.view",     "settings.view",    "expense.view_all",
};

constexpr OpenViewException OPEN_VIEW_EXCEPTIONS[] = {
    {Role::Cashier, "recipe.view"},
    {Role::Cashier, "expense.view_all"},
};

// A gated view is "allow" exactly when every gate is "allow", so a role that
// needs a PIN for the gate does not get a PIN-free view.
constexpr ViewGate VIEW_GATES[] = {
    {"banquet.view", "banquet.create"},      {"report.labor_view", "report.labor"},
    {"report.pl_view", "report.pl"},         {"control.view", "control.log"},
    {"document.view", "control.manage"},     {"crm.view", "crm.edit"},
    {"device.view", "device.enroll"},        {"config.view", "settings.edit"},
    {"expense.view", "expense.create"},      {"account.view", "cash.transfer"},
    {"settlement.view", "settlement.match"}, {"fiscal.gap_view", "report.fiscal_gap"},
    {"inventory.view", "inventory.count"},   {"purchase.view", "inventory.receive"},
    {"menu.admin_view", "menu.edit"},        {"payroll.view", "payroll.calculate"},
    {"attendance.view", "timepunch.edit"},   {"staff.view", "schedule.edit"},
    {"schedule.view", "schedule.edit"},      {"staff_card.view", "staff_card.manage"},
};

// No action checks check.void: a check is voided only by cancelling the whole
// order under order.cancel.
constexpr std::string_view HIDDEN_PERMISSIONS[] = {"check.void"};

}  // namespace

// The role matrix. The owner holds everything and is not listed; anything a
// role does not list is "deny". What it carries: only the cash desk takes
// money; the cashier may not void or refund (requester and approver are two
// people); the waiter never takes money; a cashier reopening a closed check
// always needs a manager's or the owner's confirmation.
std::span<const RoleDefaults> roleDefaults() {
  // Built once, on the first call, as a function-local static because its rows hold vectors; the
  // returned span stays valid afterwards. It has thirteen rows, one for each role except the
  // owner. Deny lists repeat what unlisted entries get anyway. Courier lists nothing, so every
  // permission resolved through the matrix is deny for it, while open views stay allow. A gated
  // view follows its gates: manager lists report.labor, so report.labor_view derives allow, and
  // waiter lacks menu.edit, so menu.admin_view is deny. A gate at require_pin would also give the
  // view deny, not a PIN prompt.
  static const RoleDefaults MATRIX[] = {
      {Role::Manager,
       /* allow */ {"order.create", "course.timer_edit", "order.void_line_pre",
         "order.void_line_post", "order.discount_line", "order.discount_check", "order.transfer",
         "order.merge", "order.server_add", "order.server_remove", "order.cancel",
         "order.server_shares", "order.move_line", "order.comp", "check.split", "check.reopen",
         "check.void", "check.reprint", "payment.refund", "payment.void", "payment.house_account",
         "shift.open", "shift.close", "drawer.open_no_sale", "cash.payout", "cash.transfer",
         "staff_expense.approve", "authz.remote_approve", "menu.stop_list", "menu.image",
         "inventory.receive", "inventory.count", "inventory.waste", "breakage.report",
         "breakage.charge", "schedule.edit", "schedule.publish", "timepunch.edit", "salary.propose",
         "advance.issue", "deduction.apply", "tip.approve", "advance.any_source",
         "reservation.create", "reservation.confirm", "reservation.cancel", "banquet.create",
         "banquet.price", "hall.table_edit", "table.clean", "table.dirty", "pos.training_mode",
         "staff_card.manage", "staff_device.manage", "face.manage", "purchase_list.reopen",
         "purchase_list.request", "check.custom_line", "pos.service_menu", "expense.create",
         "supplier.pay", "fiscal.manual", "fiscal.retry", "channel.pause", "dispatch.override",
         "report.labor", "report.fiscal_gap", "quiz.take", "quiz.manage", "quiz.results_view",
         "trainee.manage", "staff.role_change", "report.my_sales", "control.log",
         "report.voids_view", "control.manage", "crm.edit"},
       /* requirePin */ {"banquet.discount"},
       /* requireOwner */ {"menu.price_edit", "salary.approve"},
       /* deny */ {"payment.take", "report.salary_all", "period.close", "period.reopen"}},
      {Role::Accountant,
       /* allow */ {"expense.create", "supplier.pay", "settlement.match", "period.close",
         "payroll.calculate", "advance.issue", "cash.transfer", "advance.any_source", "report.pl",
         "report.labor", "report.salary_all", "payroll.balances.view", "report.flash",
         "report.fiscal_gap", "fiscal.manual", "money_places.view"},
       /* requirePin */ {},
       /* requireOwner */ {"period.reopen", "payroll.approve"},
       /* deny */ {}},
      {Role::Host,
       /* allow */ {"reservation.create", "reservation.confirm", "order.create",
         "course.timer_edit", "order.transfer", "order.server_add", "crm.edit"},
       /* requirePin */ {"reservation.cancel"},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Waiter,
       /* allow */ {"order.create", "course.timer_edit", "order.void_line_pre", "order.transfer",
         "order.merge", "order.server_add", "order.server_remove", "report.my_sales", "quiz.take",
         "check.split", "table.clean"},
       /* requirePin */ {"order.void_line_post", "order.discount_line", "order.discount_check",
         "order.server_shares", "order.move_line", "order.comp", "menu.stop_list",
         "pos.training_mode"},
       /* requireOwner */ {},
       /* deny */ {"payment.take", "payment.refund", "payment.void", "payment.house_account",
         "check.void", "check.reopen", "shift.open", "shift.close", "drawer.open_no_sale",
         "cash.payout", "cash.transfer"}},
      {Role::Bartender,
       /* allow */ {"order.create", "course.timer_edit", "order.void_line_pre", "check.split",
         "menu.stop_list", "control.log", "report.voids_view"},
       /* requirePin */ {"order.void_line_post", "order.move_line"},
       /* requireOwner */ {},
       /* deny */ {"payment.take"}},
      {Role::Runner,
       /* allow */ {"order.transfer"},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Cook,
       /* allow */ {"menu.stop_list", "inventory.waste", "control.log", "report.voids_view",
         "purchase_list.request"},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Pastry,
       /* allow */ {"menu.stop_list", "inventory.waste", "control.log", "report.voids_view"},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Cleaner,
       /* allow */ {"control.log", "report.voids_view"},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Courier,
       /* allow */ {},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Purchaser,
       /* allow */ {"inventory.receive", "expense.create", "purchase_list.buy",
         "staff_expense.create"},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Storekeeper,
       /* allow */ {"inventory.receive", "inventory.count", "inventory.waste",
         "inventory.transfer", "control.log", "report.voids_view", "purchase_list.confirm"},
       /* requirePin */ {},
       /* requireOwner */ {},
       /* deny */ {}},
      {Role::Cashier,
       /* allow */ {"payment.take", "fiscal.manual", "fiscal.retry", "shift.open", "shift.close",
         "drawer.open_no_sale", "cash.payout", "cash.transfer", "check.custom_line", "check.reprint",
         "advance.issue", "expense.create", "money_places.view", "day.close_request"},
       /* requirePin */ {"check.reopen"},
       /* requireOwner */ {},
       /* deny */ {}},
  };
  // The array converts to a span over its static storage, so nothing is copied per call.
  return MATRIX;
}

// Each accessor here spans a namespace-scope constexpr array, so the span stays valid for the
// whole program and its elements keep the order written in the tables above.
std::span<const LevelRow> levels() { return LEVELS; }
// Names and label keys can differ: waiter's label key is server and pastry's is pastryCook, so a
// role is found by name, not by labelKey. The owner is in this table but not in the matrix.
std::span<const RoleRow> roles() { return ROLES; }
std::span<const SectionRow> sections() { return SECTIONS; }
std::span<const KindRow> kinds() { return KINDS; }
std::span<const PermissionRow> permissions() { return PERMISSIONS; }
// The eleven names are plain text and must match rows in PERMISSIONS; this file does not check
// that.
std::span<const std::string_view> openViewPermissions() { return OPEN_VIEW_PERMISSIONS; }
// Two pairs, both for the cashier. Each names a permission from openViewPermissions, because
// defaultFor reads the exceptions only for open views.
std::span<const OpenViewException> openViewExceptions() { return OPEN_VIEW_EXCEPTIONS; }
// Twenty rows, each naming a different view, so every gated view here has a single gate;
// staff.view and schedule.view share schedule.edit. The gate for config.view is settings.edit,
// which is protected and allowed by no role in the matrix. For every role but the owner,
// config.view therefore derives deny unless an override sets config.view itself, which
// effectiveFor reads before the gates.
std::span<const ViewGate> viewGates() { return VIEW_GATES; }
// check.void keeps its registry row and its matrix entries (manager allow, waiter deny). This list
// is separate from those, and permissions.cpp never reads it, so it changes no level computed
// there.
std::span<const std::string_view> hiddenPermissions() { return HIDDEN_PERMISSIONS; }

}  // namespace kavrol::permission_table
