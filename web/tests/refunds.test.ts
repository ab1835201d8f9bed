import { describe, expect, it } from 'vitest';
import type { PosEvent } from '../src/core/events';
import { ApiError, OfflineError } from '../src/hub/call';
import { staffCallError } from '../src/hub/staffError';
import { type HistoryCheck, historyOf, matchesSearch } from '../src/refunds/history';
import { canContinue, previewOf, refundPayload, setKey, shownPlan } from '../src/refunds/refundPlan';
import { pushOutcome, refundPort } from '../src/refunds/refundPort';
import { reopenRefusalText, reopenedNoteKept, reopenedNoteOf } from '../src/refunds/reopenRules';
import { REOPEN_TRIES, ReopenSender, reopenAnswerOf } from '../src/refunds/reopenSend';
import { caseTable, useCore } from './coreFixture';

useCore();

// The worked example of the shared refund table: two live lines (l1, l2), a voided one, cash and card.
const detail = caseTable('split.json').find((c) => c.fn === 'refundAmounts')!.args[0] as Record<string, unknown>;

const card = (over: Partial<HistoryCheck> = {}): HistoryCheck => ({
  orderId: 'o1',
  orderNumber: '0412',
  tables: ['12', '3'],
  serverName: 'Adam Karimov',
  checkId: 'c1',
  seq: 1,
  multi: false,
  status: 'paid',
  grandTotal: 18_500_000,
  refundedTotal: 0,
  at: null,
  tenders: ['cash'],
  ...over,
});

describe('search over the closed checks', () => {
  it.each([
    ['', true],
    ['12 adam', true],
    ['  ADAM   12 ', true],
    ['185', true],
    ['185000', true],
    ['1850001', false],
    ['0412', true],
    ['12 bobur', false],
    ['karimov 3', true],
  ])('%j matches: %s', (query, matched) => expect(matchesSearch(card(), query)).toBe(matched));
});

describe('the hub’s list of closed checks', () => {
  it('gives one card per listed check, names the check of a split order, and leaves out what is not a check', () => {
    const cards = historyOf({
      business_day: '2026-12-14',
      orders: [
        {
          id: 'o1',
          order_number: 412,
          tables: [12, '3'],
          server_name: 'Adam',
          closed_at: '2026-12-14T10:00:00Z',
          checks: [
            { id: 'c1', seq: 1, status: 'paid', grand_total: '18500000', tenders: ['cash', 7] },
            { id: 'c2', seq: 2, status: 'open', grand_total: 100 },
            { id: 'c3', seq: 3, status: 'partially_refunded', grand_total: 100, closed_at: '2026-12-14T11:00:00Z' },
          ],
        },
        { checks: [{ id: 'x', status: 'paid' }] },
        'nonsense',
      ],
    });
    expect(cards.map((c) => [c.checkId, c.status, c.multi, c.grandTotal, c.at, c.tenders])).toEqual([
      ['c1', 'paid', true, 18_500_000, '2026-12-14T10:00:00Z', ['cash']],
      ['c3', 'partially_refunded', true, 100, '2026-12-14T11:00:00Z', []],
    ]);
    expect(cards[0].tables).toEqual(['12', '3']);
    expect(cards[0].orderNumber).toBe('412');
  });
});

describe('the refund dialog’s figures', () => {
  const preview = (lineIds: string[], total: number, refundable = 10_400_000) =>
    previewOf({
      check_id: 'c1',
      line_ids: lineIds,
      last: false,
      status_after: 'partially_refunded',
      amounts: { refund_net_sales: 1, refund_service_charge: 0, refund_tax: 0, refund_grand_total: total },
      payments: [
        { id: 'p1', tender_type: 'cash', refundable: 2_000_000 },
        { id: 'p2', tender_type: 'card', refundable },
      ],
    });

  it('shows the local plan until the preview of this very set has come', () => {
    const local = shownPlan(detail, 'c1', ['l1'], null);
    expect(local.fromHub).toBe(false);
    expect(local.amounts.refund_grand_total).toBe(8_910_000);
    expect(local.source?.paymentId).toBe('p2');
    expect(local.statusAfter).toBe('partially_refunded');
    // A preview of another set does not count.
    expect(shownPlan(detail, 'c1', ['l1'], preview(['l1', 'l2'], 5)).fromHub).toBe(false);
    const hub = shownPlan(detail, 'c1', ['l1'], preview(['l1'], 8_910_001));
    expect([hub.fromHub, hub.amounts.refund_grand_total, hub.source?.paymentId]).toEqual([true, 8_910_001, 'p2']);
  });

  it('says "refunded" when every live line is chosen, and the whole remainder is refunded', () => {
    const all = shownPlan(detail, 'c1', ['l2', 'l1'], null);
    expect(all.statusAfter).toBe('refunded');
    expect(setKey(['l2', 'l1'])).toBe(setKey(['l1', 'l2']));
  });

  it('has no payload, and no "Continue", when no payment covers the amount', () => {
    const uncovered = shownPlan(detail, 'c1', ['l1'], preview(['l1'], 8_910_000, 100));
    expect(uncovered.source).toBeNull();
    expect(canContinue(uncovered, 'reasonQualityIssue')).toBe(false);
    expect(refundPayload('c1', ['l1'], uncovered, 'reasonQualityIssue')).toBeNull();
    const covered = shownPlan(detail, 'c1', ['l1'], null);
    expect(canContinue(covered, null)).toBe(false);
    expect(canContinue(covered, 'reasonQualityIssue')).toBe(true);
    expect(refundPayload('c1', ['l1'], covered, 'reasonQualityIssue — x')).toEqual({
      check_id: 'c1',
      line_ids: ['l1'],
      amounts: covered.amounts,
      reason: 'reasonQualityIssue — x',
      payment_id: 'p2',
    });
  });

  it.each([
    ['no amounts', { status_after: 'refunded', line_ids: [] }],
    ['an unknown status', { status_after: 'closed', line_ids: [], amounts: {} }],
  ])('reads no preview from an answer with %s', (_, answer) => expect(previewOf(answer)).toBeNull());
});

describe('what became of a pushed refund', () => {
  it.each([
    [true, false, 'unsent'],
    [true, true, 'unsent'],
    [false, true, 'rejected'],
    [false, false, 'sent'],
  ] as const)('still queued %s, rejected %s: %s', (queued, rejected, outcome) =>
    expect(pushOutcome(queued, rejected)).toBe(outcome),
  );

  it('is "sent" only after the push, and never while the event is still queued', async () => {
    const steps: string[] = [];
    let queued = true;
    const port = refundPort({
      sessionFor: async () => 's',
      call: async () => ({}) as never,
      levelOf: () => 'deny',
      mayTakePayments: () => true,
      online: () => true,
      context: (employeeId) => ({ employeeId }),
      approvals: { approve: async () => ({ ok: false, reason: 'wrong' }) },
      pendingEvents: () => [],
      queue: () => {},
      sync: async () => void steps.push('push'),
      notYetTaken: async (ids) => (queued ? [...ids] : []),
      rejectedIds: () => [],
      postEvents: async () => ({}),
      snapshot: async () => {},
    });
    expect(await port.pushed('r1')).toBe('unsent');
    queued = false;
    expect(await port.pushed('r1')).toBe('sent');
    expect(steps).toEqual(['push', 'push']);
    // A cashier may not refund alone, but asks through a manager.
    expect([port.mayRefund('cashier'), port.refundsAlone('cashier')]).toEqual([true, false]);
  });
});

describe('reopening', () => {
  const event = (id: string, reason = 'reopenReasonWrongTender'): PosEvent => ({
    id,
    type: 'check.reopened',
    aggregate_type: 'check',
    aggregate_id: 'c1',
    occurred_at: '2026-12-14T10:00:00.000Z',
    payload: { check_id: 'c1', reason },
    idempotency_key: `k-${id}`,
  });
  const done = (id: string) => ({
    accepted: [id],
    rejected: [],
    notices: [
      {
        id,
        code: 'CHECK_REOPEN_DONE',
        details: {
          previous_total: 500,
          previous_payments: [{ tender_type: 'card', amount: 500 }],
          terminal_note: true,
        },
      },
    ],
  });

  it('sends the same event again when no answer came, and keeps its card warning', async () => {
    const sent: PosEvent[] = [];
    let answers = 0;
    const post = async (body: { events: PosEvent[] }) => {
      sent.push(...body.events);
      if (++answers < 2) throw new OfflineError(new Error('timed out'));
      return done(body.events[0].id);
    };
    const answer = await new ReopenSender().send(event('e1'), post);
    expect(sent.map((e) => e.id)).toEqual(['e1', 'e1']);
    expect(answer.kind).toBe('ok');
    const note = reopenedNoteOf('o1', answer.kind === 'ok' ? answer.details : null);
    expect(note.cardPayments).toEqual([{ tender: 'card', amount: 500 }]);
    expect(reopenedNoteKept(note, null)).toBe(true);
  });

  it('asks about the earlier event on the next tap when the hub never answered', async () => {
    const sender = new ReopenSender();
    const ids: string[] = [];
    const offline = async (body: { events: PosEvent[] }) => {
      ids.push(body.events[0].id);
      throw new OfflineError();
    };
    expect(await sender.send(event('e1'), offline)).toEqual({ kind: 'offline' });
    expect(ids).toEqual(Array(REOPEN_TRIES).fill('e1'));
    const answer = await sender.send(event('e2', 'reasonGuestChanged'), async (body) => {
      expect(body.events[0].payload).toEqual({ check_id: 'c1', reason: 'reasonGuestChanged' });
      return done(body.events[0].id);
    });
    expect(answer.kind).toBe('ok');
    // Answered: the next reopen of the check is a new one.
    const after: string[] = [];
    await sender.send(event('e3'), async (body) => (after.push(body.events[0].id), done(body.events[0].id)));
    expect(after).toEqual(['e3']);
  });

  it.each([
    ['REOPEN_FISCALIZED', 'reopenRejFiscalized'],
    ['REOPEN_SHIFT_CLOSED', 'reopenRejShift'],
    ['DAY_CLOSED', 'reopenRejShift'],
    ['REOPEN_TABLE_OCCUPIED', 'reopenRejTable'],
    ['PAYROLL_LOCKED', 'reopenRejPayroll'],
    ['COMMISSION_ALREADY_RELEASED', 'reopenRejPayroll'],
    ['REOPEN_HOUSE_SETTLED', 'reopenRejHouse'],
    ['INVALID_TRANSITION', 'reopenRejNotPaid'],
    ['SOMETHING_NEW', 'reopenRejOther'],
  ])('a refusal %s reads %s', (code, text) => {
    expect(reopenAnswerOf({ accepted: [], rejected: [{ id: 'e1', code }] }, 'e1')).toEqual({ kind: 'refused', code });
    expect(reopenRefusalText(code)).toBe(text);
  });

  it.each([
    [
      'card with the terminal note',
      { terminal_note: true, previous_payments: [{ tender_type: 'click', amount: 1 }] },
      1,
      true,
    ],
    ['card without the note', { previous_payments: [{ tender_type: 'card', amount: 1 }] }, 0, false],
    ['cash only', { terminal_note: true, previous_payments: [{ tender_type: 'cash', amount: 1 }] }, 0, false],
  ])('a reopened check paid by %s: card lines %d, kept after leaving: %s', (_, details, cards, kept) => {
    const note = reopenedNoteOf('o1', details);
    expect(note.cardPayments).toHaveLength(cards);
    expect(reopenedNoteKept(note, 'o1')).toBe(true);
    expect(reopenedNoteKept(note, null)).toBe(kept);
  });
});

describe('a staff call’s failure', () => {
  it.each([
    [new OfflineError(), 'offline'],
    [new ApiError(401, 'UNAUTHENTICATED', 'x'), 'session'],
    [new ApiError(403, 'FORBIDDEN', 'x'), 'forbidden'],
    [new ApiError(500, 'X', 'x'), 'other'],
    [new Error('x'), 'other'],
  ])('%s is %s', (error, kind) => expect(staffCallError(error)).toBe(kind));
});
