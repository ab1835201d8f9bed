import { describe, expect, it } from 'vitest';
import { ApiError, OfflineError } from '../src/hub/call';
import { lineAmount, mealsOf, staffMealPort, tiyinOf } from '../src/orders/staffMeals';

describe('staff meal amounts', () => {
  it.each([
    [4_500_000, 4_500_000],
    ['4500000', 4_500_000],
    ['4500000.00', 4_500_000],
    [' 12 ', 12],
    ['4500000.5', null],
    ['45,00', null],
    ['abc', null],
    [1.5, null],
    [null, null],
    ['99999999999999999999', null],
  ])('%j reads as %j', (value, tiyin) => expect(tiyinOf(value)).toBe(tiyin));

  it('an unreadable payable stays unreadable (never 0), and so does its line amount', () => {
    const [meal] = mealsOf({
      meals: [{ id: 'm', employee_name: 'Ali', payable: 'n/a', lines: [{ name: 'Osh', qty: 2, unit_price: 'x' }] }],
    });
    expect(meal.payable).toBeNull();
    expect(lineAmount(meal.lines[0])).toBeNull();
    expect(lineAmount({ name: 'Osh', qty: 3, unitPrice: 2_500_000 })).toBe(7_500_000);
  });
});

describe('staff meal port', () => {
  function rig(answer: (path: string, body: unknown) => Promise<unknown>) {
    const sent: { path: string; body: unknown }[] = [];
    let signal = () => {};
    const port = staffMealPort({
      sessionFor: async () => 's',
      call: async <T>(path: string, options: { body?: unknown }) => {
        sent.push({ path, body: options.body });
        return (await answer(path, options.body)) as T;
      },
      allowed: () => true,
      signals: (listener) => {
        signal = listener;
        return () => {};
      },
    });
    return { port, sent, signal: () => signal() };
  }

  it.each([
    ['no answer', new OfflineError(), 'offline'],
    ['a session to renew', new ApiError(401, 'UNAUTHENTICATED', 'x'), 'session'],
    ['not allowed', new ApiError(403, 'FORBIDDEN', 'x'), 'forbidden'],
    ['decided by another cashier', new ApiError(409, 'MEAL_NOT_PENDING', 'x'), 'decided'],
    ['anything else', new ApiError(500, 'X', 'x'), 'other'],
  ])('%s is told as %s', async (_, error, word) => {
    const { port } = rig(() => Promise.reject(error));
    expect(await port.approve('c', 'm1', 'cash')).toEqual({ ok: false, error: word });
  });

  it('rejects with a reason of spaces as an empty body', async () => {
    const { port, sent } = rig(async () => ({ meals: [] }));
    await port.reject('c', 'm1', '   ');
    expect(sent[0]).toEqual({ path: '/staff-meals/m1/reject', body: {} });
  });

  it('counts the queue and follows the hub’s signals once someone asked', async () => {
    let meals = [{ id: 'a' }, { id: 'b' }];
    const { port, signal } = rig(async () => ({ meals }));
    const heard: number[] = [];
    port.subscribe(() => heard.push(port.count()));
    await port.refresh('c');
    expect(port.count()).toBe(2);
    meals = [{ id: 'a' }];
    signal();
    await new Promise((r) => setTimeout(r, 0));
    expect(port.count()).toBe(1);
    expect(heard).toEqual([2, 2, 1]);
  });
});
