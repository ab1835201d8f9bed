// The snapshot conversion of the core as the page calls it: the hub's rows in,
// the store's rows and the values to write out. No store and no network here.
import { callCore } from '../core/core';
import type { OrderMap } from '../core/orders';
import type { AreaRow, MenuSnapshot, TableRow } from '../store/store';
import type { DeviceCreds } from './creds';

export interface StaffRow {
  id: string;
  name: string;
  role: string;
  pinHash: string | null;
  roleId?: string;
  roleName?: string;
  isServer?: boolean;
  cardVerifiers?: string[];
  overrides?: Record<string, string>;
}

export interface PrinterRow {
  id: string;
  name: string;
  station: boolean;
  status?: string;
  connection?: string | null;
  address?: string | null;
  width_mm?: number | null;
  codepage?: string | null;
  render_mode?: string | null;
}

export interface StationRow {
  id: string;
  name: unknown;
  printer_id: string | null;
  fallback_printer_id: string | null;
  output_type?: string;
  copy_to_pass?: true;
  sort_order?: number;
  auto_fallback?: boolean;
}

export interface TerminalInfo {
  code: string | null;
  locationCode: string | null;
  receiptPrinterId: string | null;
  trainingEnabledAt: string | null;
  address?: string;
  phone?: string;
  taxId?: string;
  passPrinterId?: string;
  printDelivery?: string;
}

export interface CheckSettings {
  taxRateBp: number;
  taxInclusive: boolean;
  serviceChargeBp: number;
  cashRoundingUnit: number;
}

export interface LocalData {
  menu: MenuSnapshot;
  printers: PrinterRow[];
  stations: StationRow[];
  areas: AreaRow[];
  tables: TableRow[];
  staff: StaffRow[];
  orders: OrderMap;
  calc: CheckSettings;
  syncSeq: number;
}

export interface CardKeys {
  cardKey: string;
  pwdKey: string;
}

// Card settings under the nfc meta key.
export interface CardSettings {
  keys: CardKeys | null;
  idleLockMinutes: number | null;
  courseGaps: Record<string, number> | null;
  cashLimit: boolean;
}

export interface ReferenceData {
  version: number;
  stream?: string;
  sections: Record<string, unknown>;
}

export interface MenuExtras {
  channelPrices?: Record<string, Record<string, number>>;
  routing?: { routes: unknown[]; parents?: Record<string, string | null> };
  categoryLayout?: { id: string; parentId: string | null }[];
}

// Everything one snapshot changes, decided by the core in one step.
export interface IngestPlan {
  local: LocalData;
  reference: ReferenceData;
  terminal: TerminalInfo;
  reservations: unknown[];
  landmarks: unknown[];
  houseAccounts: unknown[];
  discountOptionsBp: number[];
  menuExtras: MenuExtras;
  takeawayBp: number;
  roleOverrides: unknown[];
  roleLevels: unknown[] | null;
  floorRev: string;
  cursor: string;
  staffSyncedAt: number | null;
  creds: DeviceCreds;
  credsChanged: boolean;
  cardSettings: CardSettings;
  cardChanged: boolean;
}

export interface IngestContext {
  locationId: string;
  deviceId: string;
  now: number;
  creds: DeviceCreds;
  cardSettings: CardSettings | null;
}

export const snapshotIngestPlan = (snapshot: unknown, context: IngestContext): IngestPlan =>
  callCore('snapshotIngestPlan', [snapshot, context]);

export const fromSnapshot = (snapshot: unknown, locationId: string, now: number): LocalData =>
  callCore('fromSnapshot', [snapshot, locationId, now]);

// The reference delta reuses the same conversions over its sections.
export const menuFromSnapshot = (sections: unknown, locationId: string, now: number): MenuSnapshot =>
  callCore('menuFromSnapshot', [sections, locationId, now]);
export const menuExtrasOf = (sections: unknown, items: readonly unknown[]): MenuExtras =>
  callCore('menuExtrasOf', [sections, items]);
export const floorFromSnapshot = (sections: unknown): { areas: AreaRow[]; tables: TableRow[] } =>
  callCore('floorFromSnapshot', [sections]);
export const staffFromSnapshot = (sections: unknown): StaffRow[] => callCore('staffFromSnapshot', [sections]);
export const printersFromSnapshot = (sections: unknown): PrinterRow[] => callCore('printersFromSnapshot', [sections]);
export const stationsFromSnapshot = (sections: unknown): StationRow[] => callCore('stationsFromSnapshot', [sections]);
export const landmarksFromSnapshot = (sections: unknown): unknown[] => callCore('landmarksFromSnapshot', [sections]);
export const houseAccountsFromSnapshot = (sections: unknown): unknown[] =>
  callCore('houseAccountsFromSnapshot', [sections]);
export const discountOptionsFromSnapshot = (sections: unknown, now: number): number[] =>
  callCore('discountOptionsFromSnapshot', [sections, now]);
export const calcOfSections = (sections: unknown): CheckSettings => callCore('calcOfSections', [sections]);
export const takeawayBpOfSections = (sections: unknown): number => callCore('takeawayBpOfSections', [sections]);
// How print jobs reach paper, as the owner set it; null when the sections do not say.
export const printDeliveryOfSections = (sections: unknown): string | null =>
  callCore('printDeliveryOfSections', [sections]);
export const cardSettingsFrom = (
  previous: CardSettings | null,
  sections: unknown,
  keys: CardKeys | null,
): CardSettings => callCore('cardSettingsFrom', [previous, sections, keys]);
export const referenceSections = (): string[] => callCore('referenceSections', []);
