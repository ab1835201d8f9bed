// The store contract: what the page keeps on the device. One implementation
// talks to the host's encrypted database, the other lives in memory for a plain
// browser; screens never know which one they have.
import type { PosEvent, QueuedEvent } from '../events/envelope';

export type LocalName = { uz: string; ru?: string; en?: string } & Record<string, unknown>;

export interface MenuCategoryRow {
  id: string;
  name: LocalName;
  sortOrder: number;
  [other: string]: unknown;
}

export interface MenuItemRow {
  id: string;
  categoryId: string;
  name: LocalName;
  price: number;
  taxRateBp?: number;
  stationId?: string;
  courseNo?: number;
  stopped?: boolean;
  modifierGroupIds?: string[];
  [other: string]: unknown;
}

export interface ModifierGroupRow {
  id: string;
  [other: string]: unknown;
}

export interface MenuSnapshot {
  categories: MenuCategoryRow[];
  items: MenuItemRow[];
  modifierGroups: ModifierGroupRow[];
}

export interface AreaRow {
  id: string;
  name: LocalName;
  sortOrder: number;
  schedule?: unknown;
  [other: string]: unknown;
}

export interface TableRow {
  id: string;
  label: string;
  areaId: string;
  joinable: boolean;
  seats?: number;
  joinGroup?: string | null;
  dirtySince?: string | null;
  posX?: number;
  posY?: number;
  width?: number;
  height?: number;
}

export interface FloorRows {
  areas: AreaRow[];
  tables: TableRow[];
}

export interface Store {
  open(): Promise<void>;
  saveMenu(menu: MenuSnapshot): Promise<void>;
  loadMenu(): Promise<MenuSnapshot>;
  saveFloor(areas: AreaRow[], tables: TableRow[]): Promise<void>;
  loadFloor(): Promise<FloorRows>;
  enqueue(events: readonly PosEvent[]): Promise<void>;
  peekQueue(limit: number): Promise<QueuedEvent[]>;
  // The same events as the JSON text of their list: the boot hands a whole
  // evening's queue to the core's replay without making objects of it.
  peekQueueJson(limit: number): Promise<string>;
  ackQueue(ids: readonly string[]): Promise<void>;
  queueSize(): Promise<number>;
  clear(): Promise<void>;
  getMeta(key: MetaKey): Promise<string | null>;
  setMeta(key: MetaKey, value: string | null): Promise<void>;
}

// Keys of the meta table. Never write a key as a literal elsewhere.
export const META_DEVICE = 'device';
export const META_ORDER_SEQ = 'order_seq';
export const META_APP_CONTROL_LOG = 'app_control_log';
export const META_APP_CONTROL_PENDING = 'app_control_pending';
export const META_REJECTED_ARCHIVE = 'rejected_archive';
export const META_CLOCK = 'clock_offset';
export const META_STAFF = 'staff';
export const META_STAFF_SYNC = 'staff_synced_at';
export const META_NFC = 'nfc';
export const META_SESSION = 'session';
export const META_CURSOR = 'sync_cursor';
export const META_ORDERS = 'orders_base';
export const META_FLOOR_REV = 'floor_rev';
export const META_PRINTERS = 'printers';
export const META_RECEIPT_PRINTER = 'receipt_printer';
export const META_STATIONS = 'stations';
export const META_PIN_LOCK = 'pin_lock';
export const META_REFERENCE = 'reference';
export const META_TERMINAL = 'terminal';
export const META_REJECTED = 'rejected';
export const META_FISCAL = 'fiscal_manual';
export const META_LOCAL_PRINTS = 'local_prints';
// The jobs this device's print bridge wrote (or may have partly written).
export const META_BRIDGE_WRITTEN = 'bridge_written';
export const META_ATTENDANCE = 'attendance';
export const META_RESERVATIONS = 'reservations';
export const META_APPROVALS = 'approvals_pending';

export type MetaKey =
  | typeof META_DEVICE
  | typeof META_ORDER_SEQ
  | typeof META_APP_CONTROL_LOG
  | typeof META_APP_CONTROL_PENDING
  | typeof META_REJECTED_ARCHIVE
  | typeof META_CLOCK
  | typeof META_STAFF
  | typeof META_STAFF_SYNC
  | typeof META_NFC
  | typeof META_SESSION
  | typeof META_CURSOR
  | typeof META_ORDERS
  | typeof META_FLOOR_REV
  | typeof META_PRINTERS
  | typeof META_RECEIPT_PRINTER
  | typeof META_STATIONS
  | typeof META_PIN_LOCK
  | typeof META_REFERENCE
  | typeof META_TERMINAL
  | typeof META_REJECTED
  | typeof META_FISCAL
  | typeof META_LOCAL_PRINTS
  | typeof META_BRIDGE_WRITTEN
  | typeof META_ATTENDANCE
  | typeof META_RESERVATIONS
  | typeof META_APPROVALS;

// The keys that live as long as the device and survive the end-of-shift clear.
// The host's clear statement names the same six.
export const DEVICE_LIFETIME_KEYS: readonly MetaKey[] = [
  META_DEVICE,
  META_ORDER_SEQ,
  META_APP_CONTROL_LOG,
  META_APP_CONTROL_PENDING,
  META_REJECTED_ARCHIVE,
  META_CLOCK,
];

// The refusal of clear while events wait to be sent.
export function clearRefusal(queued: number): string {
  return `navbatda ${queued} ta yuborilmagan event bor — tozalanmaydi`;
}
