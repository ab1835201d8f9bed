import { describe, expect, it } from 'vitest';
import { PendingApprovals } from '../src/approvals/pendingApprovals';
import { requeueRejected } from '../src/approvals/rejectedRequeue';
import {
  reapprovalActionKey,
  reapprovalLabel,
  reapprovalPermission,
  reasonText,
  rejectedLine,
} from '../src/approvals/rejectedRules';
import type { PosEvent } from '../src/core/events';
import { settleRejections } from '../src/hub/rejectedJournal';
import type { ArchivedRejection, RejectedItem } from '../src/hub/syncRules';
import { textsFor } from '../src/i18n/texts';
import { META_APPROVALS } from '../src/store/store';
import { memoryStore } from '../src/store/memoryStore';
import { useCore } from './coreFixture';

useCore();

const en = textsFor('en');

function event(type: string, payload: Record<string, unknown> = {}, id = 'e1'): PosEvent {
  return {
    id,
    type,
    aggregate_type: type.startsWith('payment.') ? 'payment' : 'order',
    aggregate_id: 'agg-1',
    occurred_at: '2026-12-14T10:00:00.000Z',
    employee_id: 'waiter-1',
    payload,
    idempotency_key: `k-${id}`,
  } as PosEvent;
}

const item = (e: PosEvent, code: string, permission?: string, message = 'hub words'): RejectedItem => ({
  event: e,
  code,
  message,
  ...(permission ? { permission } : {}),
});

describe('which rejected events are approved again, and under which permission', () => {
  it.each([
    [
      'the hub names it',
      item(event('order.line_voided'), 'PIN_REQUIRED', 'order.void_line_post'),
      'order.void_line_post',
    ],
    [
      'the void of a sent line, by the core rule',
      item(event('order.line_voided', { stage: 'post_send' }), 'AUTHZ_EXPIRED'),
      'order.void_line_post',
    ],
    ['a spent token on a discount', item(event('order.discounted'), 'AUTHZ_USED'), 'order.discount_check'],
    [
      'a payment on account whose token expired',
      item(event('payment.captured', { tender_type: 'house_account', amount: 100 }), 'AUTHZ_EXPIRED'),
      'payment.house_account',
    ],
    ['an invalid token on a comp', item(event('order.line_comped'), 'AUTHZ_INVALID'), 'order.comp'],
    ['an owner approval', item(event('order.line_moved'), 'OWNER_REQUIRED'), 'order.move_line'],
    ['not allowed at all', item(event('refund.issued'), 'FORBIDDEN'), 'payment.refund'],
    ['a token for another action stays rejected', item(event('order.discounted'), 'AUTHZ_SCOPE'), null],
    [
      'a business refusal stays rejected',
      item(event('order.discounted'), 'INVALID_TRANSITION', 'order.discount_check'),
      null,
    ],
    [
      'a cash payment needs no approval',
      item(event('payment.captured', { tender_type: 'cash' }), 'PIN_REQUIRED'),
      null,
    ],
  ] as const)('%s', (_, rejected, permission) => {
    expect(reapprovalPermission(rejected, {})).toBe(permission);
  });
});

describe('the banner names the action waiting for approval', () => {
  it.each([
    [event('order.line_voided', { stage: 'pre_send' }), 'Remove an unsent line'],
    [event('order.line_voided', { stage: 'post_send' }), 'Void a sent line'],
    [event('order.cancelled'), 'Cancel the order'],
    [event('refund.issued'), 'Refund'],
    [event('order.server_shares_set'), 'Table shares'],
    [event('order.lines_moved'), 'Move dishes'],
    [event('order.line_comped'), 'Gift dish'],
    [event('order.line_takeaway_set'), 'Mark as to go'],
    [event('order.line_discounted'), 'Discount on a dish'],
    [event('order.discounted'), 'Discount on the check'],
    [event('payment.captured'), 'Payment on account'],
  ])('%#: %s', (e, label) => {
    expect(reapprovalLabel(e, null, en)).toBe(label);
  });

  it('puts the tables first when they are known', () => {
    expect(reapprovalLabel(event('order.line_comped'), '5 + 6', en)).toBe('5 + 6 · Gift dish');
    expect(reapprovalActionKey(event('check.split'))).toBe('reapproveOther');
  });
});

describe('a line of the rejected list: the place, what failed and why', () => {
  it.each([
    [
      item(event('order.line_added', { name: 'Plov' }), 'LINE_EXISTS', undefined, 'qator bor'),
      '5',
      'Table 5 · Plov\u00A0was not added — qator bor',
    ],
    [
      item(event('order.fired'), 'INVALID_TRANSITION', undefined, 'buyurtma yakunlangan'),
      null,
      'Not sent to the kitchen — the order is already closed',
    ],
    [
      item(event('order.line_voided'), 'FORBIDDEN'),
      null,
      'The void did not go through — You are not allowed to do this. If needed, ask a manager or the owner for permission.',
    ],
    [
      item(event('order.discounted'), 'AUTHZ_SCOPE'),
      null,
      'The discount did not go through — The approval was given for a different action — do it again',
    ],
    [
      item(event('payment.captured'), 'DAY_CLOSED'),
      null,
      'The payment was not recorded — The day is closed — the action is saved on the server and waits for the manager’s approval',
    ],
    [
      item(event('order.server_shares_set'), 'SHARES_SUM_INVALID'),
      '2',
      'Table 2 · Waiter shares — The shares do not add up to 100%',
    ],
    [
      item(event('order.guest_set'), 'UNKNOWN_GUEST', undefined, 'mehmon topilmadi'),
      null,
      'The action did not go through — mehmon topilmadi',
    ],
  ] as const)('%#', (rejected, tables, line) => {
    expect(rejectedLine(rejected, tables, en)).toBe(line);
  });

  it('gives every approval code a text in each language', () => {
    for (const locale of ['uz', 'ru', 'en'] as const) {
      for (const code of [
        'PIN_REQUIRED',
        'AUTHZ_EXPIRED',
        'AUTHZ_USED',
        'AUTHZ_INVALID',
        'OWNER_REQUIRED',
        'AUTHZ_SCOPE',
      ]) {
        expect(reasonText({ code, message: 'hub words' }, textsFor(locale))).not.toBe('hub words');
      }
    }
  });
});

describe('sending rejected events back for approval', () => {
  const deps = (pending: PendingApprovals) => ({
    pending,
    factsOf: () => ({}),
    labelOf: (e: PosEvent) => reapprovalLabel(e, null, en),
    newId: () => 'item-1',
    now: () => 42,
  });

  it('puts an approval problem back without its token, once, and leaves the rest', async () => {
    const store = memoryStore();
    const pending = new PendingApprovals(store);
    const voided = event(
      'order.line_voided',
      { stage: 'post_send', line_id: 'l1', authorization_token: 'spent' },
      'v1',
    );
    const items = [
      item(voided, 'AUTHZ_USED', 'order.void_line_post'),
      item(event('order.fired', {}, 'f1'), 'INVALID_TRANSITION'),
    ];

    expect(await requeueRejected(items, deps(pending))).toEqual(['v1']);
    // A second pass (a restart before the journal was written) adds nothing.
    expect(await requeueRejected(items, deps(pending))).toEqual(['v1']);

    expect(JSON.parse((await store.getMeta(META_APPROVALS))!)).toEqual([
      {
        id: 'item-1',
        permission: 'order.void_line_post',
        actorId: 'waiter-1',
        label: 'Void a sent line',
        orderId: 'agg-1',
        events: [{ ...voided, payload: { stage: 'post_send', line_id: 'l1' } }],
        tokenIndexes: [0],
        createdAt: 42,
      },
    ]);
  });

  it('keeps what was waiting before, though the stored list is read late', async () => {
    const store = memoryStore();
    const earlier = {
      id: 'old',
      permission: 'order.comp',
      actorId: 'waiter-1',
      label: 'Gift dish',
      events: [event('order.line_comped', {}, 'c1')],
      tokenIndexes: [0],
      createdAt: 1,
    };
    await store.setMeta(META_APPROVALS, JSON.stringify([earlier]));
    // The shell's reading of the list answers only after the refusal was put back.
    let release = () => {};
    const late = new Promise<void>((resolve) => (release = resolve));
    let reads = 0;
    const slow = {
      ...store,
      getMeta: async (key: Parameters<typeof store.getMeta>[0]) => {
        const value = await store.getMeta(key);
        if (reads++ === 0) await late;
        return value;
      },
    };
    const pending = new PendingApprovals(slow);
    const shell = pending.load();
    const back = pending
      .load()
      .then(() =>
        requeueRejected(
          [item(event('order.line_voided', {}, 'v1'), 'PIN_REQUIRED', 'order.void_line_post')],
          deps(pending),
        ),
      );
    setTimeout(release, 0);
    await Promise.all([shell, back]);
    expect(pending.items.map((i) => i.id)).toEqual(['old', 'item-1']);
    expect(JSON.parse((await store.getMeta(META_APPROVALS))!).map((i: { id: string }) => i.id)).toEqual([
      'old',
      'item-1',
    ]);
  });

  it('takes settled rejections out of the journal and marks them seen in the archive', () => {
    const a = event('order.line_voided', {}, 'a');
    const b = event('order.fired', {}, 'b');
    const archived = (e: PosEvent): ArchivedRejection => ({
      event: e,
      code: 'X',
      message: '',
      at: '',
      acked: false,
      held: false,
    });
    const settled = settleRejections([item(a, 'PIN_REQUIRED'), item(b, 'X')], [archived(a), archived(b)], ['a']);
    expect(settled.journal.map((i) => i.event.id)).toEqual(['b']);
    expect(settled.archive.map((e) => [e.event.id, e.acked])).toEqual([
      ['a', true],
      ['b', false],
    ]);
  });
});
