import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { STAFF, event, linkedHub } from '../testkit/hub.mjs';
import { approval, closingBatch, orderWith, pushed, staffCall } from '../testkit/checks.mjs';

const DAY_MS = 24 * 3_600_000;

// Reopening a paid check: always with a manager's token, sent straight to
// the events endpoint. The check comes back open without its payments, its
// order back on the floor, and the device hears what was cancelled.
describe('reopening a paid check at the hub', () => {
  let t;
  let device;
  let waiter;
  let manager;
  before(async () => {
    ({ t, device, session: waiter } = await linkedHub());
    manager = await t.signIn(device, STAFF.manager.pin);
  });
  after(() => t.close());

  let nextTable = 0;
  async function paidCheck(parts = [{ tender: 'card' }]) {
    const tableId = t.hub.state.sections.tables[nextTable++].id;
    const order = orderWith(t, { tableIds: [tableId] });
    const answer = await pushed(t, device, waiter, [
      ...order.events,
      ...closingBatch(t, order.state(), order.checkId, parts),
    ]);
    assert.deepEqual(answer.rejected, []);
    return { ...order, tableId };
  }

  async function reopenEvent(checkId, { token = true } = {}) {
    const authorization = token ? await approval(t, manager, 'check.reopen', { aggregate_id: checkId }) : undefined;
    return event(
      'check.reopened',
      'check',
      checkId,
      {
        check_id: checkId,
        reason: 'reopenReasonWrongTender',
        ...(authorization ? { authorization_token: authorization } : {}),
      },
      { employee_id: STAFF.manager.id },
    );
  }

  it('opens a card-paid check again, voids its payment, puts the order back on the floor and says so', async () => {
    const check = await paidCheck([
      { tender: 'card', amount: 5_000_000 },
      { tender: 'cash', amount: 4_570_000 },
    ]);
    const reopen = await reopenEvent(check.checkId);
    const answer = await pushed(t, device, manager, [reopen]);
    assert.deepEqual(answer.rejected, []);
    assert.deepEqual(answer.notices, [
      {
        id: reopen.id,
        code: 'CHECK_REOPEN_DONE',
        details: {
          check_id: check.checkId,
          order_id: check.orderId,
          previous_total: 9_570_000,
          previous_payments: [
            { tender_type: 'card', amount: 5_000_000 },
            { tender_type: 'cash', amount: 4_570_000 },
          ],
          terminal_note: true,
          fiscal_note: false,
        },
      },
    ]);
    const again = await pushed(t, device, manager, [reopen]);
    assert.deepEqual([again.accepted, again.notices], [[reopen.id], answer.notices]);

    const snapshot = await t.request('GET', '/sync/snapshot?scope=pos', { auth: t.deviceAuth(device) });
    const rows = snapshot.body.open_orders;
    assert.ok(rows.orders.some((o) => o.id === check.orderId));
    assert.deepEqual(
      rows.checks.filter((c) => c.order_id === check.orderId).map((c) => c.status),
      ['open'],
    );
    assert.equal(rows.payments.filter((p) => p.check_id === check.checkId).length, 0);
    const detail = (await staffCall(t, manager, 'GET', `/orders/${check.orderId}`)).body;
    assert.deepEqual(
      detail.payments.map((p) => [p.status, p.refundable]),
      [
        ['voided', 0],
        ['voided', 0],
      ],
    );
    // Paid again by card, it closes as a new check closing.
    const state = t.hub.book.orders[check.orderId];
    const closed = await pushed(t, device, waiter, closingBatch(t, state, check.checkId, [{ tender: 'card' }]));
    assert.deepEqual(closed.rejected, []);
    const list = await staffCall(t, manager, 'GET', '/orders?status=closed');
    const row = list.body.orders.find((o) => o.id === check.orderId).checks[0];
    assert.deepEqual([row.status, row.paid_total, row.tenders], ['paid', 9_570_000, ['card']]);
  });

  it('tells of a fiscal number recorded before, and no terminal warning for cash', async () => {
    const check = await paidCheck([{ tender: 'cash' }]);
    const queue = await staffCall(t, manager, 'GET', '/fiscal/queue?status=manual_required');
    const row = queue.body.rows.find((r) => r.check_id === check.checkId);
    await staffCall(t, manager, 'POST', `/fiscal/${row.id}/manual`, { fiscal_number: '000123' });
    const answer = await pushed(t, device, manager, [await reopenEvent(check.checkId)]);
    const { terminal_note: terminal, fiscal_note: fiscal } = answer.notices[0].details;
    assert.deepEqual([terminal, fiscal], [false, true]);
  });

  it('refuses what cannot be reopened, and answers a refused reopen sent again the same', async () => {
    const refunded = await paidCheck();
    const figures = (
      await staffCall(t, manager, 'POST', `/checks/${refunded.checkId}/refund-preview`, {
        line_ids: [refunded.lineIds[0]],
      })
    ).body.amounts;
    const refund = await pushed(t, device, manager, [
      event(
        'refund.issued',
        'check',
        refunded.checkId,
        { check_id: refunded.checkId, line_ids: [refunded.lineIds[0]], amounts: figures, reason: 'reasonQualityIssue' },
        { employee_id: STAFF.manager.id },
      ),
    ]);
    assert.deepEqual(refund.rejected, [], 'a manager refunds without a token');
    const occupied = await paidCheck();
    const next = orderWith(t, { tableIds: [occupied.tableId] });
    await pushed(t, device, waiter, next.events);
    const open = orderWith(t);
    await pushed(t, device, waiter, open.events);
    const yesterday = await paidCheck();
    const plain = await paidCheck();
    /** @type {[string, any, string][]} */
    const cases = [
      ['a check with a refund', await reopenEvent(refunded.checkId), 'INVALID_TRANSITION'],
      ['a check still open', await reopenEvent(open.checkId), 'INVALID_TRANSITION'],
      ['a table taken since', await reopenEvent(occupied.checkId), 'REOPEN_TABLE_OCCUPIED'],
      ['an unknown check', await reopenEvent(randomUUID()), 'NOT_FOUND'],
      ['no approval token, even for a manager', await reopenEvent(plain.checkId, { token: false }), 'PIN_REQUIRED'],
    ];
    for (const [what, e, code] of cases) {
      const answer = await pushed(t, device, manager, [e]);
      assert.deepEqual(
        answer.rejected.map((r) => r.code),
        [code],
        what,
      );
    }
    // A refusal the hub is told to give (e.g. a fiscalized check) is answered again to a resend.
    const forced = await t.admin('POST', '/reopen/refuse', { code: 'REOPEN_FISCALIZED' });
    assert.equal(forced.status, 200, forced.text);
    const fiscalized = await reopenEvent(yesterday.checkId);
    for (let i = 0; i < 2; i++) {
      const answer = await pushed(t, device, manager, [fiscalized]);
      assert.deepEqual(
        answer.rejected.map((r) => r.code),
        ['REOPEN_FISCALIZED'],
      );
    }
    // The next business day, yesterday's check belongs to a closed shift.
    t.clock.now += DAY_MS;
    manager = await t.signIn(device, STAFF.manager.pin);
    const late = await pushed(t, device, manager, [await reopenEvent(yesterday.checkId)]);
    assert.deepEqual(
      late.rejected.map((r) => r.code),
      ['REOPEN_SHIFT_CLOSED'],
    );
  });
});
