import { describe, expect, it } from 'vitest';
import type { PosEvent } from '../src/events/envelope';
import { LOCAL_STORAGE_PREFIX, memoryStore, type KeyValueStorage } from '../src/store/memoryStore';
import {
  META_DEVICE,
  META_ORDER_SEQ,
  META_SESSION,
  META_STAFF,
  clearRefusal,
  type MenuSnapshot,
} from '../src/store/store';

function event(id: string): PosEvent {
  return {
    id,
    type: 'order.created',
    aggregate_type: 'order',
    aggregate_id: 'o1',
    occurred_at: '2026-12-13T10:00:00.000Z',
    payload: {},
    idempotency_key: `k-${id}`,
  };
}

function mapStorage(): KeyValueStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

const menu = (items: MenuSnapshot['items']): MenuSnapshot => ({
  categories: [{ id: 'c1', name: { uz: 'Shoʻrvalar' }, sortOrder: 1, parentId: 'x' }],
  items,
  modifierGroups: [{ id: 'g1', name: { uz: 'Qoʻshimcha' }, modifiers: [{ id: 'm1' }] }],
});

describe('memory store keeps the host store rules', () => {
  it('stores an event id once, keeping its first seq', async () => {
    const s = memoryStore();
    await s.enqueue([event('a'), event('b')]);
    await s.enqueue([event('a'), event('c')]);
    const q = await s.peekQueue(10);
    expect(q.map((e) => [e.id, e.seq, e.attempts])).toEqual([
      ['a', 1, 0],
      ['b', 2, 0],
      ['c', 3, 0],
    ]);
    expect(await s.peekQueue(0)).toEqual([]);
    await expect(s.peekQueue(-1)).rejects.toThrow();
  });

  it('gives rows back as the database does', async () => {
    const s = memoryStore();
    await s.saveMenu(menu([{ id: 'i1', categoryId: 'c1', name: { uz: 'Palov' }, price: 4_500_000 }]));
    const loaded = await s.loadMenu();
    expect(loaded.items).toEqual([
      { id: 'i1', categoryId: 'c1', name: { uz: 'Palov' }, price: 4_500_000, stopped: false },
    ]);
    expect(loaded.categories).toEqual([{ id: 'c1', name: { uz: 'Shoʻrvalar' }, sortOrder: 1 }]);
    expect(loaded.modifierGroups[0]).toEqual({ id: 'g1', name: { uz: 'Qoʻshimcha' }, modifiers: [{ id: 'm1' }] });

    await s.saveFloor(
      [
        { id: 'a3', name: { uz: 'Terrasa' }, sortOrder: 3 },
        { id: 'a1', name: { uz: 'Zal' }, sortOrder: 1 },
        { id: 'a2', name: { uz: 'VIP' }, sortOrder: 2 },
      ],
      [{ id: 't1', label: '1', areaId: 'a1', joinable: true, joinGroup: null, posX: 10 }],
    );
    const floor = await s.loadFloor();
    expect(floor.areas.map((a) => a.id)).toEqual(['a1', 'a2', 'a3']);
    expect(floor.tables).toEqual([{ id: 't1', label: '1', areaId: 'a1', joinable: true, posX: 10 }]);
  });

  it('refuses a menu with a repeated id and keeps the previous menu', async () => {
    const s = memoryStore();
    const item = { id: 'i1', categoryId: 'c1', name: { uz: 'Palov' }, price: 1 };
    await s.saveMenu(menu([item]));
    await expect(s.saveMenu(menu([item, { ...item, price: 2 }]))).rejects.toThrow(
      'UNIQUE constraint failed: menu_items.id',
    );
    expect((await s.loadMenu()).items.map((i) => i.price)).toEqual([1]);
  });

  it('refuses to clear while events wait, then keeps only the device-lifetime keys', async () => {
    const s = memoryStore();
    await s.setMeta(META_DEVICE, '{"id":"d1"}');
    await s.setMeta(META_ORDER_SEQ, '7');
    await s.setMeta(META_STAFF, '[]');
    await s.setMeta(META_SESSION, '{}');
    await s.enqueue([event('a')]);
    await expect(s.clear()).rejects.toThrow(clearRefusal(1));
    expect(clearRefusal(1)).toBe('navbatda 1 ta yuborilmagan event bor — tozalanmaydi');
    expect(await s.getMeta(META_STAFF)).toBe('[]');
    await s.ackQueue(['a', 'unknown']);
    await s.clear();
    expect(await s.getMeta(META_DEVICE)).toBe('{"id":"d1"}');
    expect(await s.getMeta(META_ORDER_SEQ)).toBe('7');
    expect(await s.getMeta(META_STAFF)).toBeNull();
    expect(await s.getMeta(META_SESSION)).toBeNull();
  });

  it('mirrors the device-lifetime keys to local storage and reads them back after a reload', async () => {
    const storage = mapStorage();
    const first = memoryStore(storage);
    await first.setMeta(META_DEVICE, '{"id":"d1"}');
    await first.setMeta(META_SESSION, '{"token":"t"}');
    expect([...storage.data.keys()]).toEqual([LOCAL_STORAGE_PREFIX + 'device']);
    const reloaded = memoryStore(storage);
    expect(await reloaded.getMeta(META_DEVICE)).toBe('{"id":"d1"}');
    expect(await reloaded.getMeta(META_SESSION)).toBeNull();
    await reloaded.setMeta(META_DEVICE, null);
    expect(storage.data.size).toBe(0);
    await reloaded.setMeta(META_STAFF, null); // deleting a missing key changes nothing
  });

  it('hands out copies, so a caller cannot change what is stored', async () => {
    const s = memoryStore();
    await s.enqueue([event('a')]);
    const [q] = await s.peekQueue(1);
    (q.payload as Record<string, unknown>).x = 1;
    expect((await s.peekQueue(1))[0].payload).toEqual({});
  });
});
