import { describe, expect, it } from 'vitest';
import {
  type EventContext,
  type PaymentCapturedPayload,
  checkLockedEvent,
  lineAddedEvent,
  moveOrderEvents,
  paymentEvents,
} from '../src/core/events';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

const TOTALS = {
  subtotal: 4_500_000,
  discount_total: 0,
  net_sales: 4_500_000,
  service_charge: 450_000,
  tax_amount: 530_357,
  grand_total: 4_950_000,
  rounding_amount: 50_000,
  payable: 5_000_000,
  tip: 0,
  calc_version: 'v1',
};

describe('event catalogue, shared table with the native tests', () => {
  it.each(caseTable('events.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  const line = {
    line_id: 'ln-1',
    menu_item_id: 'mi-1',
    name: 'Osh',
    qty: 1,
    unit_price: 3_800_000,
    tax_rate_bp: 1_200,
  };

  it('stamp the envelope from the context read at build time', () => {
    const context: EventContext = { now: () => 1_000 };
    const before = lineAddedEvent('ord-1', line, context);
    expect(before.occurred_at).toBe('1970-01-01T00:00:01.000Z');
    expect(before).not.toHaveProperty('employee_id');
    expect(before).not.toHaveProperty('device_clock_offset');
    expect(before.payload).toEqual(line);

    context.employeeId = 'emp-1';
    context.clockOffsetMs = 0;
    const after = lineAddedEvent('ord-1', { ...line, line_id: 'ln-2', modifiers: [], note: undefined }, context);
    expect(after.employee_id).toBe('emp-1');
    expect(after.device_clock_offset).toBe(0);
    expect(after.payload).toEqual({ ...line, line_id: 'ln-2' });
    expect(after.id).not.toBe(before.id);
    expect(after.idempotency_key).not.toBe(after.id);
  });

  it('use the system clock when the context has none', () => {
    const event = checkLockedEvent('chk-1', {});
    expect(event.occurred_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(event.id.slice(0, 8)).toBe(event.idempotency_key.slice(0, 8));
  });

  it('draw random bytes for every event of a batch', () => {
    const payment: PaymentCapturedPayload = { check_id: 'chk-1', tender_type: 'cash', amount: 5_000_000 };
    const close = paymentEvents('pay-1', payment, true, TOTALS, {});
    expect(close.map((e) => e.type)).toEqual(['check.locked', 'payment.captured', 'check.closed']);
    expect(close[1].payload).toEqual({ ...payment, rounding_amount: 0 });
    expect(new Set(close.map((e) => e.id)).size).toBe(3);

    expect(paymentEvents('pay-2', payment, false, null, {}).map((e) => e.type)).toEqual(['payment.captured']);

    const move = moveOrderEvents('ord-1', 't-9', ['t-1', 't-2', 't-3'], {});
    expect(move.map((e) => [e.type, e.aggregate_id, e.payload])).toEqual([
      ['table.joined', 'ord-1', { table_id: 't-9' }],
      ['table.left', 'ord-1', { table_id: 't-1' }],
      ['table.left', 'ord-1', { table_id: 't-2' }],
      ['table.left', 'ord-1', { table_id: 't-3' }],
    ]);
  });
});
