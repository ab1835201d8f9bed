import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createControlReporter, MAX_PENDING, REPORT_WAIT_MS } from '../src/device/controlReporter';
import type { HubCall } from '../src/device/hubCall';
import { wireDevice, type LinkPort } from '../src/device/linked';
import type { HostBridge } from '../src/host/bridge';
import { call, type TransportResponse } from '../src/hub/call';
import { EventQueue } from '../src/events/eventQueue';
import { appControl, logControl, MAX_ENTRIES, QUEUE_NOT_SAVED, type ControlLogEntry } from '../src/shell/controlLog';
import { memoryStore } from '../src/store/memoryStore';
import { META_APP_CONTROL_LOG, META_APP_CONTROL_PENDING, type Store } from '../src/store/store';
import { useCore } from './coreFixture';
import { FakeApiError, FakeHub, FakeOfflineError, type Request } from './fakeHub';

useCore();

const CREDS = {
  baseUrl: 'http://hub.test',
  deviceId: '0193b7a2-0000-7000-8000-00000000d001',
  deviceToken: 'device-token',
  tenantId: '0193b7a2-0000-7000-8000-00000000a001',
  locationId: '0193b7a2-0000-7000-8000-00000000b001',
};
const MANAGER = '0193b7a2-0000-7000-8000-000000000001';
const UUID_V7 = /^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

type PendingEvent = {
  id: string;
  type: string;
  aggregate_type: string;
  aggregate_id: string;
  payload: Record<string, unknown>;
};

async function openStore(): Promise<Store> {
  const store = memoryStore();
  await store.open();
  return store;
}

async function pending(store: Store): Promise<PendingEvent[] | null> {
  const raw = await store.getMeta(META_APP_CONTROL_PENDING);
  return raw === null ? null : (JSON.parse(raw) as PendingEvent[]);
}

// The hub accepts every event it is sent.
const acceptAll = (r: Request) => ({
  accepted: (r.options.body as { events: { id: string }[] }).events.map((e) => e.id),
  rejected: [],
  server_seq: 1,
  server_time: new Date().toISOString(),
});

beforeEach(() => {
  vi.useFakeTimers({ now: new Date('2026-12-14T02:00:00.000Z') });
});
afterEach(() => {
  vi.useRealTimers();
});

describe('control log', () => {
  it.each([
    ['nothing stored', null],
    ['a value that is not JSON', 'not json{'],
    ['a value that is not a list', '{"at":"x"}'],
  ])('%s starts a new list with one entry', async (_, stored) => {
    const store = await openStore();
    await store.setMeta(META_APP_CONTROL_LOG, stored);
    await logControl(store, 'minimize', null);
    expect(JSON.parse((await store.getMeta(META_APP_CONTROL_LOG))!)).toEqual([
      { at: '2026-12-14T02:00:00.000Z', action: 'minimize', by: null },
    ]);
  });

  it('keeps the last 50 entries', async () => {
    const store = await openStore();
    const old = Array.from({ length: MAX_ENTRIES }, (_, i) => ({ at: `t${i}`, action: 'restart', by: MANAGER }));
    await store.setMeta(META_APP_CONTROL_LOG, JSON.stringify(old));
    await logControl(store, 'exit', MANAGER, () => Date.parse('2026-12-14T03:00:00Z'));
    const entries = JSON.parse((await store.getMeta(META_APP_CONTROL_LOG))!) as ControlLogEntry[];
    expect(entries).toHaveLength(MAX_ENTRIES);
    expect(entries[0].at).toBe('t1');
    expect(entries[MAX_ENTRIES - 1]).toEqual({ at: '2026-12-14T03:00:00.000Z', action: 'exit', by: MANAGER });
  });
});

// A host whose commands note what the store held when they arrived.
function fakeHost(store: Store, fail?: string) {
  const seen: { command: string; log: ControlLogEntry[]; pending: PendingEvent[] | null }[] = [];
  const host: HostBridge = {
    async invoke<T>(command: string): Promise<T> {
      seen.push({
        command,
        log: JSON.parse((await store.getMeta(META_APP_CONTROL_LOG)) ?? '[]') as ControlLogEntry[],
        pending: await pending(store),
      });
      if (fail) throw new Error(fail);
      return null as T;
    },
  } as HostBridge;
  return { host, seen };
}

describe('restart and exit from the service menu', () => {
  it('records the entry, stores the report, and only then asks the host (hub offline)', async () => {
    const store = await openStore();
    const hub = new FakeHub()
      .on('POST /auth/authorize', new FakeOfflineError())
      .on('POST /sync/events', new FakeOfflineError());
    const { host, seen } = fakeHost(store);
    const control = appControl({
      host,
      store,
      reporter: createControlReporter({ store, creds: CREDS, call: hub.call }),
      verifyManager: async () => MANAGER,
    });
    await control.run('restart', MANAGER, '4321');
    expect(seen).toHaveLength(1);
    expect(seen[0].command).toBe('app_restart');
    expect(seen[0].log).toEqual([{ at: '2026-12-14T02:00:00.000Z', action: 'restart', by: MANAGER }]);
    expect(seen[0].pending).toHaveLength(1);
    expect(seen[0].pending![0]).toMatchObject({
      type: 'device.app_control',
      aggregate_type: 'system',
      aggregate_id: CREDS.deviceId,
      payload: { action: 'reload', manager_employee_id: MANAGER, occurred_at: '2026-12-14T02:00:00.000Z' },
    });
    // The PIN is never stored.
    expect(JSON.stringify(seen[0].pending)).not.toContain('4321');
  });

  it('with the hub answering, the proven report is delivered before the exit', async () => {
    const store = await openStore();
    const hub = new FakeHub()
      .on('POST /auth/authorize', { authorization_token: 'authz-1', authorized_by: 'owner-7', expires_in: 120 })
      .on('POST /sync/events', acceptAll);
    const { host, seen } = fakeHost(store);
    const control = appControl({
      host,
      store,
      reporter: createControlReporter({ store, creds: CREDS, call: hub.call }),
      verifyManager: async () => MANAGER,
    });
    await control.run('exit', MANAGER, '4321');
    expect(hub.requests.map((r) => `${r.method} ${r.path}`)).toEqual(['POST /auth/authorize', 'POST /sync/events']);
    expect(hub.requests[0].options).toMatchObject({
      auth: { device: CREDS.deviceToken },
      body: { permission: 'pos.service_menu', pin: '4321', scope: { aggregate_id: CREDS.deviceId } },
    });
    const sent = hub.requests[1].options.body as { device_id: string; events: PendingEvent[] };
    expect(sent.device_id).toBe(CREDS.deviceId);
    expect(sent.events[0].payload).toMatchObject({
      action: 'exit',
      authorization_token: 'authz-1',
      manager_employee_id: 'owner-7',
    });
    expect(seen).toEqual([
      { command: 'app_exit', log: [{ at: '2026-12-14T02:00:00.000Z', action: 'exit', by: MANAGER }], pending: null },
    ]);
  });

  it('a hub that never answers delays the restart by about 2 s, and the report waits in the store', async () => {
    const store = await openStore();
    const silent: HubCall = () => new Promise(() => {});
    const { host, seen } = fakeHost(store);
    const control = appControl({
      host,
      store,
      reporter: createControlReporter({ store, creds: CREDS, call: silent }),
      verifyManager: async () => MANAGER,
    });
    const done = control.run('restart', MANAGER, '4321');
    await vi.advanceTimersByTimeAsync(REPORT_WAIT_MS - 1);
    expect(seen).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await done;
    expect(seen.map((s) => s.command)).toEqual(['app_restart']);
    expect(await pending(store)).toHaveLength(1);
  });

  it('minimise records an entry without a manager and no report', async () => {
    const store = await openStore();
    const hub = new FakeHub();
    const { host, seen } = fakeHost(store);
    const control = appControl({
      host,
      store,
      reporter: createControlReporter({ store, creds: CREDS, call: hub.call }),
      verifyManager: async () => null,
    });
    await control.minimize();
    expect(seen).toEqual([
      {
        command: 'window_minimize',
        log: [{ at: '2026-12-14T02:00:00.000Z', action: 'minimize', by: null }],
        pending: null,
      },
    ]);
    expect(hub.requests).toEqual([]);
  });

  // A tap's events wait up to 60 ms in the queue's window before they are
  // written; a restart in that moment must not take them along.
  it('writes what the queue holds before the host is asked, and stays when it cannot', async () => {
    for (const failing of [false, true]) {
      const store = await openStore();
      const write = store.enqueue.bind(store);
      store.enqueue = (events) => (failing ? Promise.reject(new Error('disk full')) : write(events));
      const queued: number[] = [];
      const { host, seen } = fakeHost(store);
      const invoke = host.invoke.bind(host);
      host.invoke = async (command, args) => {
        queued.push(await store.queueSize());
        return invoke(command, args);
      };
      const queue = new EventQueue(store);
      queue.push({
        id: 'e1',
        type: 'order.line_added',
        aggregate_type: 'order',
        aggregate_id: 'o1',
        occurred_at: '2026-12-14T02:00:00.000Z',
        payload: {},
        idempotency_key: 'e1',
      });
      const control = appControl({ host, store, reporter: null, queue, verifyManager: async () => MANAGER });
      if (failing) {
        await expect(control.run('restart', MANAGER, '4321')).rejects.toThrow(QUEUE_NOT_SAVED);
        expect(seen, 'the program stays').toEqual([]);
        expect(queue.pending, 'the tap is still held').toBe(1);
      } else {
        await control.run('restart', MANAGER, '4321');
        expect(queued).toEqual([1]);
      }
    }
  });

  it('a failing host command fails the step with the host text', async () => {
    const store = await openStore();
    const { host } = fakeHost(store, 'ilova qayta ishga tushmadi');
    const control = appControl({ host, store, reporter: null, verifyManager: async () => MANAGER });
    await expect(control.run('restart', MANAGER, '4321')).rejects.toThrow('ilova qayta ishga tushmadi');
  });
});

// A hub whose answers to the push are released by the test.
function gatedHub() {
  const requests: { body: { events: PendingEvent[] }; headers: Record<string, string>; auth: unknown }[] = [];
  const gates: ((response: TransportResponse) => void)[] = [];
  const hubCall: HubCall = (base, path, options = {}) =>
    call(base, path, {
      ...options,
      transport: () => {
        requests.push({
          body: options.body as { events: PendingEvent[] },
          headers: options.headers ?? {},
          auth: options.auth,
        });
        return new Promise<TransportResponse>((resolve) => gates.push(resolve));
      },
    });
  const answer = (status: number, body: unknown) =>
    gates.shift()!({ status, statusText: '', text: async () => JSON.stringify(body) });
  return { hubCall, requests, answer };
}

describe('control reporter flush', () => {
  // Reports stored while the hub is away.
  async function withPending(store: Store, n: number) {
    const offline = new FakeHub().on('POST /sync/events', new FakeOfflineError());
    const reporter = createControlReporter({ store, creds: CREDS, call: offline.call });
    for (let i = 0; i < n; i += 1) await reporter.report(i % 2 ? 'exit' : 'restart', MANAGER);
    return ((await pending(store)) ?? []).map((e) => e.id);
  }

  it.each<[string, unknown, boolean]>([
    ['no answer', new FakeOfflineError(), true],
    ['500', new FakeApiError(500, 'INTERNAL'), true],
    ['401', new FakeApiError(401, 'UNAUTHENTICATED'), true],
    ['400', new FakeApiError(400, 'VALIDATION'), false],
    ['403', new FakeApiError(403, 'FORBIDDEN'), false],
  ])('%s: kept %s', async (_, failure, kept) => {
    const store = await openStore();
    const ids = await withPending(store, 2);
    const hub = new FakeHub().on('POST /sync/events', failure);
    await createControlReporter({ store, creds: CREDS, call: hub.call }).flush();
    expect(hub.count('POST /sync/events')).toBe(1);
    expect(((await pending(store)) ?? []).map((e) => e.id)).toEqual(kept ? ids : []);
    if (!kept) expect(await store.getMeta(META_APP_CONTROL_PENDING)).toBeNull();
  });

  it('sends with the device token and a new key, and removes what the hub accepted or rejected', async () => {
    const store = await openStore();
    const [a, b, c] = await withPending(store, 3);
    const { hubCall, requests, answer } = gatedHub();
    const reporter = createControlReporter({ store, creds: CREDS, call: hubCall });
    const first = reporter.flush();
    const joined = reporter.flush(); // single flight: joins the running one
    await vi.advanceTimersByTimeAsync(0);
    expect(requests).toHaveLength(1);
    expect(requests[0].auth).toEqual({ device: CREDS.deviceToken });
    expect(requests[0].headers['X-Idempotency-Key']).toMatch(UUID_V7);
    expect(requests[0].body.events.map((e) => e.id)).toEqual([a, b, c]);

    // A report made while the push is out stays for the next one.
    const late = reporter.report('exit', MANAGER);
    await vi.advanceTimersByTimeAsync(0);
    answer(200, {
      accepted: [a],
      rejected: [{ id: c, code: 'VALIDATION', message: 'xato' }],
      server_seq: 3,
      server_time: '2026-12-14T02:00:00Z',
    });
    await Promise.all([first, joined]);
    await vi.advanceTimersByTimeAsync(REPORT_WAIT_MS);
    await late;
    const left = ((await pending(store)) ?? []).map((e) => e.id);
    expect(left).toHaveLength(2);
    expect(left[0]).toBe(b);
    expect(requests).toHaveLength(1);

    // The next flush sends both and, all accepted, deletes the key.
    const next = reporter.flush();
    await vi.advanceTimersByTimeAsync(0);
    expect(requests[1].body.events.map((e) => e.id)).toEqual(left);
    expect(requests[1].headers['X-Idempotency-Key']).not.toBe(requests[0].headers['X-Idempotency-Key']);
    answer(200, { accepted: left, rejected: [], server_seq: 5, server_time: '2026-12-14T02:00:01Z' });
    await next;
    expect(await store.getMeta(META_APP_CONTROL_PENDING)).toBeNull();
  });

  it('an unreadable answer keeps the reports', async () => {
    const store = await openStore();
    const ids = await withPending(store, 1);
    const hub = new FakeHub().on('POST /sync/events', { ok: true });
    await createControlReporter({ store, creds: CREDS, call: hub.call }).flush();
    expect(((await pending(store)) ?? []).map((e) => e.id)).toEqual(ids);
  });

  it('keeps at most the last 50 reports', async () => {
    const store = await openStore();
    const ids = await withPending(store, MAX_PENDING + 1);
    expect(ids).toHaveLength(MAX_PENDING);
    const all = await pending(store);
    expect(all![0].payload.action).toBe('exit'); // the first report (a restart) is gone
  });

  it('a linked device flushes its reports after every link cycle', async () => {
    const store = await openStore();
    await withPending(store, 1);
    const jobs: (() => Promise<void>)[] = [];
    const hub = new FakeHub().on('POST /sync/events', acceptAll);
    const device = wireDevice(store, CREDS, {
      call: hub.call,
      makeLink: () => ({ onAfterTick: (job: () => Promise<void>) => jobs.push(job) }) as unknown as LinkPort,
    });
    for (const job of jobs) await job();
    expect(hub.count('POST /sync/events')).toBe(1);
    expect(await store.getMeta(META_APP_CONTROL_PENDING)).toBeNull();
    expect(device.reporter).toBeDefined();
  });
});
