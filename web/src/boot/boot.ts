// The local boot: a working terminal from the store alone, before any contact
// with the hub. Menu, hall and queue size are read together, the whole queue
// in one call, and the queued events are replayed over the hub-confirmed base.
import type { LayoutCategory } from '../core/floor';
import { applyCategoryLayout } from '../core/floor';
import type { OrderMap } from '../core/orders';
import { replayOrdersJson } from '../core/orders';
import type { MenuExtras } from '../device/snapshotRules';
import type { AreaRow, MenuItemRow, ModifierGroupRow, Store, TableRow } from '../store/store';

// Menu extras recomputed from the cached reference data.
export type MenuExtrasFn = (items: MenuItemRow[]) => MenuExtras;

export interface BootResult {
  store: Store;
  categories: LayoutCategory[];
  items: MenuItemRow[];
  modifierGroups: ModifierGroupRow[];
  channelPrices?: unknown;
  routing?: unknown;
  areas: AreaRow[];
  tables: TableRow[];
  queued: number;
  orders: OrderMap;
  elapsedMs: number;
  cold: boolean;
}

// Service areas as the hall shows them: by their sort order.
export const inServiceOrder = (areas: readonly AreaRow[]): AreaRow[] =>
  [...areas].sort((a, b) => a.sortOrder - b.sortOrder);

export async function boot(
  store: Store,
  base: OrderMap = {},
  menuExtras?: MenuExtrasFn,
  now: () => number = () => performance.now(),
): Promise<BootResult> {
  const started = now();
  await store.open();
  const [menu, floor, queued] = await Promise.all([store.loadMenu(), store.loadFloor(), store.queueSize()]);
  const extras = menuExtras ? menuExtras(menu.items) : {};
  const events = queued > 0 ? await store.peekQueueJson(queued) : '[]';
  const result: BootResult = {
    store,
    categories: applyCategoryLayout(menu.categories, extras.categoryLayout),
    items: menu.items,
    modifierGroups: menu.modifierGroups,
    areas: inServiceOrder(floor.areas),
    tables: floor.tables,
    queued,
    orders: replayOrdersJson(events, base),
    elapsedMs: 0,
    cold: menu.items.length === 0,
  };
  if (extras.channelPrices !== undefined) result.channelPrices = extras.channelPrices;
  if (extras.routing !== undefined) result.routing = extras.routing;
  result.elapsedMs = now() - started;
  return result;
}
