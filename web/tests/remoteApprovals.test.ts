import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApprovalGate, ApprovingOrders, type RemoteAsking } from '../src/approvals/approvalGate';
import { ApprovalPort } from '../src/approvals/approvalPort';
import { PendingApprovals } from '../src/approvals/pendingApprovals';
import { RemoteApprovals } from '../src/approvals/remoteApprovals';
import {
  POLL_MS,
  type RemoteEnd,
  claimFailureOf,
  firstEnd,
  messageOf,
  startFailureOf,
  stepOfLookFailure,
  stepOfView,
  timeLeft,
  timedOut,
} from '../src/approvals/remoteRules';
import type { PosEvent } from '../src/core/events';
import { ApiError, OfflineError } from '../src/hub/call';
import { addLineStep, openTableStep, sendStep, voidStep } from '../src/orders/orderSteps';
import { memoryStore } from '../src/store/memoryStore';
import { useCore } from './coreFixture';

useCore();

const hubError = (status: number, code = 'X') => new ApiError(status, code, code);

describe('what a look at a waiting request means', () => {
  it.each([
    ['approved: claim the token', { status: 'approved' }, { next: 'claim' }],
    ['still pending: wait', { status: 'pending' }, { next: 'wait' }],
    [
      'rejected with a reason',
      { status: 'rejected', reject_reason: 'not now' },
      { next: 'end', failure: 'rejected', reason: 'not now' },
    ],
    ['rejected without a reason', { status: 'rejected', reject_reason: null }, { next: 'end', failure: 'rejected' }],
    ['expired at the hub', { status: 'expired' }, { next: 'end', failure: 'expired' }],
    ['cancelled at the hub', { status: 'cancelled' }, { next: 'end', failure: 'cancelled' }],
    ['a status unknown to the terminal', { status: 'lost' }, { next: 'end', failure: 'failed' }],
  ] as const)('%s', (_, view, step) => {
    expect(stepOfView(view as never)).toEqual(step);
  });

  it.each([
    ['the hub is out of reach for a moment', new OfflineError(), { next: 'wait' }],
    ['the hub fails inside', hubError(503), { next: 'wait' }],
    ['the hub answers another refusal', hubError(409, 'BUSY'), { next: 'wait' }],
    ['the session is refused', hubError(401), { next: 'end', failure: 'failed' }],
    ['the hub does not know the request', hubError(404), { next: 'end', failure: 'failed' }],
    ['something that is no answer at all', new TypeError('bad'), { next: 'end', failure: 'failed' }],
  ])('%s', (_, error, step) => {
    expect(stepOfLookFailure(error)).toEqual(step);
  });
});

describe('failures to file or claim a request', () => {
  it.each([
    ['the actor needs no approval', hubError(409, 'APPROVAL_NOT_REQUIRED'), 'not_needed'],
    ['five requests wait already', hubError(409, 'REQUEST_PENDING_LIMIT'), 'too_many'],
    ['any other refusal', hubError(400, 'VALIDATION'), 'failed'],
    ['no answer', new OfflineError(), 'failed'],
  ])('filing: %s', (_, error, failure) => {
    expect(startFailureOf(error)).toBe(failure);
  });

  it.each([
    ['approved but claimed after the expiry', hubError(409, 'REQUEST_EXPIRED'), 'expired'],
    ['claimed twice', hubError(409, 'ALREADY_CLAIMED'), 'failed'],
    ['no answer', new OfflineError(), 'failed'],
  ])('claiming: %s', (_, error, failure) => {
    expect(claimFailureOf(error)).toBe(failure);
  });
});

describe('time', () => {
  it.each([
    ['before the expiry', 10_000, 9_000, false],
    ['just past the expiry: the last answer may still come', 10_000, 15_000, false],
    ['beyond the grace', 10_000, 15_001, true],
  ])('%s', (_, expiresAt, now, out) => {
    expect(timedOut(expiresAt, now)).toBe(out);
  });

  it.each([
    [180_000, '3:00'],
    [179_001, '3:00'],
    [65_000, '1:05'],
    [9_500, '0:10'],
    [0, '0:00'],
    [-4_000, '0:00'],
  ])('%i ms left show as %s', (ms, shown) => {
    expect(timeLeft(ms)).toBe(shown);
  });
});

describe('what the dialog says when no token came', () => {
  it.each<[string, RemoteEnd, ReturnType<typeof messageOf>]>([
    ['declined with a reason', { failure: 'rejected', reason: 'busy' }, { key: 'remoteRejected', reason: 'busy' }],
    ['declined', { failure: 'rejected' }, { key: 'remoteRejected' }],
    ['time ran out', { failure: 'expired' }, { key: 'remoteExpired' }],
    ['not sent', { failure: 'failed' }, { key: 'remoteFailed' }],
    ['not needed', { failure: 'not_needed' }, { key: 'remoteNotNeeded' }],
    ['too many waiting', { failure: 'too_many' }, { key: 'remoteTooMany' }],
    ['cancelled by the person: nothing', { failure: 'cancelled' }, null],
  ])('%s', (_, ended, message) => {
    expect(messageOf(ended)).toEqual(message);
  });

  it.each<[string, RemoteEnd[], RemoteEnd]>([
    ['a decline tells more than a failure', [{ failure: 'failed' }, { failure: 'rejected' }], { failure: 'rejected' }],
    ['a limit tells more than a failure', [{ failure: 'failed' }, { failure: 'too_many' }], { failure: 'too_many' }],
    ['not needed before the limit', [{ failure: 'too_many' }, { failure: 'not_needed' }], { failure: 'not_needed' }],
  ])('%s', (_, ends, first) => {
    expect(firstEnd(ends)).toEqual(first);
  });
});

// A waiter's order with one sent line, a gate with a phone approval against a
// hub kept in memory, and what reached the hub and the queue.
const WAITER = 'waiter-1';
const MANAGER = 'manager-1';
const ORDER = '0193b7a2-1000-7000-8000-0000000000a1';
const LINES = ['0193b7a2-2000-7000-8000-0000000000b1', '0193b7a2-2000-7000-8000-0000000000b2'];
const NOW = Date.parse('2026-12-14T10:00:00Z');

interface Filed {
  id: string;
  permission: string;
  scope: { aggregate_id: string; line_id?: string };
  status: string;
  reject_reason: string | null;
  claimed: boolean;
}

function phoneTerminal(waitingLimit = 5) {
  const context = { employeeId: WAITER };
  let state = openTableStep(
    {
      orderId: ORDER,
      checkId: 'c1',
      tableIds: ['t1'],
      guestCount: 2,
      openedAt: 0,
      serverId: WAITER,
      serviceChargeBp: 0,
    },
    context,
  ).state;
  for (const lineId of LINES) {
    state = addLineStep(
      state,
      { lineId, menuItemId: 'dish', name: 'Osh', unitPrice: 3_500_000, taxRateBp: 0 },
      context,
    )!.state;
  }
  state = sendStep(state, {}, context)!.state;
  const queued: PosEvent[] = [];
  const sink = {
    push: (...e: PosEvent[]) => void queued.push(...e),
    get pushed() {
      return queued.length;
    },
  };
  const orders = new ApprovingOrders({ [ORDER]: state }, sink);
  const filed: Filed[] = [];
  const deleted: string[] = [];
  let ids = 0;
  const remote = new RemoteApprovals({
    sessionFor: async (id) => (id === WAITER ? 'waiter-session' : null),
    newId: () => `request-${++ids}`,
    now: () => Date.now(),
    call: async <T>(path: string, options: { method?: string; body?: unknown }) => {
      const id = decodeURIComponent(path.split('/')[3] ?? '');
      const found = filed.find((r) => r.id === id);
      const view = (r: Filed) => ({ request: { ...r, expires_at: new Date(NOW + 180_000).toISOString() } });
      if (options.method === 'POST' && path === '/auth/authorize-requests') {
        if (filed.filter((r) => r.status === 'pending').length >= waitingLimit)
          throw hubError(409, 'REQUEST_PENDING_LIMIT');
        const r = { ...(options.body as Filed), status: 'pending', reject_reason: null, claimed: false };
        filed.push(r);
        return view(r) as T;
      }
      if (!found) throw hubError(404);
      if (options.method === 'DELETE') {
        deleted.push(id);
        found.status = 'cancelled';
        return view(found) as T;
      }
      if (path.endsWith('/claim')) {
        found.claimed = true;
        return { authorization_token: `token-${id}`, authorized_by: MANAGER, expires_in: 120 } as T;
      }
      return view(found) as T;
    },
  });
  let syncs = 0;
  const gate = new ApprovalGate({
    orders,
    port: new ApprovalPort({
      checkApprover: async () => ({ ok: false, reason: 'wrong' }),
      levelOf: () => 'require_pin',
      sessionFor: async () => 'waiter-session',
      call: async () => ({}) as never,
    }),
    pending: new PendingApprovals(memoryStore()),
    sync: () => void (syncs += 1),
    newId: () => 'item',
    now: () => NOW,
    notify: () => {},
    remote,
    online: () => true,
  });
  const approvers: string[] = [];
  const voidLines = (lineIds: string[]) =>
    gate.ask({
      permission: 'order.void_line_post',
      label: '1 · Osh',
      orderId: ORDER,
      act: (by) => {
        approvers.push(by);
        orders.apply(
          voidStep(orders.order(ORDER)!, lineIds, { stage: 'post_send', reason: 'quality', authorizedBy: by }, context),
        );
      },
    });
  const decide = (status: string, reason: string | null = null) => {
    for (const r of filed.filter((x) => x.status === 'pending')) Object.assign(r, { status, reject_reason: reason });
    remote.poke();
  };
  return { gate, orders, queued, filed, deleted, approvers, voidLines, decide, syncs: () => syncs };
}

describe('asking on the phone', () => {
  beforeEach(() => vi.useFakeTimers({ now: NOW }));
  afterEach(() => vi.useRealTimers());

  it('files one request per voided line with its exact scope, and once approved queues the void with the token', async () => {
    const t = phoneTerminal();
    const asking = (await t.voidLines(LINES)) as RemoteAsking;
    expect(t.filed.map((r) => [r.permission, r.scope])).toEqual(
      LINES.map((lineId) => [
        'order.void_line_post',
        expect.objectContaining({ aggregate_id: ORDER, line_id: lineId }),
      ]),
    );
    expect(asking.expiresAt).toBe(NOW + 180_000);
    // Nothing happened while the manager decides.
    expect(t.queued).toHaveLength(0);
    expect(t.orders.order(ORDER)!.lines.every((l) => l.status === 'sent')).toBe(true);

    t.decide('approved');
    expect(await asking.done).toBe('ok');
    expect(t.approvers).toEqual(['', MANAGER]);
    const payloads = t.queued.map((e) => [e.type, e.payload as Record<string, unknown>] as const);
    expect(payloads.map(([type, p]) => [type, p.authorization_token, p.authorized_by])).toEqual(
      LINES.map((_, i) => ['order.line_voided', `token-request-${i + 1}`, MANAGER]),
    );
    expect(t.orders.order(ORDER)!.lines.every((l) => l.status === 'voided')).toBe(true);
    expect(t.filed.every((r) => r.claimed)).toBe(true);
    expect(t.syncs()).toBe(1);
  });

  it('a declined request ends the wait with the reason, withdraws the others and changes nothing', async () => {
    const t = phoneTerminal();
    const asking = (await t.voidLines(LINES)) as RemoteAsking;
    t.filed[0].status = 'rejected';
    t.filed[0].reject_reason = 'ask the chef';
    await vi.advanceTimersByTimeAsync(POLL_MS);
    expect(await asking.done).toEqual({ failure: 'rejected', reason: 'ask the chef' });
    expect(t.deleted).toEqual(['request-1', 'request-2']);
    expect(t.queued).toHaveLength(0);
    expect(t.approvers).toEqual(['']);
  });

  it('the person cancelling withdraws every request at the hub', async () => {
    const t = phoneTerminal();
    const asking = (await t.voidLines(LINES)) as RemoteAsking;
    asking.cancel();
    expect(await asking.done).toEqual({ failure: 'cancelled' });
    expect(t.deleted).toEqual(['request-1', 'request-2']);
    expect(t.queued).toHaveLength(0);
  });

  it('a dialog closed as the manager approves claims nothing', async () => {
    const t = phoneTerminal();
    const asking = (await t.voidLines(LINES.slice(0, 1))) as RemoteAsking;
    t.decide('approved');
    asking.cancel();
    expect(await asking.done).toEqual({ failure: 'cancelled' });
    expect(t.filed[0].claimed).toBe(false);
    expect(t.queued).toHaveLength(0);
    expect(t.approvers).toEqual(['']);
  });

  it('the wait ends when the time ran out, with no answer from the phone', async () => {
    const t = phoneTerminal();
    const asking = (await t.voidLines(LINES.slice(0, 1))) as RemoteAsking;
    await vi.advanceTimersByTimeAsync(180_000 + 6_000);
    expect(await asking.done).toEqual({ failure: 'expired' });
    expect(t.queued).toHaveLength(0);
  });

  it('when the hub keeps too many waiting, the started requests are withdrawn', async () => {
    const t = phoneTerminal(1);
    expect(await t.voidLines(LINES)).toEqual({ failure: 'too_many' });
    expect(t.deleted).toEqual(['request-1']);
  });
});
