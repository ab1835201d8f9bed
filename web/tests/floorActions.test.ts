import { describe, expect, it } from 'vitest';
import { type TableView, floorView } from '../src/core/floor';
import { type OrderState, addLine, emptyOrder, lockCheck, withPayment } from '../src/core/orders';
import { guestEditMaximum, guestsStep } from '../src/floor/guestEdit';
import { type PickKind, mergeStep, pickCandidates, pickTap } from '../src/floor/pickMode';
import { planTableText, textTier } from '../src/floor/planText';
import { tableSheet } from '../src/floor/tableActions';
import { textsFor } from '../src/i18n/texts';
import type { TableRow } from '../src/store/store';
import { useCore } from './coreFixture';

useCore();

const NOW = Date.UTC(2024, 0, 1, 20, 0, 0);
const en = () => textsFor('en');

const table = (id: string, extra: Partial<TableRow> = {}): TableRow => ({
  id,
  label: id.toUpperCase(),
  areaId: 'hall',
  joinable: true,
  joinGroup: 'g',
  ...extra,
});

// T1+T2 hold order o1, T3 order o2, T4 and T5 are free, T6 is in another join
// group, VIP may not be joined, T7 waits for cleaning.
const TABLES = [
  table('t1', { seats: 4 }),
  table('t2'),
  table('t3'),
  table('t4', { seats: 6 }),
  table('t5'),
  table('t6', { joinGroup: 'terrace' }),
  table('vip', { joinable: false, seats: 10 }),
  table('t7', { dirtySince: '2024-01-01T19:00:00.000Z' }),
];

function world(o1: OrderState = emptyOrder('o1', 'c1', ['t1', 't2'], 3, NOW - 95 * 60_000, 'e1')) {
  const o2 = emptyOrder('o2', 'c2', ['t3'], 2, NOW - 10 * 60_000, 'e2');
  const orders = { o1, o2 };
  return { orders, tables: TABLES, views: floorView(TABLES, orders, NOW) };
}

describe('pick modes', () => {
  it.each<[PickKind, string[]]>([
    ['join', ['t4', 't5', 't7']],
    ['move', ['t4', 't5', 't6', 'vip', 't7']],
    ['merge', ['t3']],
  ])('%s: the candidates', (kind, ids) => {
    const w = world();
    expect([...pickCandidates(kind, w.orders.o1, w.views, w)].sort()).toEqual([...ids].sort());
  });

  it('a VIP order joins nothing', () => {
    const vip = emptyOrder('o1', 'c1', ['vip'], 3, NOW, 'e1');
    const w = world(vip);
    expect(pickCandidates('join', vip, w.views, w).size).toBe(0);
  });

  it.each<[PickKind, string, string | null]>([
    ['join', 't1', null], // the order's own table says nothing
    ['join', 'vip', 'VIP rooms are not joined with other tables'],
    ['join', 't6', 'Tables T1\u00a0and T6\u00a0cannot be joined'],
    ['join', 't3', 'Table T3\u00a0has another order'],
    ['move', 't3', 'Table T3\u00a0has another order'],
    ['move', 't2', null],
    ['merge', 't4', 'This table is free — pick an occupied table'],
    ['merge', 't2', null],
  ])('%s on %s is refused with: %s', (kind, target, text) => {
    const w = world();
    expect(
      pickTap({ kind, orderId: 'o1', refusal: null }, w.orders.o1, w.views[target], w, { now: () => NOW }, en()),
    ).toEqual({
      kind: 'refused',
      text,
    });
  });

  it.each<[string, (o: OrderState) => OrderState, string]>([
    [
      'a payment taken',
      (o) => withPayment(o, 'c2', { id: 'p1', tender: 'card', amount: 100, rounding: 0, received: 100, change: 0 }),
      'An order with a started payment or a locked check cannot be merged',
    ],
    [
      'its only check locked',
      (o) => lockCheck(o, 'c2'),
      'An order with a started payment or a locked check cannot be merged',
    ],
  ])('merging into an order with %s is refused', (_, change, text) => {
    const w = world();
    const w2 = { ...w, orders: { ...w.orders, o2: change(w.orders.o2) } };
    expect(w2.orders.o2).not.toBe(w.orders.o2);
    const outcome = pickTap(
      { kind: 'merge', orderId: 'o1', refusal: null },
      w.orders.o1,
      w.views.t3,
      w2,
      { now: () => NOW },
      en(),
    );
    expect(outcome).toEqual({ kind: 'refused', text });
  });

  it.each<[PickKind, string, string[], [string, string][]]>([
    ['join', 't4', ['t1', 't2', 't4'], [['table.joined', 't4']]],
    [
      'move',
      't5',
      ['t5'],
      [
        ['table.joined', 't5'],
        ['table.left', 't1'],
        ['table.left', 't2'],
      ],
    ],
  ])('%s to %s: the new tables and the events, in order', (kind, target, tableIds, events) => {
    const w = world();
    const outcome = pickTap(
      { kind, orderId: 'o1', refusal: null },
      w.orders.o1,
      w.views[target],
      w,
      { now: () => NOW },
      en(),
    );
    if (outcome.kind !== 'step') throw new Error(`refused: ${JSON.stringify(outcome)}`);
    expect(outcome.step.state.tableIds).toEqual(tableIds);
    expect(outcome.step.events.map((e) => [e.type, (e.payload as { table_id: string }).table_id])).toEqual(events);
  });

  it('a valid merge target asks for confirmation', () => {
    const w = world();
    expect(
      pickTap({ kind: 'merge', orderId: 'o1', refusal: null }, w.orders.o1, w.views.t3, w, { now: () => NOW }, en()),
    ).toEqual({
      kind: 'merge',
      fromOrderId: 'o1',
      intoOrderId: 'o2',
    });
  });
});

describe('merging orders', () => {
  it('the target takes the dishes, guests and tables, with one order.merged', () => {
    const dish = { lineId: 'l1', menuItemId: 'm1', name: 'Osh', unitPrice: 3_500_000, taxRateBp: 1200 };
    const from = addLine(emptyOrder('o1', 'c1', ['t1'], 2, NOW, 'e1'), dish, 2).state;
    const into = emptyOrder('o2', 'c2', ['t3'], 3, NOW, 'e2');
    const step = mergeStep(from, into, { now: () => NOW });
    expect(step?.state).toMatchObject({ orderId: 'o2', guestCount: 5, tableIds: ['t3', 't1'] });
    expect(step?.state.lines.map((l) => [l.name, l.qty])).toEqual([['Osh', 2]]);
    expect(step?.events.map((e) => [e.type, e.payload])).toEqual([
      ['order.merged', { from_order_id: 'o1', into_order_id: 'o2' }],
    ]);
  });

  it('a refused merge gives no step', () => {
    const order = emptyOrder('o1', 'c1', ['t1'], 2, NOW, 'e1');
    expect(mergeStep(order, order, { now: () => NOW })).toBeNull();
  });
});

describe('the table action sheet', () => {
  const entries = (view: TableView, order?: OrderState) =>
    tableSheet(view, order, TABLES, en()).entries.map((e) => (e.disabled ? `${e.label} (${e.disabled})` : e.label));

  it('a free table: open only, with its seats', () => {
    const w = world();
    expect(tableSheet(w.views.t4, undefined, TABLES, en())).toMatchObject({
      title: 'Table T4',
      status: 'Free · 6\u00a0seats',
    });
    expect(tableSheet(w.views.t5, undefined, TABLES, en()).status).toBe('Free');
    expect(tableSheet(w.views.t7, undefined, TABLES, en()).status).toBe('Needs cleaning');
    expect(entries(w.views.t4)).toEqual(['Open']);
  });

  it('joined tables: every action, one detach per table after the first', () => {
    const w = world(emptyOrder('o1', 'c1', ['t1', 't2', 't5'], 3, NOW, 'e1'));
    expect(tableSheet(w.views.t2, w.orders.o1, TABLES, en())).toMatchObject({
      title: 'Table T1 + T2 + T5',
      status: 'Occupied · 3\u00a0guests',
    });
    expect(entries(w.views.t2, w.orders.o1)).toEqual([
      'Open',
      'Join tables',
      'Move to another table',
      'Merge orders',
      'Guest count',
      'Detach the table: T2',
      'Detach the table: T5',
    ]);
  });

  it('a VIP order keeps "Join tables" visible with its reason', () => {
    const w = world(emptyOrder('o1', 'c1', ['vip'], 1, NOW, 'e1'));
    expect(tableSheet(w.views.vip, w.orders.o1, TABLES, textsFor('ru')).status).toBe('Занят · 1\u00a0гость');
    expect(entries(w.views.vip, w.orders.o1)).toContain('Join tables (VIP rooms are not joined with other tables)');
  });
});

describe('guest count of an open order', () => {
  it.each<[string, string[], number, number]>([
    ['the first table’s seats', ['t4', 't1'], 2, 6],
    ['twelve when its seats are unknown', ['t2'], 3, 12],
    ['never below the count the order has', ['t1'], 9, 9],
    ['a large VIP room', ['vip'], 1, 10],
  ])('up to %s', (_, tableIds, guests, maximum) => {
    expect(guestEditMaximum(emptyOrder('o9', 'c9', tableIds, guests, NOW, 'e1'), TABLES)).toBe(maximum);
  });

  it('another count is one guests_changed; the same count is nothing', () => {
    const order = emptyOrder('o9', 'c9', ['t1'], 3, NOW, 'e1');
    expect(guestsStep(order, 3, { now: () => NOW })).toBeNull();
    const step = guestsStep(order, 5, { now: () => NOW, employeeId: 'e1' });
    expect(step?.state.guestCount).toBe(5);
    expect(step?.events.map((e) => [e.type, e.aggregate_id, e.payload])).toEqual([
      ['order.guests_changed', 'o9', { guest_count: 5 }],
    ]);
  });
});

describe('text on a table of the plan', () => {
  it.each<[number, number, string]>([
    [200, 57, 'bare'],
    [39, 100, 'bare'],
    [40, 58, 'narrow'],
    [69, 100, 'narrow'],
    [70, 58, 'status'],
    [115, 100, 'status'],
    [116, 58, 'details'],
  ])('%s × %s px on screen: %s', (w, h, tier) => {
    expect(textTier(w, h)).toBe(tier);
  });

  const nameOf = (id: string) => ({ e1: 'Jasur' })[id] ?? '';

  it('an occupied table over 90 minutes: a red badge with the time, not repeated; the waiter only with room', () => {
    const w = world();
    const view = { ...w.views.t1, amount: 7_700_000 };
    expect(planTableText(view, 'details', en(), nameOf)).toEqual({
      badge: { text: '1\u00a0h 35\u00a0min', alert: true },
      server: 'Jasur',
      amount: '77,000\u00a0UZS',
      accessible: 'Table T1 (T1 + T2), Jasur, 1\u00a0h 35\u00a0min, 77,000\u00a0UZS',
    });
    expect(planTableText(view, 'status', en(), nameOf)).toMatchObject({ amount: '77k', badge: { alert: true } });
    expect(planTableText(view, 'status', en(), nameOf).server).toBeUndefined();
    expect(planTableText(view, 'bare', en(), nameOf)).toEqual({
      amount: '77k',
      accessible: 'Table T1 (T1 + T2), Jasur, 1\u00a0h 35\u00a0min, 77,000\u00a0UZS',
    });
  });

  it.each<[string, Partial<TableView>, object]>([
    ['free with seats', { state: 'free' }, { status: '4\u00a0seats' }],
    ['dirty', { state: 'dirty' }, { status: 'Needs cleaning' }],
    [
      'occupied, course 1 served, 10 minutes',
      { state: 'occupied', phase: 'course1', openedMinutes: 10, amount: 0 },
      { status: 'Course 1 served', badge: { text: '10\u00a0min', alert: false } },
    ],
    [
      'paying: the badge says the check is out, the status the time',
      { state: 'paying', openedMinutes: 20 },
      { status: '20\u00a0min', badge: { text: 'Check printed', alert: false } },
    ],
    [
      'paying with the billed phase says it once',
      { state: 'paying', phase: 'billed', openedMinutes: 20 },
      { badge: { text: 'Check printed', alert: false } },
    ],
    [
      'damaged: said where the amount would be',
      { state: 'occupied', openedMinutes: 5, amount: 100, damaged: 'overflow' },
      { damaged: 'Order damaged', badge: { text: '5\u00a0min', alert: false } },
    ],
  ])('%s', (_, change, expected) => {
    const w = world();
    const { accessible: _a, ...text } = planTableText(
      { ...w.views.t1, group: ['T1'], ...change } as TableView,
      'status',
      en(),
      nameOf,
    );
    expect(text).toEqual(expected);
  });
});
