// Floor rules from the core: the natural order of table labels, opening hours
// of areas, the per-area turn of the room plan and the layout of menu
// categories, and the state of every table derived from the open orders. Rows
// keep the store's camelCase shape; order states are the page's own objects.
import type { AreaRow, MenuCategoryRow, MenuItemRow, TableRow } from '../store/store';
import { coreConstants } from './constants';
import { callCore } from './core';
import { coreContext } from './courses';
import type { EventContext, PosEvent } from './events';

// ---- Tables and areas ----------------------------------------------------------

// Negative, zero or positive: "T2" before "T10", "25" before "T1".
export const compareTableNumber = (a: string, b: string): number => callCore('compareTableNumber', [a, b]);

export type AreaHours = { open: true } | { open: false; opensAt?: string };

// The device clock is taken as restaurant time: the local weekday and minute of `date`.
export const areaHours = (area: AreaRow, date: Date): AreaHours =>
  callCore('areaHours', [
    area,
    coreConstants().floor.WEEKDAYS[date.getDay()],
    date.getHours() * 60 + date.getMinutes(),
  ]);

// ---- Room plan turn, kept per area in the device's local storage -------------------

export type PlanTurn = '0' | '90' | '180' | '270';

export const planTurnKey = (zoneId: string): string => callCore('planTurnKey', [zoneId]);

type TurnStorage = Pick<Storage, 'getItem' | 'setItem'>;

function deviceStorage(): TurnStorage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null; // storage switched off: the turn lasts for the session
  }
}

// The stored turn, or "0" when none is stored or the storage is unavailable.
export function readPlanTurn(zoneId: string, storage: TurnStorage | null = deviceStorage()): PlanTurn {
  let stored: string | null;
  try {
    stored = storage?.getItem(planTurnKey(zoneId)) ?? null;
  } catch {
    stored = null;
  }
  return callCore('planTurnOf', [stored]);
}

// Stores the turn; a storage that refuses is ignored.
export function writePlanTurn(zoneId: string, turn: PlanTurn, storage: TurnStorage | null = deviceStorage()): void {
  try {
    storage?.setItem(planTurnKey(zoneId), turn);
  } catch {
    // the turn then lasts for the session
  }
}

// ---- Menu categories ------------------------------------------------------------

export type LayoutCategory = MenuCategoryRow & { parentId?: string };

// An entry of the snapshot's category layout.
export interface CategoryPlace {
  id: string;
  parentId?: string | null;
}

export type ShownCategory = LayoutCategory & { depth: number; header: boolean };

export type NavCategory = ShownCategory & { hasChildren: boolean; count: number; open: boolean };

type DishRef = Pick<MenuItemRow, 'categoryId'>;

export const applyCategoryLayout = (categories: LayoutCategory[], layout?: CategoryPlace[] | null): LayoutCategory[] =>
  callCore('applyCategoryLayout', [categories, layout ?? null]);
export const orderCategories = (categories: LayoutCategory[]): LayoutCategory[] =>
  callCore('orderCategories', [categories]);
export const visibleCategories = (categories: LayoutCategory[], items: DishRef[]): ShownCategory[] =>
  callCore('visibleCategories', [categories, items.map((i) => ({ categoryId: i.categoryId }))]);
export const activeCategoryOf = (visible: ShownCategory[], chosen: string | null): string | null =>
  callCore('activeCategoryOf', [visible, chosen]);
export const categoryScope = (categories: LayoutCategory[], id: string): string[] =>
  callCore('categoryScope', [categories, id]);
export const navCategories = (visible: ShownCategory[], active: string, items: DishRef[]): NavCategory[] =>
  callCore('navCategories', [visible, active, items.map((i) => ({ categoryId: i.categoryId }))]);
export const ownId = (categoryId: string): string => callCore('ownId', [categoryId]);
export const isOwnId = (id: string): boolean => callCore('isOwnId', [id]);
export const unOwn = (id: string): string => callCore('unOwn', [id]);

// ---- Table states from the open orders ------------------------------------------

export type TableState = 'free' | 'occupied' | 'paying' | 'reserved' | 'dirty';
export type TablePhase = 'course1' | 'course2' | 'billed' | 'paid';
export type JoinRefusal = 'same' | 'not-joinable' | 'group' | 'busy';

export interface TableView {
  table: TableRow;
  state: TableState;
  orderId?: string;
  group: string[];
  secondary: boolean;
  amount?: number;
  // The rule's refusal when the order's totals cannot be computed; no amount then.
  damaged?: string;
  openedMinutes?: number;
  guests?: number;
  serverId?: string;
  phase?: TablePhase;
}

// What the floor reads of an order; the page's order states have all of it.
export interface FloorOrder {
  orderId: string;
  tableIds: string[];
  openedAt: number;
}

type OrdersById = Readonly<Record<string, FloorOrder>>;

export const floorView = (tables: TableRow[], orders: OrdersById, now: number): Record<string, TableView> =>
  callCore('floorView', [tables, orders, now]);
// Null when the table may be joined to the order; `tables` by id or as a list.
export const canJoin = (
  order: FloorOrder,
  target: TableView,
  tables: TableRow[] | Readonly<Record<string, TableRow>>,
): JoinRefusal | null => callCore('canJoin', [order, target, tables]);
export const canMoveTo = (order: FloorOrder, target: TableView): JoinRefusal | null =>
  callCore('canMoveTo', [order, target]);

// A table action in one step: the new order state and the events to push in
// one call. Null when refused (canJoin and canMoveTo give the reason).
export interface TableStep<S> {
  state: S;
  events: PosEvent[];
}

export const joinTable = <S extends FloorOrder>(
  order: S,
  target: TableView,
  tables: TableRow[] | Readonly<Record<string, TableRow>>,
  context: EventContext,
): TableStep<S> | null => callCore('joinTable', [order, target, tables, coreContext(context, 1)]);
// table.joined for the new table, then table.left for every old one.
export const moveOrderTo = <S extends FloorOrder>(
  order: S,
  target: TableView,
  context: EventContext,
): TableStep<S> | null => callCore('moveOrderTo', [order, target, coreContext(context, 1 + order.tableIds.length)]);
// Never the primary table.
export const detachTable = <S extends FloorOrder>(
  order: S,
  tableId: string,
  context: EventContext,
): TableStep<S> | null => callCore('detachTable', [order, tableId, coreContext(context, 1)]);

// ---- The live floor ----------------------------------------------------------------

export interface LiveFloor {
  areas: AreaRow[];
  tables: TableRow[];
  removedTables: Record<string, TableRow>;
  removedAreas: Record<string, AreaRow>;
}

export interface VisibleFloor {
  areas: AreaRow[];
  tables: TableRow[];
}

export const initialFloor = (areas: AreaRow[], tables: TableRow[]): LiveFloor =>
  callCore('initialFloor', [areas, tables]);
export const applyFloor = (previous: LiveFloor, areas: AreaRow[], tables: TableRow[]): LiveFloor =>
  callCore('applyFloor', [previous, areas, tables]);
export const visibleFloor = (floor: LiveFloor, orders: OrdersById): VisibleFloor =>
  callCore('visibleFloor', [floor, orders]);
