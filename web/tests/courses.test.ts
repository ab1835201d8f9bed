import { describe, expect, it } from 'vitest';
import {
  COURSE_CHOICES,
  type CourseOrder,
  dueFirings,
  effectiveCourse,
  fireCourse,
  gapsFromSettings,
  loadOrderNumbers,
  openTakeaway,
  routedStation,
  sendToKitchen,
  takeawayLabel,
} from '../src/core/courses';
import { memoryStore } from '../src/store/memoryStore';
import { META_ORDER_SEQ } from '../src/store/store';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('courses, numbers and takeaway, shared table with the native tests', () => {
  it.each(caseTable('courses.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('station routing, shared table with the native tests', () => {
  it.each(caseTable('routing.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

describe('typed wrappers', () => {
  it('pick a course for every choice of the picker', () => {
    expect(COURSE_CHOICES.map((c) => effectiveCourse(c, 3))).toEqual([3, 1, 2, 3, 4, 5]);
  });

  it('route a menu row and keep takeaway orders on the dish station', () => {
    const dish = { id: 'plov', categoryId: 'hot', stationId: 'kitchen' };
    const routing = { routes: [{ scope: 'category' as const, scopeId: 'hot', areaId: 'A', stationId: 'hot-A' }] };
    expect(routedStation(dish, 'A', routing)).toBe('hot-A');
    expect(routedStation(dish, null, routing)).toBe('kitchen');
  });

  it('clean a customer label', () => {
    expect(takeawayLabel('  Ali   Vali ')).toBe('Ali Vali');
  });
});

describe('order numbers over the store', () => {
  it('continue after the largest known number and store each new counter', async () => {
    const store = memoryStore();
    await store.setMeta(META_ORDER_SEQ, '146');
    const numbers = await loadOrderNumbers(store, 'T02', [{ orderNumber: 'T02-000150-AB12CD' }, {}]);
    expect(numbers?.next()).toBe('T02-000151');
    expect(numbers?.next()).toBe('T02-000152');
    await Promise.resolve();
    expect(await store.getMeta(META_ORDER_SEQ)).toBe('152');
  });

  it('show the next number without taking it', async () => {
    const numbers = await loadOrderNumbers(memoryStore(), 'T02', []);
    expect([numbers?.peek(), numbers?.peek(), numbers?.next(), numbers?.peek()]).toEqual([
      'T02-000001',
      'T02-000001',
      'T02-000001',
      'T02-000002',
    ]);
  });

  it('number nothing without a terminal code', async () => {
    expect(await loadOrderNumbers(memoryStore(), null, [])).toBeNull();
  });

  it('keep counting in memory when the counter write fails', async () => {
    const failures: unknown[] = [];
    const store = {
      getMeta: async () => 'x1',
      setMeta: async () => {
        throw new Error('disk full');
      },
    };
    const numbers = await loadOrderNumbers(store, 'T02', [], (e) => failures.push(e));
    expect([numbers?.next(), numbers?.next()]).toEqual(['T02-000001', 'T02-000002']);
    await new Promise((r) => setTimeout(r, 0));
    expect(failures).toHaveLength(2);
  });
});

describe('course actions with their events', () => {
  const T0 = Date.UTC(2024, 0, 1, 12, 0, 0);
  const line = (lineId: string, courseNo: number) => ({
    lineId,
    menuItemId: 'm',
    name: 'Palov',
    unitPrice: 4_500_000,
    taxRateBp: 1_200,
    qty: 1,
    status: 'new',
    checkId: 'c1',
    courseNo,
  });
  const order: CourseOrder = {
    orderId: 'o1',
    checks: [{ checkId: 'c1', status: 'open' }],
    tableIds: ['t1'],
    guestCount: 2,
    openedAt: T0,
    servers: ['e1'],
    lines: [line('l1', 1), line('l2', 2), line('l3', 3)],
  };

  it('send course 1 now and time the others, then fire each at its time', () => {
    const gaps = gapsFromSettings({ '2': 10 });
    const sent = sendToKitchen(order, gaps, { now: () => T0, employeeId: 'e1' });
    expect(sent?.firedLineIds).toEqual(['l1']);
    expect(sent?.events.map((e) => [e.type, e.payload])).toEqual([
      ['course.scheduled', { course_no: 2, fire_at: '2024-01-01T12:10:00.000Z', gap_min: 10 }],
      ['course.scheduled', { course_no: 3, fire_at: '2024-01-01T12:25:00.000Z', gap_min: 15 }],
      ['order.fired', { line_ids: ['l1'] }],
    ]);
    // Real random bytes: every event of the batch has its own id.
    expect(new Set(sent?.events.map((e) => e.id)).size).toBe(3);

    const orders = { o1: sent!.state };
    expect(dueFirings(orders, T0 + 10 * 60_000 - 1)).toEqual([]);
    expect(dueFirings(orders, T0 + 10 * 60_000)).toEqual([{ orderId: 'o1', courseNo: 2 }]);
    const fired = fireCourse(sent!.state, 2, { now: () => T0 + 10 * 60_000 });
    expect(fired?.events.map((e) => e.payload)).toEqual([{ course_no: 2, line_ids: ['l2'] }]);
    expect(fireCourse(fired!.state, 2, { now: () => T0 + 10 * 60_000 })).toBeNull();
  });

  it('open a takeaway order with its order.created', () => {
    const opened = openTakeaway(
      { orderId: 'k1', checkId: 'k1c', name: ' Ali  Vali ', serverId: 'e1', orderNumber: 'T02-000001' },
      { now: () => T0 },
      { taxRateBp: 1_200, taxInclusive: true, serviceChargeBp: 300, cashRoundingUnit: 100_000 },
    );
    expect(opened.event.type).toBe('order.created');
    expect(opened.event.payload).toMatchObject({ channel: 'takeaway', note: 'Ali Vali', service_charge_bp: 300 });
    expect(opened.state).toMatchObject({ tableIds: [], guestCount: 1, takeaway: { label: 'Ali Vali' } });
  });
});
