import { describe, expect, it } from 'vitest';
import { replayOrders } from '../src/core/orders';
import type { PosEvent } from '../src/events/envelope';
import { EventQueue } from '../src/events/eventQueue';
import { followLink } from '../src/orders/linkOrders';
import { OpenOrders } from '../src/orders/openOrders';
import { addLineStep, openTableStep } from '../src/orders/orderSteps';
import { memoryStore } from '../src/store/memoryStore';
import { useCore } from './coreFixture';

useCore();

const WAITER = '0193b7a2-0000-7000-8000-000000000002';
const context = { employeeId: WAITER, clockOffsetMs: 0 };

async function terminal() {
  const store = memoryStore();
  await store.open();
  const queue = new EventQueue(store, 60_000);
  const orders = new OpenOrders({}, queue);
  const shown: string[][] = [];
  orders.subscribe((map) => shown.push(Object.keys(map)));
  return { store, queue, orders, shown };
}

const table5 = (orderId = 'o1') =>
  openTableStep(
    {
      orderId,
      checkId: `c-${orderId}`,
      tableIds: ['t5'],
      guestCount: 3,
      openedAt: 1,
      serverId: WAITER,
      serviceChargeBp: 1000,
    },
    context,
  );

const osh = (lineId: string) => ({ lineId, menuItemId: 'osh', name: 'Osh', unitPrice: 3_500_000, taxRateBp: 1200 });

describe('the open orders on the tap path', () => {
  it('shows a tap at once and pushes its events to the queue exactly once', async () => {
    const t = await terminal();
    expect(t.orders.apply(table5())).toBe(true);
    const opened = t.orders.order('o1')!;
    expect(t.orders.apply(addLineStep(opened, osh('l1'), context))).toBe(true);

    expect(t.orders.order('o1')!.lines.map((l) => l.lineId)).toEqual(['l1']);
    expect(t.shown).toEqual([['o1'], ['o1']]);
    expect(t.queue.pushed).toBe(2);
    await t.queue.flush();
    const stored = JSON.parse(await t.store.peekQueueJson(10)) as PosEvent[];
    expect(stored.map((e) => e.type)).toEqual(['order.created', 'order.line_added']);
    expect(stored[0].payload).toMatchObject({
      table_ids: ['t5'],
      guest_count: 3,
      server_id: WAITER,
      service_charge_bp: 1000,
    });
  });

  it('keeps the state and sends nothing when the core refuses', async () => {
    const t = await terminal();
    t.orders.apply(table5());
    const opened = t.orders.order('o1')!;
    const repeated = addLineStep(t.orders.order('o1')!, osh('l1'), context);
    t.orders.apply(repeated);
    // The same line id again: the core hands back the same state.
    expect(addLineStep(t.orders.order('o1')!, osh('l1'), context)).toBeNull();
    expect(t.orders.apply(null)).toBe(false);
    expect(t.queue.pushed).toBe(2);
    expect(opened.lines).toEqual([]);
  });
});

describe("the hub link's messages", () => {
  it.each([
    ['taken when nothing was pushed since its stamp', 0, true],
    ['refused when a tap was pushed since its stamp', -1, false],
  ])('a replacement is %s', async (_, stampShift, taken) => {
    const t = await terminal();
    t.orders.apply(table5());
    const stamp = t.queue.pushed + stampShift;
    const replacement = replayOrders([table5('o9').events[0]]);
    expect(followLink(t.orders, { kind: 'replace', orders: replacement, stamp })).toBe(taken);
    expect(Object.keys(t.orders.orders)).toEqual(taken ? ['o9'] : ['o1']);
  });

  it("replays another device's events onto the orders as they are now", async () => {
    const t = await terminal();
    t.orders.apply(table5());
    const other = table5('o2').events;
    followLink(t.orders, { kind: 'events', events: other });
    expect(Object.keys(t.orders.orders).sort()).toEqual(['o1', 'o2']);
    // Replayed events are not this device's: nothing new in the queue.
    expect(t.queue.pushed).toBe(1);
  });
});
