// The hall as the shell shows it: the area in view, the lines of each tile,
// and a hall that keeps working when one order's figures cannot be computed.
import { describe, expect, it } from 'vitest';
import { type TableView, floorView } from '../src/core/floor';
import { replayOrders } from '../src/core/orders';
import type { PosEvent } from '../src/events/envelope';
import type { LogLevel } from '../src/hub/logSink';
import { textsFor } from '../src/i18n/texts';
import { DamagedOrders, areaInView, tileLines } from '../src/shell/floorTiles';
import type { AreaRow, TableRow } from '../src/store/store';
import { useCore } from './coreFixture';

useCore();

const T = '2026-12-14T09:00:00.000Z';
const OUT_OF_RANGE = 'calcCheck: amount out of the safe integer range';

const area = (id: string): AreaRow => ({ id, name: { uz: id }, sortOrder: 1 });
const table = (id: string, extra: Partial<TableRow> = {}): TableRow => ({
  id,
  label: id.slice(1),
  areaId: 'hall',
  joinable: true,
  ...extra,
});

let n = 0;
function event(type: string, orderId: string, payload: Record<string, unknown>): PosEvent {
  n += 1;
  return {
    id: `e${n}`,
    type,
    aggregate_type: 'order',
    aggregate_id: orderId,
    occurred_at: T,
    payload,
    idempotency_key: `k${n}`,
  };
}

function order(orderId: string, tableId: string, qty: number, unitPrice: number): PosEvent[] {
  return [
    event('order.created', orderId, {
      check_id: `c-${orderId}`,
      table_ids: [tableId],
      guest_count: 2,
      server_id: 'w1',
    }),
    event('order.line_added', orderId, {
      line_id: `l-${orderId}`,
      menu_item_id: 'osh',
      name: 'Osh',
      qty,
      unit_price: unitPrice,
      tax_rate_bp: 1200,
    }),
  ];
}

describe('the area in view', () => {
  const areas = [area('hall'), area('terrace')];
  it.each([
    ['a chosen area that still exists stays', areas, 'terrace', 'terrace'],
    ['an area removed by an update gives way to the first', [area('hall')], 'terrace', 'hall'],
    ['nothing chosen yet: the first', areas, null, 'hall'],
    ['a hall without areas: none', [], 'terrace', null],
  ])('%s', (_, list, chosen, shown) => {
    expect(areaInView(list, chosen)).toBe(shown);
  });
});

describe('a tile', () => {
  const en = textsFor('en');
  const nameOf = (id: string) => (id === 'w1' ? 'Jasur' : '');
  const view = (v: Partial<TableView>): TableView => ({
    table: table('t1'),
    state: 'free',
    group: ['1'],
    secondary: false,
    ...v,
  });
  const busy = { orderId: 'o1', serverId: 'w1', openedMinutes: 25, amount: 4_500_000 };
  it.each<[string, Partial<TableView>, string[]]>([
    ['free, with its seats', { table: table('t1', { seats: 4 }) }, ['Free', '4\u00a0seats']],
    ['free, seats unknown', {}, ['Free']],
    ['dirty', { state: 'dirty' }, ['Needs cleaning']],
    [
      'occupied: waiter, sitting time, amount',
      { state: 'occupied', ...busy },
      ['Jasur', '25\u00a0min', '45,000\u00a0UZS'],
    ],
    [
      'occupied with a phase instead of the time',
      { state: 'occupied', ...busy, phase: 'course2' },
      ['Jasur', 'Course 2 served', '45,000\u00a0UZS'],
    ],
    [
      'occupied, billed',
      { state: 'occupied', ...busy, phase: 'billed' },
      ['Jasur', 'Check printed', '45,000\u00a0UZS'],
    ],
    ['occupied, paid', { state: 'occupied', ...busy, phase: 'paid' }, ['Jasur', 'Paid', '45,000\u00a0UZS']],
    [
      'a waiter the staff list does not know shows as the id',
      { state: 'occupied', ...busy, serverId: 'x9' },
      ['x9', '25\u00a0min', '45,000\u00a0UZS'],
    ],
    ['an amount of 0 is not written', { state: 'occupied', ...busy, amount: 0 }, ['Jasur', '25\u00a0min']],
    ['paying', { state: 'paying', ...busy }, ['Check printed', '45,000\u00a0UZS']],
    [
      'a damaged order says so instead of an amount',
      { state: 'occupied', ...busy, amount: undefined, damaged: OUT_OF_RANGE },
      ['Jasur', '25\u00a0min', 'Order damaged'],
    ],
    [
      'paying and damaged',
      { state: 'paying', ...busy, amount: undefined, damaged: OUT_OF_RANGE },
      ['Check printed', 'Order damaged'],
    ],
  ])('%s', (_, v, lines) => {
    expect(tileLines(view(v), en, nameOf)).toEqual(lines);
  });

  it.each([
    ['uz', ['Tozalash kerak'], ['Buyurtma shikastlangan']],
    ['ru', ['Нужна уборка'], ['Заказ повреждён']],
  ] as const)('speaks %s', (locale, dirty, damaged) => {
    const texts = textsFor(locale);
    expect(tileLines(view({ state: 'dirty' }), texts, nameOf)).toEqual(dirty);
    expect(tileLines(view({ state: 'paying', damaged: OUT_OF_RANGE }), texts, nameOf).slice(1)).toEqual(damaged);
  });
});

describe('a hall with one order whose amount leaves the safe range', () => {
  const tables = [table('t1'), table('t2'), table('t3', { dirtySince: T })];
  // 1 000 × 10^13 tiyin: more than any JSON number holds exactly.
  const replayed = () =>
    replayOrders([...order('o-good', 't1', 2, 3_500_000), ...order('o-bad', 't2', 1_000, 10_000_000_000_000)]);

  it('still shows every table; the bad order is marked on its own table', () => {
    const views = floorView(tables, replayed(), Date.parse(T));
    expect(Object.keys(views).sort()).toEqual(['t1', 't2', 't3']);
    expect(views.t1).toMatchObject({ state: 'occupied', orderId: 'o-good', amount: 7_000_000 });
    expect(views.t1.damaged).toBeUndefined();
    expect(views.t2).toMatchObject({
      state: 'occupied',
      orderId: 'o-bad',
      damaged: OUT_OF_RANGE,
      guests: 2,
      serverId: 'w1',
    });
    expect(views.t2.amount).toBeUndefined();
    expect(views.t3.state).toBe('dirty');
  });

  it('writes the bad order to the log once, with the refusal, however often the hall is drawn', () => {
    const lines: [LogLevel, string][] = [];
    const damaged = new DamagedOrders((level, line) => lines.push([level, line]));
    const orders = replayed();
    for (let i = 0; i < 3; i++) damaged.note(floorView(tables, orders, Date.parse(T) + i * 60_000));
    expect(lines).toEqual([['error', `zal: buyurtma o-bad summasi hisoblanmadi: ${OUT_OF_RANGE}`]]);
  });
});
