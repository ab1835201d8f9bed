// Applying a full snapshot: one conversion in the core, then the writes one
// after another (the store has a single writer), each named so a failure says
// which step stopped. The confirmed base and the cursor are written last: a
// failure before them leaves the device pulling from where it was.
import { setTakeawayServiceBp, setTenantCalc } from '../core/checkCalc';
import type { Clock } from '../core/clock';
import type { OrderMap } from '../core/orders';
import { overridesFromRows, type AccessTables, type OverrideRow, type RoleLevelsRow } from '../core/permissions';
import {
  META_CURSOR,
  META_FLOOR_REV,
  META_NFC,
  META_ORDERS,
  META_PRINTERS,
  META_REFERENCE,
  META_RESERVATIONS,
  META_STAFF,
  META_STAFF_SYNC,
  META_STATIONS,
  META_TERMINAL,
  type MetaKey,
  type Store,
} from '../store/store';
import type { PinVerifier } from '../staff/verifier';
import { writeCreds, type DeviceCreds } from './creds';
import {
  snapshotIngestPlan,
  type CardSettings,
  type IngestPlan,
  type ReferenceData,
  type TerminalInfo,
} from './snapshotRules';

// A failed step of the ingest; the hub link reports its name.
export class IngestError extends Error {
  constructor(
    readonly step: string,
    cause: unknown,
  ) {
    super(cause instanceof Error ? cause.message : String(cause), { cause });
    this.name = 'IngestError';
  }
}

// What the hub link gets back (the shape its snapshot step expects). The data
// announced to the screens never carries the credentials.
export interface IngestedSnapshot {
  data: Omit<IngestPlan, 'creds'>;
  base: OrderMap;
  cursor: number;
  reference: ReferenceData;
  tables: number;
  placed: number;
}

// The device state a snapshot updates besides the store.
export interface DeviceState {
  store: Store;
  clock: Clock;
  verifier: PinVerifier;
  creds: DeviceCreds;
  cardSettings: CardSettings | null;
  access: AccessTables;
  // Terminal code, location code, receipt printer: the last snapshot's, kept.
  terminal: TerminalInfo | null;
  // The JSON of the last menu saved, so a delta with the same menu is not saved again.
  menuFingerprint?: string;
  now?: () => number;
  // Called after the card settings changed (the host's card keys).
  onCardSettings?: (settings: CardSettings) => void;
}

async function step<T>(name: string, work: () => T | Promise<T>): Promise<T> {
  try {
    return await work();
  } catch (error) {
    throw new IngestError(name, error);
  }
}

export function parseCardSettings(raw: string | null): CardSettings | null {
  if (raw === null) return null;
  try {
    const v = JSON.parse(raw) as unknown;
    return typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as CardSettings) : null;
  } catch {
    return null;
  }
}

export async function ingestSnapshot(
  device: DeviceState,
  snapshot: unknown,
  timing: { sentAt: number; receivedAt: number },
): Promise<IngestedSnapshot> {
  const { store } = device;
  const now = (device.now ?? Date.now)();
  const generatedAt = (snapshot as { generated_at?: unknown } | null)?.generated_at;
  await step('clock', () =>
    device.clock.observe(typeof generatedAt === 'string' ? generatedAt : null, timing.sentAt, timing.receivedAt),
  );
  const plan = await step('fromSnapshot', () =>
    snapshotIngestPlan(snapshot, {
      locationId: device.creds.locationId,
      deviceId: device.creds.deviceId,
      now,
      creds: device.creds,
      cardSettings: device.cardSettings,
    }),
  );
  const { local } = plan;
  await step('sections', () => {
    device.menuFingerprint = JSON.stringify(local.menu);
  });
  await step('roles', () => {
    device.access = {
      overrides: overridesFromRows(plan.roleOverrides as OverrideRow[]),
      roleLevels: plan.roleLevels as RoleLevelsRow[] | null,
    };
  });
  await step('terminal', () => {
    setTenantCalc(local.calc);
    setTakeawayServiceBp(plan.takeawayBp);
    device.terminal = plan.terminal;
  });

  const meta = (name: string, key: MetaKey, value: unknown) =>
    step(name, () => store.setMeta(key, typeof value === 'string' ? value : JSON.stringify(value)));
  await step('saveMenu', () => store.saveMenu(local.menu));
  await step('saveFloor', () => store.saveFloor(local.areas, local.tables));
  await meta('meta:floorRev', META_FLOOR_REV, plan.floorRev);
  await meta('meta:staff', META_STAFF, local.staff);
  await meta('meta:printers', META_PRINTERS, local.printers);
  await meta('meta:stations', META_STATIONS, local.stations);
  await meta('meta:reference', META_REFERENCE, plan.reference);
  await meta('meta:terminal', META_TERMINAL, plan.terminal);
  await meta('meta:reservations', META_RESERVATIONS, plan.reservations);
  await step('saveBase', async () => {
    await store.setMeta(META_ORDERS, JSON.stringify(local.orders));
    await store.setMeta(META_CURSOR, plan.cursor);
  });

  await step('nfc', async () => {
    if (plan.credsChanged) {
      await writeCreds(store, plan.creds);
      device.creds = plan.creds;
      device.verifier.setKey(plan.creds.pinKey ?? null);
    }
    if (plan.cardChanged) {
      await store.setMeta(META_NFC, JSON.stringify(plan.cardSettings));
      device.cardSettings = plan.cardSettings;
      device.onCardSettings?.(plan.cardSettings);
    }
  });
  await step('staff', async () => {
    device.verifier.setStaff(local.staff);
    if (plan.staffSyncedAt !== null) {
      device.verifier.markSynced(plan.staffSyncedAt);
      await store.setMeta(META_STAFF_SYNC, String(plan.staffSyncedAt));
    }
  });
  const placed = local.tables.filter((t) => t.posX !== undefined).length;
  const { creds: _secret, ...data } = plan;
  return {
    data,
    base: local.orders,
    cursor: local.syncSeq,
    reference: plan.reference,
    tables: local.tables.length,
    placed,
  };
}
