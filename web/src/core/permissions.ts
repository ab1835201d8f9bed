// Permission levels from the core's registry, the same rules the hub enforces.
// Anything not granted is denied; the owner always has everything. Unknown
// roles, permissions and levels resolve to "deny".
import { CoreError, callCore } from './core';

export type Level = 'allow' | 'require_pin' | 'require_owner' | 'deny';

export type RoleName =
  | 'owner'
  | 'manager'
  | 'accountant'
  | 'host'
  | 'waiter'
  | 'bartender'
  | 'runner'
  | 'cook'
  | 'pastry'
  | 'cleaner'
  | 'courier'
  | 'purchaser'
  | 'storekeeper'
  | 'cashier';

// Tenant overrides of the system roles, as overridesFromRows builds them:
// role → permission → level.
export type OverrideTable = Partial<Record<string, Partial<Record<string, Level>>>>;

// A stored override row. Rows may come from a newer hub, so they are texts.
export interface OverrideRow {
  role: string;
  permission: string;
  level: string;
}

// A role as the owner defined it; a custom role may be based on a system role.
export interface RoleDefinition {
  isOwner?: boolean;
  template?: string | null;
  rows?: Record<string, string>;
}

// An approval token: one permission, valid while now is before `expiry` (ms).
export interface AuthzToken {
  permission: string;
  expiry: number;
}

export interface AuthzContext {
  role: string;
  overrides?: OverrideTable | null;
  token?: AuthzToken | null;
  ownerSession?: boolean;
}

// One row of the hub's role-levels table (only non-deny levels are listed).
export interface RoleLevelsRow {
  role_id: string;
  key: string;
  name?: string;
  is_owner: boolean;
  levels: Record<string, string>;
}

// The three tables the terminal resolves levels from (besides the employee's
// own overrides): tenant overrides and, when the hub sent them, role levels.
export interface AccessTables {
  overrides: OverrideTable;
  roleLevels?: RoleLevelsRow[] | null;
}

// What the staff list says about an employee's access.
export interface StaffAccess {
  role: string;
  roleId?: string;
  overrides?: Record<string, string>;
}

export type OverrideProblem = 'OWNER_FIXED' | 'PROTECTED_NEEDS_APPROVAL';
export type AuthzCode = 'FORBIDDEN' | 'PIN_REQUIRED' | 'OWNER_REQUIRED';

// An action refused by authorize; the message is "<code>: <permission>".
export class AuthzError extends CoreError {
  constructor(
    readonly code: AuthzCode,
    readonly permission: string,
  ) {
    super(`${code}: ${permission}`);
    this.name = 'AuthzError';
  }
}

export interface PermissionInfo {
  name: string;
  section: string;
  kind: 'view' | 'edit' | 'approve' | 'danger';
  protected: boolean;
  hidden: boolean;
  openView: boolean;
  gates: string[];
}

export interface PermissionCatalog {
  levels: { name: Level; rank: number; label: string }[];
  roles: { name: RoleName; label: string }[];
  permissions: PermissionInfo[]; // registry order
  authzTokenTtlMs: number;
}

export const isRoleName = (name: unknown): boolean => callCore('isRoleName', [name]);
export const isPermissionName = (name: unknown): boolean => callCore('isPermissionName', [name]);
export const isLevelName = (name: unknown): boolean => callCore('isLevelName', [name]);
export const levelDominates = (actor: string, target: string): boolean => callCore('levelDominates', [actor, target]);

export const defaultLevel = (role: string, permission: string): Level => callCore('defaultLevel', [role, permission]);
export const effectiveLevel = (definition: RoleDefinition, permission: string): Level =>
  callCore('effectiveLevel', [definition, permission]);
export const levelFor = (role: string, permission: string, overrides?: OverrideTable | null): Level =>
  callCore('levelFor', [role, permission, overrides ?? null]);

export const overrideProblem = (role: string, permission: string, level: string): OverrideProblem | null =>
  callCore('overrideProblem', [role, permission, level]);
export const overridesFromRows = (rows: readonly OverrideRow[] | null | undefined): OverrideTable =>
  callCore('overridesFromRows', [rows ?? null]);

const REFUSAL = /^(FORBIDDEN|PIN_REQUIRED|OWNER_REQUIRED): (.*)$/s;

// Passes, or throws AuthzError with the refusal's code and permission.
export function authorize(context: AuthzContext, permission: string, now: number): void {
  try {
    callCore('authorize', [context, permission, now]);
  } catch (e) {
    const refusal = e instanceof CoreError ? REFUSAL.exec(e.message) : null;
    if (refusal) throw new AuthzError(refusal[1] as AuthzCode, refusal[2]);
    throw e;
  }
}

// The approver is the actor: not blocked, but the owner must be alerted.
export const isSelfApproved = (authorizedBy: string | null | undefined, actor: string | null | undefined): boolean =>
  callCore('isSelfApproved', [authorizedBy ?? null, actor ?? null]);

// The level of an employee as the terminal decides it. Any error is "deny".
export function levelOf(tables: AccessTables, employee: StaffAccess, permission: string): Level {
  try {
    return callCore('levelOf', [tables, employee, permission]);
  } catch {
    return 'deny';
  }
}

let catalog: PermissionCatalog | null = null;

// Levels, roles with their label keys, and every permission with its section,
// kind and flags. The registry never changes while the page runs.
export function permissionCatalog(): PermissionCatalog {
  catalog ??= callCore<PermissionCatalog>('permissionCatalog', []);
  return catalog;
}
