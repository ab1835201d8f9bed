import { describe, expect, it } from 'vitest';
import {
  activeCategoryOf,
  applyFloor,
  areaHours,
  canJoin,
  compareTableNumber,
  floorView,
  initialFloor,
  moveOrderTo,
  navCategories,
  readPlanTurn,
  visibleCategories,
  visibleFloor,
  writePlanTurn,
} from '../src/core/floor';
import type { AreaRow, TableRow } from '../src/store/store';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('floor rules, shared table with the native tests', () => {
  it.each(caseTable('floor.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  it('sort table labels naturally', () => {
    expect(['T10', 'T2', 'Bar', 'T1', '25'].sort(compareTableNumber)).toEqual(['25', 'Bar', 'T1', 'T2', 'T10']);
  });

  it('read the local weekday and minute of a date', () => {
    const area: AreaRow = { id: 'a', name: { uz: 'Zal' }, sortOrder: 1, schedule: { mon: [['22:00', '02:00']] } };
    expect(areaHours(area, new Date(2024, 0, 2, 1, 30))).toEqual({ open: true }); // Tuesday 01:30
    expect(areaHours(area, new Date(2024, 0, 2, 2, 0))).toEqual({ open: false });
    expect(areaHours(area, new Date(2024, 0, 1, 21, 59))).toEqual({ open: false, opensAt: '22:00' });
  });

  it('settle the active category and build the navigation rows', () => {
    const categories = [
      { id: 'food', name: { uz: 'Taom' }, sortOrder: 1 },
      { id: 'hot', name: { uz: 'Issiq' }, sortOrder: 2, parentId: 'food' },
    ];
    const items = [{ categoryId: 'hot' }, { categoryId: 'food' }];
    const visible = visibleCategories(categories, items);
    expect(visible.map((c) => [c.id, c.depth, c.header])).toEqual([
      ['food', 0, false],
      ['hot', 1, false],
    ]);
    expect(activeCategoryOf(visible, null)).toBe('own:food');
    expect(navCategories(visible, 'own:food', items).map((c) => [c.id, c.count])).toEqual([
      ['food', 2],
      ['own:food', 1],
      ['hot', 1],
    ]);
  });
});

describe('plan turn per area', () => {
  const memory = () => {
    const data = new Map<string, string>();
    return {
      data,
      getItem: (k: string) => data.get(k) ?? null,
      setItem: (k: string, v: string) => void data.set(k, v),
    };
  };

  it('is kept under the area key and read back', () => {
    const storage = memory();
    writePlanTurn('hall-1', '270', storage);
    expect(storage.data.get('pos.planRotation.hall-1')).toBe('270');
    expect(readPlanTurn('hall-1', storage)).toBe('270');
    expect(readPlanTurn('hall-2', storage)).toBe('0');
  });

  it('never reads the old key without an area, nor a value that is not a turn', () => {
    const storage = memory();
    storage.setItem('pos.planRotation', '90');
    storage.setItem('pos.planRotation.hall-1', '45');
    expect(readPlanTurn('hall-1', storage)).toBe('0');
  });

  it('falls back to "0" and ignores failures when the storage refuses', () => {
    const refusing = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('denied');
      },
    };
    expect(readPlanTurn('hall-1', refusing)).toBe('0');
    expect(() => writePlanTurn('hall-1', '90', refusing)).not.toThrow();
    expect(readPlanTurn('hall-1', null)).toBe('0');
  });
});

describe('tables from the open orders', () => {
  const NOW = Date.UTC(2024, 0, 1, 20, 0, 0);
  const table = (id: string, extra: Partial<TableRow> = {}): TableRow => ({
    id,
    label: id.toUpperCase(),
    areaId: 'hall',
    joinable: true,
    joinGroup: 'g',
    ...extra,
  });
  const tables = [
    table('t1'),
    table('t2', { dirtySince: '2024-01-01T19:00:00.000Z' }),
    table('t3'),
    table('vip', { joinable: false }),
  ];
  const order = {
    orderId: 'o1',
    checks: [{ checkId: 'c1', status: 'open' }],
    tableIds: ['t1'],
    guestCount: 3,
    openedAt: NOW - 45 * 60_000,
    servers: ['e1'],
    lines: [{ lineId: 'l1', menuItemId: 'm', name: 'Palov', unitPrice: 4_500_000, taxRateBp: 1_200, qty: 2 }].map(
      (l) => ({ ...l, status: 'sent', checkId: 'c1' }),
    ),
    calc: { taxRateBp: 1_200, taxInclusive: true, serviceChargeBp: 1_000, cashRoundingUnit: 100_000 },
  };

  it('derive free, dirty and occupied tiles with amount, minutes and waiter', () => {
    const views = floorView(tables, { o1: order }, NOW);
    expect(views.t1).toMatchObject({ state: 'occupied', orderId: 'o1', amount: 9_900_000, openedMinutes: 45 });
    expect(views.t1).toMatchObject({ guests: 3, serverId: 'e1', group: ['T1'], secondary: false });
    expect(views.t2.state).toBe('dirty');
    expect(views.t3).toMatchObject({ state: 'free', group: ['T3'] });
    expect(canJoin(order, views.vip, tables)).toBe('not-joinable');
    expect(canJoin(order, views.t3, tables)).toBeNull();
  });

  it('move an order with its events and keep a removed table while the order is open', () => {
    const views = floorView(tables, { o1: order }, NOW);
    const moved = moveOrderTo(order, views.t3, { now: () => NOW });
    expect(moved?.state.tableIds).toEqual(['t3']);
    expect(moved?.events.map((e) => [e.type, e.payload])).toEqual([
      ['table.joined', { table_id: 't3' }],
      ['table.left', { table_id: 't1' }],
    ]);
    const hall: AreaRow = { id: 'hall', name: { uz: 'Zal' }, sortOrder: 1 };
    const floor = applyFloor(initialFloor([hall], tables), [hall], tables.slice(0, 2));
    expect(visibleFloor(floor, { o1: moved!.state }).tables.map((t) => t.id)).toEqual(['t1', 't2', 't3']);
    expect(visibleFloor(floor, {}).tables.map((t) => t.id)).toEqual(['t1', 't2']);
  });
});
