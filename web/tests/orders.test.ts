import { describe, expect, it } from 'vitest';
import { currentCalc, setTenantCalc } from '../src/core/checkCalc';
import {
  type OrderState,
  addLine,
  emptyOrder,
  groupLines,
  lineTotals,
  lockCheck,
  planPart,
  replayOrders,
  takePart,
  totals,
  withGuestCount,
  withLineQty,
} from '../src/core/orders';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('order replay, shared table with the native tests', () => {
  it.each(caseTable('replay.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('splits, mixed tender and refunds, shared table with the native tests', () => {
  it.each(caseTable('split.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

const dish = (lineId: string, unitPrice = 4_500_000) => ({
  lineId,
  menuItemId: 'adana',
  name: 'Adana',
  unitPrice,
  taxRateBp: 1_200,
});

function tableOrder(): OrderState {
  let s = emptyOrder('o1', 'c1', ['t1'], 2, 1_765_584_000_000, 'w1');
  s = addLine(s, dish('l1')).state;
  return addLine(s, dish('l2')).state;
}

describe('typed wrappers', () => {
  it('answer the same object when a state function refuses', () => {
    const s = tableOrder();
    expect(withGuestCount(s, 2)).toBe(s);
    expect(withLineQty(s, 'l1', 1_000)).toBe(s);
    const again = addLine(s, dish('l1'));
    expect(again.state).toBe(s);
    expect(again.line).toBeNull();
    expect(withLineQty(s, 'l1', 3)).not.toBe(s);
  });

  it('cache totals per state object and per tenant settings', () => {
    const s = tableOrder();
    const first = totals(s);
    expect(totals(s)).toBe(first);
    expect(first.grand_total).toBe(9_000_000);
    expect(groupLines(s, lineTotals(s)).map((r) => [r.key, r.qty, r.amount])).toEqual([['l1', 2, 9_000_000]]);

    const before = currentCalc();
    try {
      expect(setTenantCalc({ ...before, taxInclusive: false })).toBe(true);
      expect(totals(s).grand_total).toBe(10_080_000);
    } finally {
      setTenantCalc(before);
    }
    expect(totals(s).grand_total).toBe(9_000_000);
  });

  it('take a closing cash part with its events in one batch', () => {
    const s = tableOrder();
    const plan = planPart('cash', 10_000_000, 9_000_000, 100_000);
    expect(plan).toEqual({
      tender: 'cash',
      amount: 9_000_000,
      rounding: 0,
      received: 10_000_000,
      change: 1_000_000,
      final: true,
    });
    const taken = takePart(s, 'c1', 'p1', plan!, {
      now: () => 1_765_584_000_000,
      random: (n) => Uint8Array.from({ length: n }, (_, i) => i),
    });
    expect(taken?.events.map((e) => e.type)).toEqual(['check.locked', 'payment.captured', 'check.closed']);
    expect(taken?.state.checks[0].status).toBe('paid');
    expect(lockCheck(taken!.state, 'c1')).toBe(taken!.state);
  });

  it('replay the events of the page over an empty base', () => {
    const orders = replayOrders([
      {
        id: 'e1',
        type: 'order.created',
        aggregate_type: 'order',
        aggregate_id: 'o1',
        occurred_at: '2025-12-13T00:00:00.000Z',
        payload: { check_id: 'c1', table_ids: ['t1'], guest_count: 2 },
        idempotency_key: 'k1',
      },
    ]);
    expect(Object.keys(orders)).toEqual(['o1']);
    expect(orders.o1.openedAt).toBe(1_765_584_000_000);
  });
});
