import { describe, expect, it } from 'vitest';
import { ApprovalGate, type ApprovalNotice, ApprovingOrders } from '../src/approvals/approvalGate';
import { ApprovalPort, type ApprovalPortDeps } from '../src/approvals/approvalPort';
import { PendingApprovals } from '../src/approvals/pendingApprovals';
import type { PosEvent } from '../src/core/events';
import type { Level } from '../src/core/permissions';
import { ApiError, OfflineError } from '../src/hub/call';
import { addLineStep, openTableStep, voidStep } from '../src/orders/orderSteps';
import { META_APPROVALS } from '../src/store/store';
import { memoryStore } from '../src/store/memoryStore';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('approval rules, shared table with the native tests and the hub', () => {
  it.each(caseTable('approvals.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

const WAITER = 'waiter-1';
const MANAGER = 'manager-1';
const MANAGER_PIN = '1111';
const VOID_PRE = 'order.void_line_pre';
const ORDER = '0193b7a2-1000-7000-8000-0000000000a1';
const LINE = '0193b7a2-2000-7000-8000-0000000000b1';

type HubAnswer = (body: { permission: string; pin: string; scope: unknown }) => unknown;

// A terminal with one open order of one line, the waiter signed in, and a hub
// that answers token requests with `hub` (a value, or a thrown failure).
function terminal(hub: HubAnswer, levels: Record<string, Level> = { [WAITER]: 'require_pin' }) {
  const context = { employeeId: WAITER };
  const opened = openTableStep(
    {
      orderId: ORDER,
      checkId: 'check-1',
      tableIds: ['t1'],
      guestCount: 2,
      openedAt: 0,
      serverId: WAITER,
      serviceChargeBp: 0,
    },
    context,
  );
  const added = addLineStep(
    opened.state,
    { lineId: LINE, menuItemId: 'dish', name: 'Osh', unitPrice: 3_500_000, taxRateBp: 1200 },
    context,
  )!;
  const queued: PosEvent[] = [];
  const sink = {
    push: (...events: PosEvent[]) => void queued.push(...events),
    get pushed() {
      return queued.length;
    },
  };
  const orders = new ApprovingOrders({ [ORDER]: added.state }, sink);
  const asked: { permission: string; pin: string; scope: unknown; auth: unknown }[] = [];
  const deps: ApprovalPortDeps = {
    checkApprover: async (pin) =>
      pin === MANAGER_PIN ? { ok: true, id: MANAGER, allowed: true } : { ok: false, reason: 'wrong' },
    levelOf: (id) => levels[id] ?? 'deny',
    sessionFor: async (id) => (id === WAITER ? 'waiter-session' : null),
    call: async <T>(_path: string, options: { body?: unknown; auth?: unknown }) => {
      const body = options.body as { permission: string; pin: string; scope: unknown };
      asked.push({ ...body, auth: options.auth });
      return hub(body) as T;
    },
  };
  const store = memoryStore();
  const pending = new PendingApprovals(store);
  const notices: ApprovalNotice[] = [];
  let syncs = 0;
  let ids = 0;
  const gate = new ApprovalGate({
    orders,
    port: new ApprovalPort(deps),
    pending,
    sync: () => void (syncs += 1),
    newId: () => `item-${++ids}`,
    now: () => 1_700_000_000_000,
    notify: (n) => void notices.push(n),
  });
  let acted = 0;
  const removeLine = (pin: string) =>
    gate.submit({
      permission: VOID_PRE,
      pin,
      label: 'Stol 1 · Osh',
      orderId: ORDER,
      act: (approverId) => {
        acted += 1;
        const state = orders.order(ORDER)!;
        orders.apply(voidStep(state, [LINE], { stage: 'pre_send', authorizedBy: approverId }, context));
      },
    });
  return {
    gate,
    orders,
    queued,
    asked,
    store,
    pending,
    notices,
    removeLine,
    syncs: () => syncs,
    acted: () => acted,
    lineStatus: () => orders.order(ORDER)?.lines.find((l) => l.lineId === LINE)?.status,
  };
}

const tokenAnswer = () => ({ authorization_token: 'tok-1', authorized_by: MANAGER, expires_in: 120 });

describe('the approval step', () => {
  it('asks for one token with the exact scope at the fourth digit, then applies and queues the event with it', async () => {
    const t = terminal(tokenAnswer);
    expect(await t.removeLine(MANAGER_PIN)).toBe('ok');
    expect(t.asked).toEqual([
      {
        permission: VOID_PRE,
        pin: MANAGER_PIN,
        scope: { aggregate_id: ORDER, line_id: LINE },
        auth: { staff: 'waiter-session' },
      },
    ]);
    expect(t.lineStatus()).toBe('voided');
    expect(t.queued).toHaveLength(1);
    expect(t.queued[0]).toMatchObject({
      type: 'order.line_voided',
      employee_id: WAITER,
      payload: { line_id: LINE, authorization_token: 'tok-1' },
    });
    expect(JSON.stringify(t.queued)).not.toContain(MANAGER_PIN);
    expect(t.syncs()).toBe(1);
  });

  it('keeps the prompt open on a wrong PIN without running the action or asking the hub', async () => {
    const t = terminal(tokenAnswer);
    expect(await t.removeLine('2222')).toBe('wrong');
    expect([t.acted(), t.asked.length, t.queued.length, t.lineStatus()]).toEqual([0, 0, 0, 'new']);
  });

  it('needs no token when the actor is allowed', async () => {
    const t = terminal(tokenAnswer, { [WAITER]: 'allow' });
    expect(await t.removeLine(MANAGER_PIN)).toBe('ok');
    expect(t.asked).toEqual([]);
    expect(t.queued[0].payload).not.toHaveProperty('authorization_token');
  });

  it.each([
    ['a refusal of the hub', new ApiError(403, 'FORBIDDEN', 'ruxsat yoʻq'), 'wrong', 'approvalRejected'],
    ['a lock at the hub', new ApiError(429, 'PIN_LOCKED', 'kuting'), 'wrong', 'approvalBlocked'],
    ['a lock for every device', new ApiError(429, 'PIN_TENANT_LOCKED', 'egasi'), 'wrong', 'approvalTenantLocked'],
  ])('applies and queues nothing after %s', async (_, failure, outcome, notice) => {
    const t = terminal(() => {
      throw failure;
    });
    expect(await t.removeLine(MANAGER_PIN)).toBe(outcome);
    expect(t.notices).toEqual([notice]);
    expect([t.queued.length, t.lineStatus(), t.pending.items.length]).toEqual([0, 'new', 0]);
  });

  it('waits in the stored list while the hub is unreachable, and is queued once approved later', async () => {
    let online = false;
    const t = terminal(() => {
      if (!online) throw new OfflineError(new Error('fetch failed'));
      return tokenAnswer();
    });
    expect(await t.removeLine(MANAGER_PIN)).toBe('pending');
    expect([t.queued.length, t.lineStatus()]).toEqual([0, 'new']);
    const stored = (await t.store.getMeta(META_APPROVALS))!;
    expect(stored).not.toContain(MANAGER_PIN);
    const again = new PendingApprovals(t.store);
    await again.load();
    expect(again.items).toEqual([
      expect.objectContaining({
        permission: VOID_PRE,
        actorId: WAITER,
        label: 'Stol 1 · Osh',
        orderId: ORDER,
        tokenIndexes: [0],
      }),
    ]);
    expect(again.items[0].events[0].payload).not.toHaveProperty('authorization_token');

    expect(await t.gate.resolve(t.pending.items[0], '2222')).toBe('wrong');
    expect(await t.gate.resolve(t.pending.items[0], MANAGER_PIN)).toBe('approvalOffline');
    online = true;
    expect(await t.gate.resolve(t.pending.items[0], MANAGER_PIN)).toBe('ok');
    expect(t.queued).toEqual([
      {
        ...again.items[0].events[0],
        payload: { ...(again.items[0].events[0].payload as object), authorization_token: 'tok-1' },
      },
    ]);
    expect(t.lineStatus()).toBe('voided');
    expect(t.pending.items).toEqual([]);
    expect(await t.store.getMeta(META_APPROVALS)).toBeNull();
  });
});
