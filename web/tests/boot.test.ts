import { afterEach, describe, expect, it } from 'vitest';
import {
  BUILD_APP_VERSION,
  DEV_APP_VERSION,
  currentAppVersion,
  forgetAppVersion,
  resolveAppVersion,
} from '../src/boot/appVersion';
import { boot } from '../src/boot/boot';
import { emptyOrder, type OrderMap } from '../src/core/orders';
import type { PosEvent } from '../src/events/envelope';
import type { HostArgs, HostBridge } from '../src/host/bridge';
import { COMMANDS, type CommandName } from '../src/host/commands';
import { commandStore } from '../src/store/commandStore';
import { memoryStore } from '../src/store/memoryStore';
import type { Store } from '../src/store/store';
import { useCore } from './coreFixture';

useCore();

// The host's command bridge answered by an in-memory store, recording every call.
function recordingBridge(inner: Store): HostBridge & { calls: { command: CommandName; args: HostArgs }[] } {
  const calls: { command: CommandName; args: HostArgs }[] = [];
  const run: Partial<Record<CommandName, (a: HostArgs) => Promise<unknown>>> = {
    [COMMANDS.dbOpen]: () => inner.open(),
    [COMMANDS.dbLoadMenu]: () => inner.loadMenu(),
    [COMMANDS.dbLoadFloor]: () => inner.loadFloor(),
    [COMMANDS.dbQueueSize]: () => inner.queueSize(),
    [COMMANDS.dbPeekQueue]: (a) => inner.peekQueue(a.limit as number),
  };
  return {
    calls,
    invoke<T>(command: CommandName, args: HostArgs = {}): Promise<T> {
      calls.push({ command, args });
      const f = run[command];
      if (!f) return Promise.reject(new Error(`unknown command \`${command}\``));
      return f(args) as Promise<T>;
    },
    async invokeJson(command: CommandName, args: HostArgs = {}): Promise<string> {
      return JSON.stringify(await this.invoke(command, args));
    },
  };
}

const AT = '2026-12-13T09:00:00.000Z';
const created = (id: string, orderId: string, tableId: string): PosEvent => ({
  id,
  type: 'order.created',
  aggregate_type: 'order',
  aggregate_id: orderId,
  occurred_at: AT,
  payload: { check_id: `c-${orderId}`, guest_count: 2, server_id: 'w1', table_ids: [tableId] },
  idempotency_key: id,
});
const noteChanged = (id: string, orderId: string, note: string): PosEvent => ({
  id,
  type: 'order.note_changed',
  aggregate_type: 'order',
  aggregate_id: orderId,
  occurred_at: AT,
  payload: { note },
  idempotency_key: id,
});

describe('local boot', () => {
  it('an empty store gives empty lists, nothing queued, no orders and a cold start', async () => {
    const r = await boot(memoryStore());
    expect(r).toMatchObject({
      categories: [],
      items: [],
      modifierGroups: [],
      areas: [],
      tables: [],
      queued: 0,
      orders: {},
      cold: true,
    });
    expect(r.elapsedMs).toBeGreaterThanOrEqual(0);
    expect(r).not.toHaveProperty('channelPrices');
    expect(r).not.toHaveProperty('routing');
  });

  it('sorts areas by their sort order and keeps tables as stored', async () => {
    const store = memoryStore();
    const area = (id: string, sortOrder: number) => ({ id, name: { uz: id }, sortOrder });
    const table = (id: string, areaId: string) => ({ id, label: id, areaId, joinable: true });
    await store.saveFloor([area('c', 3), area('a', 1), area('b', 2)], [table('t9', 'c'), table('t1', 'a')]);
    const r = await boot(store);
    expect(r.areas.map((a) => a.sortOrder)).toEqual([1, 2, 3]);
    expect(r.tables.map((t) => t.id)).toEqual(['t9', 't1']);
  });

  it('reads 2,500 queued events with one peek and replays them over the base', async () => {
    const inner = memoryStore();
    await inner.saveMenu({
      categories: [],
      items: [{ id: 'osh', categoryId: 'k', name: { uz: 'Osh' }, price: 4_500_000 }],
      modifierGroups: [],
    });
    const events: PosEvent[] = [created('e-new', 'o-new', 't2'), noteChanged('e-base', 'o-base', 'tezroq')];
    for (let i = 0; events.length < 2_500; i++) events.push(noteChanged(`e-${i}`, 'o-new', `izoh ${i}`));
    await inner.enqueue(events);
    const base: OrderMap = { 'o-base': emptyOrder('o-base', 'c-base', ['t1'], 2, 1_765_584_000_000, 'w1') };

    const bridge = recordingBridge(inner);
    const r = await boot(commandStore(bridge), base);

    const peeks = bridge.calls.filter((c) => c.command === COMMANDS.dbPeekQueue);
    expect(peeks).toEqual([{ command: COMMANDS.dbPeekQueue, args: { limit: 2_500 } }]);
    expect(r.queued).toBe(2_500);
    expect(r.cold).toBe(false);
    expect(Object.keys(r.orders).sort()).toEqual(['o-base', 'o-new']);
    expect(r.orders['o-base'].note).toBe('tezroq');
    expect(r.orders['o-new'].note).toBe('izoh 2497');
    expect(base['o-base'].note).toBeUndefined();
  });

  it('applies the menu extras: the layout to the categories, the others as they come', async () => {
    const store = memoryStore();
    const category = (id: string, sortOrder: number) => ({ id, name: { uz: id }, sortOrder });
    await store.saveMenu({ categories: [category('a', 1), category('b', 2)], items: [], modifierGroups: [] });
    const r = await boot(store, {}, (items) => ({
      categoryLayout: [{ id: 'b', parentId: null }],
      channelPrices: { dine_in: { a: items.length } },
    }));
    expect(r.categories[0].id).toBe('b');
    expect(r.channelPrices).toEqual({ dine_in: { a: 0 } });
    expect(r).not.toHaveProperty('routing');
    expect(r).not.toHaveProperty('categoryLayout');
  });

  it('passes a store failure to the caller', async () => {
    const store = memoryStore();
    store.loadFloor = () => Promise.reject(new Error('baza ochilmadi'));
    await expect(boot(store)).rejects.toThrow('baza ochilmadi');
  });
});

describe('application version', () => {
  afterEach(forgetAppVersion);

  it('outside the host is the build version, even before it is resolved', async () => {
    expect(BUILD_APP_VERSION).toBe(DEV_APP_VERSION);
    expect(currentAppVersion()).toBe(DEV_APP_VERSION);
    await expect(resolveAppVersion(null)).resolves.toBe(DEV_APP_VERSION);
  });

  it("inside the host is the host's, asked once and remembered", async () => {
    let asked = 0;
    const platform = { appVersion: async () => (asked++, '0.3.15') };
    expect(currentAppVersion()).toBe(DEV_APP_VERSION);
    await Promise.all([resolveAppVersion(platform), resolveAppVersion(platform)]);
    expect(await resolveAppVersion(platform)).toBe('0.3.15');
    expect(currentAppVersion()).toBe('0.3.15');
    expect(asked).toBe(1);
  });

  it('a host that does not answer leaves the build version', async () => {
    const platform = { appVersion: () => Promise.reject(new Error('no')) };
    await expect(resolveAppVersion(platform)).resolves.toBe(DEV_APP_VERSION);
    expect(currentAppVersion()).toBe(DEV_APP_VERSION);
  });
});
