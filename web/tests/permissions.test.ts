import { describe, expect, it } from 'vitest';
import {
  AuthzError,
  authorize,
  defaultLevel,
  levelFor,
  levelOf,
  overridesFromRows,
  permissionCatalog,
} from '../src/core/permissions';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('permission rules, shared table with the native tests', () => {
  it.each(caseTable('permissions.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  it('resolve levels under tenant overrides', () => {
    const overrides = overridesFromRows([
      { role: 'waiter', permission: 'order.comp', level: 'allow' },
      { role: 'manager', permission: 'settings.edit', level: 'allow' },
    ]);
    expect(overrides).toEqual({ waiter: { 'order.comp': 'allow' } });
    expect(levelFor('waiter', 'order.comp', overrides)).toBe('allow');
    expect(levelFor('waiter', 'order.comp')).toBe(defaultLevel('waiter', 'order.comp'));
  });

  it('throw refusals as AuthzError with code and permission', () => {
    const now = 1_700_000_000_000;
    const token = { permission: 'order.discount_line', expiry: now + permissionCatalog().authzTokenTtlMs };
    expect(() => authorize({ role: 'waiter', token }, 'order.discount_line', now)).not.toThrow();
    try {
      authorize({ role: 'waiter', token }, 'order.discount_check', now);
      expect.unreachable();
    } catch (e) {
      expect(e).toBeInstanceOf(AuthzError);
      expect(e).toMatchObject({ code: 'PIN_REQUIRED', permission: 'order.discount_check' });
      expect((e as Error).message).toBe('PIN_REQUIRED: order.discount_check');
    }
  });

  it('resolve an employee to deny on any error', () => {
    const broken = { overrides: [] } as unknown as Parameters<typeof levelOf>[0];
    expect(levelOf(broken, { role: 'owner' }, 'order.create')).toBe('deny');
    expect(levelOf({ overrides: {} }, { role: 'owner' }, 'order.create')).toBe('allow');
  });

  it('list the registry with its label keys', () => {
    const catalog = permissionCatalog();
    expect(catalog.permissions).toHaveLength(145);
    expect(catalog.permissions[0]).toEqual({
      name: 'order.create',
      section: 'orders',
      kind: 'edit',
      protected: false,
      hidden: false,
      openView: false,
      gates: [],
    });
    expect(catalog.permissions.find((p) => p.name === 'crm.view')?.gates).toEqual(['crm.edit']);
    expect(catalog.roles.map((r) => r.name)).toHaveLength(14);
    expect(catalog.roles.find((r) => r.name === 'waiter')?.label).toBe('server');
    expect(catalog.levels.map((l) => l.name)).toEqual(['allow', 'require_pin', 'require_owner', 'deny']);
  });
});
