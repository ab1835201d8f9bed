import { describe, expect, it } from 'vitest';
import { currentCalc, setTenantCalc, takeawayServiceBp } from '../src/core/checkCalc';
import { Clock } from '../src/core/clock';
import type { DeviceCreds } from '../src/device/creds';
import { IngestError, ingestSnapshot, type DeviceState } from '../src/device/ingest';
import { applyReference } from '../src/device/reference';
import { PinVerifier } from '../src/staff/verifier';
import { memoryStore } from '../src/store/memoryStore';
import * as meta from '../src/store/store';
import type { Store } from '../src/store/store';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('snapshot conversion, shared table with the native tests', () => {
  it.each(caseTable('snapshot.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

// The full snapshot of the shared table, and the credentials it is applied to.
const FULL = caseTable('snapshot.json').find((c) => c.fn === 'fromSnapshot')!.args[0] as Record<string, unknown>;
const NOW = 1_767_268_800_000;
const CREDS: DeviceCreds = {
  baseUrl: 'http://hub:3000',
  deviceId: 'dev-1',
  deviceToken: 'tok',
  tenantId: 'ten',
  locationId: 'loc-1',
  pinKey: 'b2xkLWtleQ',
};

// Records the order of the writes; `failOn` makes one of them fail.
function recording(store: Store, writes: string[], failOn?: string): Store {
  const named = (name: string, work: () => Promise<void>) => {
    writes.push(name);
    return name === failOn ? Promise.reject(new Error('database is locked')) : work();
  };
  return {
    ...store,
    saveMenu: (menu) => named('saveMenu', () => store.saveMenu(menu)),
    saveFloor: (areas, tables) => named('saveFloor', () => store.saveFloor(areas, tables)),
    setMeta: (key, value) => named(key, () => store.setMeta(key, value)),
  };
}

async function device(failOn?: string) {
  const inner = memoryStore();
  await inner.open();
  const writes: string[] = [];
  const store = recording(inner, writes, failOn);
  const verifier = new PinVerifier({ pinKey: CREDS.pinKey ?? null, persist: async () => {} });
  const state: DeviceState = {
    store,
    clock: new Clock(
      () => NOW,
      () => 0,
    ),
    verifier,
    creds: CREDS,
    cardSettings: null,
    access: { overrides: {} },
    terminal: null,
    now: () => NOW,
  };
  return { inner, writes, state, verifier };
}

const timing = { sentAt: NOW - 100, receivedAt: NOW };

describe('snapshot ingest', () => {
  it('writes the cache in order, base and cursor after the rest', async () => {
    const d = await device();
    const saved = currentCalc();
    const ingested = await ingestSnapshot(d.state, FULL, timing);
    expect(d.writes).toEqual([
      'saveMenu',
      'saveFloor',
      meta.META_FLOOR_REV,
      meta.META_STAFF,
      meta.META_PRINTERS,
      meta.META_STATIONS,
      meta.META_REFERENCE,
      meta.META_TERMINAL,
      meta.META_RESERVATIONS,
      meta.META_ORDERS,
      meta.META_CURSOR,
      meta.META_DEVICE,
      meta.META_NFC,
      meta.META_STAFF_SYNC,
    ]);
    expect(ingested.data).not.toHaveProperty('creds'); // announced to the screens: no keys, no token
    expect(ingested).toMatchObject({
      cursor: 41,
      tables: 1,
      placed: 0,
      base: {},
      reference: { version: 7, stream: 's-1' },
    });
    expect(await d.inner.getMeta(meta.META_CURSOR)).toBe('41');
    expect(await d.inner.getMeta(meta.META_FLOOR_REV)).toBe('2');
    expect(await d.inner.getMeta(meta.META_STAFF_SYNC)).toBe(String(Date.parse('2026-01-01T11:59:58.000Z')));
    expect((await d.inner.loadMenu()).items.map((i) => i.id)).toEqual(['i1']);
    expect((await d.inner.loadFloor()).tables.map((t) => t.id)).toEqual(['t1']);
    expect(JSON.parse((await d.inner.getMeta(meta.META_TERMINAL))!)).toMatchObject({
      code: 'T02',
      locationCode: 'LOC01',
    });
    expect(JSON.parse((await d.inner.getMeta(meta.META_NFC))!)).toEqual({
      keys: { cardKey: 'Y2FyZA', pwdKey: 'cHdk' },
      idleLockMinutes: 0,
      courseGaps: { 2: 10 },
      cashLimit: true,
    });
    // The new PIN key reaches the credentials and the verifier; the staff list too.
    expect(JSON.parse((await d.inner.getMeta(meta.META_DEVICE))!).pinKey).toBe('bmV3LWtleQ');
    expect(d.state.creds.pinKey).toBe('bmV3LWtleQ');
    expect(d.verifier.people).toEqual([{ id: 'e1', name: 'Jasur', role: 'waiter' }]);
    expect(currentCalc()).toMatchObject({ taxRateBp: 1500, serviceChargeBp: 0 });
    expect(takeawayServiceBp()).toBe(500);
    expect(d.state.clock.offsetMs()).not.toBeNull();
    setTenantCalc(saved);
  });

  it('leaves base and cursor alone when a write fails, naming the step', async () => {
    const d = await device(meta.META_REFERENCE);
    const failure = await ingestSnapshot(d.state, FULL, timing).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(IngestError);
    expect(failure).toMatchObject({ step: 'meta:reference', message: 'database is locked' });
    expect(await d.inner.getMeta(meta.META_CURSOR)).toBeNull();
    expect(await d.inner.getMeta(meta.META_ORDERS)).toBeNull();
  });

  it('reports a snapshot that cannot be converted as the conversion step, writing nothing', async () => {
    const d = await device();
    const failure = await ingestSnapshot(d.state, { version: 3 }, timing).catch((e: unknown) => e);
    expect(failure).toMatchObject({ step: 'fromSnapshot' });
    expect(d.writes).toEqual([]);
  });

  it('does not move the staff freshness without generated_at, and rewrites nothing unchanged', async () => {
    const d = await device();
    const { generated_at: _, pin_key: __, card_key: ___, ...quiet } = FULL;
    d.state.cardSettings = { keys: null, idleLockMinutes: 0, courseGaps: { 2: 10 }, cashLimit: true };
    await ingestSnapshot(d.state, quiet, timing);
    expect(d.writes).not.toContain(meta.META_STAFF_SYNC);
    expect(d.writes).not.toContain(meta.META_DEVICE);
    expect(d.writes).not.toContain(meta.META_NFC);
  });

  it('withdraws the keys when offline PINs are no longer allowed for the device', async () => {
    const d = await device();
    d.state.creds = { ...CREDS, cardKey: 'Y2FyZA', pwdKey: 'cHdk' };
    const withdrawn = { ...FULL, devices: [{ id: 'dev-1', code: 'T02', offline_pin_allowed: false }] };
    await ingestSnapshot(d.state, withdrawn, timing);
    const stored = JSON.parse((await d.inner.getMeta(meta.META_DEVICE))!);
    expect(stored).not.toHaveProperty('pinKey');
    expect(stored).not.toHaveProperty('cardKey');
    expect(stored).not.toHaveProperty('pwdKey');
    expect(d.verifier.canCheckLocally).toBe(false);
    expect(JSON.parse((await d.inner.getMeta(meta.META_NFC))!).keys).toBeNull();
  });
});

describe('reference delta', () => {
  it('rebuilds what the changed sections feed and stamps the staff freshness', async () => {
    const d = await device();
    await ingestSnapshot(d.state, FULL, timing);
    d.writes.length = 0;
    const sections = { ...(FULL as Record<string, unknown>) };
    sections.employees = [{ id: 'e2', full_name: 'Aziz', role: 'host', pin_hash: null }];
    sections.tables = [{ id: 't7', area_id: 'a1', number: '7', capacity: 2 }];
    const messages = await applyReference(d.state, {
      reference: { version: 8, sections },
      changed: ['employees', 'tables'],
      generatedAt: '2026-01-01T12:00:30.000Z',
    });
    expect(messages.map((m) => m.kind)).toEqual(['staff', 'floor']);
    expect(d.verifier.people).toEqual([{ id: 'e2', name: 'Aziz', role: 'host' }]);
    expect((await d.inner.loadFloor()).tables.map((t) => t.id)).toEqual(['t7']);
    expect(await d.inner.getMeta(meta.META_STAFF_SYNC)).toBe(String(Date.parse('2026-01-01T12:00:30.000Z')));
    expect(d.writes).not.toContain('saveMenu');
  });

  it('a print delivery switch in a reference update reaches the terminal and is kept', async () => {
    const d = await device();
    await ingestSnapshot(d.state, FULL, timing);
    const before = d.state.terminal?.printDelivery;
    const sections = { ...(FULL as Record<string, unknown>) };
    const tenant = (sections.tenant ?? {}) as { settings?: Record<string, unknown> };
    const next = before === 'pos' ? 'relay' : 'pos';
    sections.tenant = { ...tenant, settings: { ...(tenant.settings ?? {}), print_delivery: next } };
    await applyReference(d.state, { reference: { version: 8, sections }, changed: ['tenant'], generatedAt: null });
    expect(d.state.terminal?.printDelivery).toBe(next);
    expect(JSON.parse((await d.inner.getMeta(meta.META_TERMINAL))!).printDelivery).toBe(next);
  });

  it('saves the menu again only when it changed, also when a stop time passed', async () => {
    const d = await device();
    const stopped = {
      ...(FULL as Record<string, unknown>),
      menu_item_availability: [
        {
          menu_item_id: 'i1',
          location_id: null,
          channel: null,
          is_available: true,
          stopped_until: '2026-01-01T12:01:00.000Z',
        },
      ],
    };
    await ingestSnapshot(d.state, stopped, timing);
    expect((await d.inner.loadMenu()).items[0].stopped).toBe(true);
    const delta = { reference: { version: 8, sections: stopped }, changed: [], generatedAt: null };
    expect(await applyReference(d.state, delta)).toEqual([]);
    d.state.now = () => NOW + 120_000;
    expect((await applyReference(d.state, delta)).map((m) => m.kind)).toEqual(['menu']);
    expect((await d.inner.loadMenu()).items[0].stopped).toBeFalsy();
  });
});
