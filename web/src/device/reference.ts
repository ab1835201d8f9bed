// Applying a reference delta: the changed sections rebuild what they feed
// (staff, hall, printers and stations, settings, menu) with the same
// conversions as the full snapshot, and the link announces the answers.
import { setTakeawayServiceBp, setTenantCalc } from '../core/checkCalc';
import { overridesFromRows, type AccessTables, type OverrideRow, type RoleLevelsRow } from '../core/permissions';
import { imagesOf } from '../menuImages/mediaPaths';
import { META_NFC, META_PRINTERS, META_STAFF, META_STAFF_SYNC, META_STATIONS, META_TERMINAL } from '../store/store';
import type { DeviceState } from './ingest';
import {
  calcOfSections,
  cardSettingsFrom,
  floorFromSnapshot,
  landmarksFromSnapshot,
  menuFromSnapshot,
  printDeliveryOfSections,
  printersFromSnapshot,
  staffFromSnapshot,
  stationsFromSnapshot,
  takeawayBpOfSections,
  type ReferenceData,
} from './snapshotRules';

export interface ReferenceMessage {
  kind: 'menu' | 'images' | 'printers' | 'staff' | 'landmarks' | 'floor' | 'nfc';
  data?: unknown;
}

export interface ReferenceDelta {
  reference: ReferenceData;
  changed: string[];
  generatedAt: string | null;
}

// The permission tables of the reference's role sections.
function accessOf(sections: Record<string, unknown>): AccessTables {
  const levels = sections.role_levels;
  return {
    overrides: overridesFromRows((sections.role_overrides ?? []) as OverrideRow[]),
    roleLevels: Array.isArray(levels) ? (levels as RoleLevelsRow[]) : null,
  };
}

// The tenant's check settings and takeaway rate, for every new calculation.
function installTenant(sections: Record<string, unknown>): void {
  setTenantCalc(calcOfSections(sections));
  setTakeawayServiceBp(takeawayBpOfSections(sections));
}

// What the rules read from the kept reference, installed at start-up before
// the first replay: a restarted terminal computes totals and decides rights
// exactly as before the restart. A reference without the tenant section
// leaves the settings as they are.
export function installSettings(device: Pick<DeviceState, 'access'>, sections: Record<string, unknown>): void {
  if ('tenant' in sections) installTenant(sections);
  device.access = accessOf(sections);
}

export async function applyReference(device: DeviceState, delta: ReferenceDelta): Promise<ReferenceMessage[]> {
  const { store } = device;
  const { sections } = delta.reference;
  const changed = new Set(delta.changed);
  const messages: ReferenceMessage[] = [];
  const writes: Promise<void>[] = [];

  // A successful delta proves the staff list current even when it did not change.
  const hubMs = delta.generatedAt === null ? NaN : Date.parse(delta.generatedAt);
  if (Number.isFinite(hubMs)) {
    device.verifier.markSynced(hubMs);
    writes.push(store.setMeta(META_STAFF_SYNC, String(hubMs)));
  }
  if (changed.has('role_overrides') || changed.has('role_levels')) device.access = accessOf(sections);
  if (changed.has('employees')) {
    const staff = staffFromSnapshot(sections);
    device.verifier.setStaff(staff);
    writes.push(store.setMeta(META_STAFF, JSON.stringify(staff)));
    messages.push({ kind: 'staff', data: staff });
  }
  if (changed.has('hall_landmarks')) messages.push({ kind: 'landmarks', data: landmarksFromSnapshot(sections) });
  if (changed.has('tables') || changed.has('service_areas')) {
    const rebuilt = floorFromSnapshot(sections);
    const current = 'tables' in sections && 'service_areas' in sections ? null : await store.loadFloor();
    const floor = {
      areas: 'service_areas' in sections ? rebuilt.areas : (current?.areas ?? []),
      tables: 'tables' in sections ? rebuilt.tables : (current?.tables ?? []),
    };
    writes.push(store.saveFloor(floor.areas, floor.tables));
    messages.push({ kind: 'floor', data: floor });
  }
  if (changed.has('tenant')) {
    installTenant(sections);
    // A delivery switch the realtime channel missed (it was reconnecting) still arrives here.
    const delivery = printDeliveryOfSections(sections);
    if (delivery !== null && device.terminal && device.terminal.printDelivery !== delivery) {
      device.terminal = { ...device.terminal, printDelivery: delivery };
      writes.push(store.setMeta(META_TERMINAL, JSON.stringify(device.terminal)));
    }
    const card = cardSettingsFrom(device.cardSettings, sections, null);
    if (JSON.stringify(card) !== JSON.stringify(device.cardSettings)) {
      device.cardSettings = card;
      writes.push(store.setMeta(META_NFC, JSON.stringify(card)));
      messages.push({ kind: 'nfc', data: card });
    }
  }
  if (changed.has('printers') || changed.has('prep_stations')) {
    const printers = printersFromSnapshot(sections);
    const stations = stationsFromSnapshot(sections);
    writes.push(
      store.setMeta(META_PRINTERS, JSON.stringify(printers)),
      store.setMeta(META_STATIONS, JSON.stringify(stations)),
    );
    messages.push({ kind: 'printers', data: { printers, stations } });
  }
  await Promise.all(writes);

  if (changed.has('menu_items')) messages.push({ kind: 'images', data: imagesOf(sections.menu_items) });
  // Rebuilt every time, so a dish whose stop time has passed comes back by itself.
  if ('menu_items' in sections && 'menu_categories' in sections) {
    const menu = menuFromSnapshot(sections, device.creds.locationId, (device.now ?? Date.now)());
    const fingerprint = JSON.stringify(menu);
    if (fingerprint !== device.menuFingerprint) {
      await store.saveMenu(menu);
      device.menuFingerprint = fingerprint;
      messages.push({ kind: 'menu', data: menu });
    }
  }
  return messages;
}
