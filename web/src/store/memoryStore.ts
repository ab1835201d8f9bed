// The store for a plain browser: the same contract and rules as the host's
// database, kept in memory. The device-lifetime keys are mirrored into local
// storage so that a browser-linked device survives a page reload.
import type { PosEvent, QueuedEvent } from '../events/envelope';
import {
  DEVICE_LIFETIME_KEYS,
  clearRefusal,
  type AreaRow,
  type FloorRows,
  type MenuCategoryRow,
  type MenuItemRow,
  type MenuSnapshot,
  type MetaKey,
  type ModifierGroupRow,
  type Store,
  type TableRow,
} from './store';

export const LOCAL_STORAGE_PREFIX = 'kavrol.pos.';

// The part of the Web Storage interface the mirror needs.
export type KeyValueStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

// Leaves out fields whose value is absent or null, as the database gives rows back.
function present<T extends object>(row: T): T {
  return Object.fromEntries(Object.entries(row).filter(([, v]) => v !== undefined && v !== null)) as T;
}

function categoryRow(c: MenuCategoryRow): MenuCategoryRow {
  return { id: c.id, name: c.name, sortOrder: c.sortOrder };
}

function itemRow(i: MenuItemRow): MenuItemRow {
  return present({
    id: i.id,
    categoryId: i.categoryId,
    name: i.name,
    price: i.price,
    taxRateBp: i.taxRateBp,
    stationId: i.stationId,
    courseNo: i.courseNo,
    stopped: i.stopped === true,
    modifierGroupIds: i.modifierGroupIds,
  });
}

function areaRow(a: AreaRow): AreaRow {
  return present({ id: a.id, name: a.name, sortOrder: a.sortOrder, schedule: a.schedule });
}

function tableRow(t: TableRow): TableRow {
  return present({
    id: t.id,
    label: t.label,
    areaId: t.areaId,
    seats: t.seats,
    joinable: t.joinable === true,
    joinGroup: t.joinGroup,
    dirtySince: t.dirtySince,
    posX: t.posX,
    posY: t.posY,
    width: t.width,
    height: t.height,
  });
}

// Refuses a save whose rows repeat an id, with the database's own words.
function uniqueIds(rows: readonly { id: string }[], table: string): void {
  const seen = new Set<string>();
  for (const r of rows) {
    if (seen.has(r.id)) throw new Error(`UNIQUE constraint failed: ${table}.id`);
    seen.add(r.id);
  }
}

const bySortOrder = (a: { sortOrder: number }, b: { sortOrder: number }) => a.sortOrder - b.sortOrder;
const copy = <T>(value: T): T => structuredClone(value);

export function memoryStore(mirror: KeyValueStorage | null = null): Store {
  let menu: MenuSnapshot = { categories: [], items: [], modifierGroups: [] };
  let floor: FloorRows = { areas: [], tables: [] };
  // Queued events are kept as the JSON text the database would hold: a read
  // hands out fresh objects, and the boot's read of a whole evening's queue
  // is one parse instead of a deep copy per event.
  const queue: { id: string; text: string }[] = [];
  const queuedIds = new Set<string>();
  let nextSeq = 1;
  const meta = new Map<MetaKey, string>();

  function queueJson(limit: number): string {
    if (!Number.isInteger(limit) || limit < 0) throw new Error('limit: expected a non-negative integer');
    return `[${queue
      .slice(0, limit)
      .map((row) => row.text)
      .join(',')}]`;
  }

  for (const key of DEVICE_LIFETIME_KEYS) {
    const value = mirror?.getItem(LOCAL_STORAGE_PREFIX + key);
    if (value != null) meta.set(key, value);
  }

  return {
    async open() {},

    async saveMenu(next) {
      uniqueIds(next.modifierGroups, 'modifier_groups');
      uniqueIds(next.categories, 'menu_categories');
      uniqueIds(next.items, 'menu_items');
      menu = copy({
        categories: next.categories.map(categoryRow),
        items: next.items.map(itemRow),
        modifierGroups: next.modifierGroups as ModifierGroupRow[],
      });
    },

    async loadMenu() {
      return copy({
        categories: [...menu.categories].sort(bySortOrder),
        items: [...menu.items].sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0)),
        modifierGroups: menu.modifierGroups,
      });
    },

    async saveFloor(areas, tables) {
      uniqueIds(areas, 'areas');
      uniqueIds(tables, 'tables');
      floor = copy({ areas: areas.map(areaRow), tables: tables.map(tableRow) });
    },

    async loadFloor() {
      return copy({ areas: [...floor.areas].sort(bySortOrder), tables: floor.tables });
    },

    async enqueue(events: readonly PosEvent[]) {
      for (const e of events) {
        if (queuedIds.has(e.id)) continue;
        queuedIds.add(e.id);
        const row: QueuedEvent = { ...e, seq: nextSeq++, attempts: 0 };
        queue.push({ id: e.id, text: JSON.stringify(row) });
      }
    },

    async peekQueue(limit) {
      return JSON.parse(queueJson(limit)) as QueuedEvent[];
    },

    async peekQueueJson(limit) {
      return queueJson(limit);
    },

    async ackQueue(ids) {
      const gone = new Set(ids);
      for (let i = queue.length - 1; i >= 0; i--) {
        if (gone.has(queue[i].id)) {
          queuedIds.delete(queue[i].id);
          queue.splice(i, 1);
        }
      }
    },

    async queueSize() {
      return queue.length;
    },

    async clear() {
      if (queue.length > 0) throw new Error(clearRefusal(queue.length));
      menu = { categories: [], items: [], modifierGroups: [] };
      floor = { areas: [], tables: [] };
      for (const key of [...meta.keys()]) if (!DEVICE_LIFETIME_KEYS.includes(key)) meta.delete(key);
    },

    async getMeta(key) {
      return meta.get(key) ?? null;
    },

    async setMeta(key, value) {
      if (value === null) meta.delete(key);
      else meta.set(key, value);
      if (mirror && DEVICE_LIFETIME_KEYS.includes(key)) {
        if (value === null) mirror.removeItem(LOCAL_STORAGE_PREFIX + key);
        else mirror.setItem(LOCAL_STORAGE_PREFIX + key, value);
      }
    },
  };
}
