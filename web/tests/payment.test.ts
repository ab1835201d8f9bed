import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type CheckConfig, currentCalc, setTenantCalc } from '../src/core/checkCalc';
import { addLine, emptyOrder, type OrderState } from '../src/core/orders';
import { checkMoney, cashLine, closingPlan } from '../src/payment/payRules';
import { PaymentDesk } from '../src/payment/paymentDesk';
import { OpenOrders } from '../src/orders/openOrders';
import type { PosEvent } from '../src/core/events';
import { CASH_CHECK_FLOOR, answerOf, cashCheckApplies } from '../src/payment/cashLimit';
import { useCore } from './coreFixture';

useCore();

// 47 300 so'm with the cash rounding unit of 1 000 so'm, no service charge.
const CONFIG: CheckConfig = { taxRateBp: 1_200, taxInclusive: true, serviceChargeBp: 0, cashRoundingUnit: 100_000 };
let before: CheckConfig;
beforeAll(() => {
  before = currentCalc();
  setTenantCalc(CONFIG);
});
afterAll(() => void setTenantCalc(before));

function order(price = 4_730_000): OrderState {
  const s = emptyOrder('o1', 'c1', ['t1'], 2, 1_765_584_000_000, 'w1');
  return addLine(s, { lineId: 'l1', menuItemId: 'm1', name: 'Lagʻmon', unitPrice: price, taxRateBp: 1_200 }).state;
}

describe('the money of one check', () => {
  it.each([
    // tender, received, payable, rounding, the plan's amount, change or short
    ['cash', 5_000_000, 4_700_000, -30_000, 4_700_000, { change: 300_000 }],
    ['cash', 4_700_000, 4_700_000, -30_000, 4_700_000, { change: 0 }],
    ['cash', 4_000_000, 4_700_000, -30_000, null, { short: 700_000 }],
    ['card', 0, 4_730_000, 0, 4_730_000, null],
    ['click', 0, 4_730_000, 0, 4_730_000, null],
  ] as const)('%s, %i received', (tender, received, payable, rounding, amount, line) => {
    const s = order();
    const money = checkMoney(s, s.checks[0], tender);
    expect(money.totals.payable).toBe(payable);
    expect(money.totals.rounding_amount).toBe(rounding);
    expect(closingPlan(money, tender, received)?.amount ?? null).toBe(amount);
    if (line) expect(cashLine(money, received)).toEqual(line);
  });
});

describe('taking a payment', () => {
  function desk() {
    const pushed: PosEvent[] = [];
    const orders = new OpenOrders(
      { o1: order() },
      {
        push: (...events) => void pushed.push(...events),
        get pushed() {
          return pushed.length;
        },
      },
    );
    let synced = 0;
    return {
      desk: new PaymentDesk({ orders, context: () => ({ employeeId: 'e1' }), syncNow: () => synced++ }),
      orders,
      pushed,
      synced: () => synced,
    };
  }

  it('books the close batch once, and a second tap takes nothing', () => {
    const t = desk();
    const s = t.orders.order('o1')!;
    const plan = closingPlan(checkMoney(s, s.checks[0], 'cash'), 'cash', 5_000_000)!;
    expect(t.desk.take('o1', 'c1', 'p1', plan)).toBe(true);
    expect(t.pushed.map((e) => e.type)).toEqual(['check.locked', 'payment.captured', 'check.closed']);
    expect(t.pushed[1].payload).toMatchObject({ amount: 4_700_000, rounding_amount: -30_000, change_amount: 300_000 });
    expect(t.pushed[2].payload).toMatchObject({ totals: { payable: 4_700_000, grand_total: 4_730_000 } });
    expect(t.synced()).toBe(1);
    // The same id again, and a new id on the paid check.
    expect(t.desk.take('o1', 'c1', 'p1', plan)).toBe(false);
    expect(t.desk.take('o1', 'c1', 'p2', plan)).toBe(false);
    expect(t.pushed).toHaveLength(3);
    expect(t.orders.order('o1')!.checks[0].status).toBe('paid');
    t.desk.leave('o1');
    expect(t.orders.order('o1')).toBeUndefined();
  });
});

describe('the cash-limit check', () => {
  it.each([
    ['online cash at the floor', true, 'cash', CASH_CHECK_FLOOR, true],
    ['one tiyin below the floor', true, 'cash', CASH_CHECK_FLOOR - 100, false],
    ['offline', false, 'cash', CASH_CHECK_FLOOR, false],
    ['card', true, 'card', CASH_CHECK_FLOOR, false],
  ] as const)('%s', (_, online, tender, payable, asked) =>
    expect(cashCheckApplies(online, tender, payable)).toBe(asked),
  );

  it.each([
    ['allowed', { allowed: true }, { kind: 'allowed' }],
    [
      'refused',
      { allowed: false, code: 'UP246_CASH_LIMIT', details: { ikpu_code: '102', amount: 9, limit: 5 } },
      { kind: 'refused', code: '102', amount: 9, limit: 5 },
    ],
    ['another refusal', { allowed: false, code: 'OTHER' }, { kind: 'unknown' }],
    ['nothing readable', null, { kind: 'unknown' }],
  ] as const)('reads %s', (_, body, answer) => expect(answerOf(body)).toEqual(answer));
});
