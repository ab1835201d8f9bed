import { createServer } from 'node:http';
import type { AddressInfo } from 'node:net';
import { Server } from 'socket.io';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Clock } from '../src/core/clock';
import type { OrderMap } from '../src/core/orders';
import type { PosEvent } from '../src/events/envelope';
import { EventQueue } from '../src/events/eventQueue';
import type { LogLevel } from '../src/hub/logSink';
import type { RealtimeSocket, SocketFactory } from '../src/hub/realtime';
import { type RemoteMessage, ServerLink, type ServerLinkOptions, type SnapshotIngest } from '../src/hub/serverLink';
import { memoryStore } from '../src/store/memoryStore';
import {
  META_CLOCK,
  META_CURSOR,
  META_FLOOR_REV,
  META_ORDERS,
  META_REFERENCE,
  META_REJECTED,
  META_REJECTED_ARCHIVE,
  META_SESSION,
  META_STAFF,
  type Store,
} from '../src/store/store';
import { useCore } from './coreFixture';
import { SyncHub, type HubRequest, hubError } from './syncHub';

useCore();

const HUB = 'http://hub.local:3000';
const T = '2026-12-13T10:00:00.000Z';
const DEVICE = 'dev-1';

const created = (id: string, orderId: string): PosEvent => ({
  id,
  type: 'order.created',
  aggregate_type: 'order',
  aggregate_id: orderId,
  occurred_at: T,
  payload: { check_id: `c-${orderId}`, table_ids: ['t1'], guest_count: 2, order_number: 'T01-000001' },
  idempotency_key: `k-${id}`,
});

const lineAdded = (id: string, orderId: string, lineId: string): PosEvent => ({
  id,
  type: 'order.line_added',
  aggregate_type: 'order',
  aggregate_id: orderId,
  occurred_at: T,
  payload: { line_id: lineId, menu_item_id: 'osh', name: 'Osh', qty: 1, unit_price: 3_500_000, tax_rate_bp: 1200 },
  idempotency_key: `k-${id}`,
});

// The hub's row of an event.
const row = (event: PosEvent, seq: number, deviceId: string, extra: Record<string, unknown> = {}) => ({
  ...event,
  seq,
  device_id: deviceId,
  order_id: event.aggregate_id,
  ...extra,
});

const page = (events: unknown[], nextSeq: number, hasMore = false) => ({
  body: { events, next_seq: nextSeq, has_more: hasMore },
});

const emptyPull = (request: HubRequest) => {
  const since = Number(new URL(request.url).searchParams.get('since_seq'));
  return page([], since);
};

interface TestSnapshot {
  sync_seq: number;
  version: number;
  stream_id?: string;
  orders: OrderMap;
}

const lineIds = (orders: OrderMap, orderId: string) => orders[orderId]?.lines.map((l) => l.lineId) ?? [];

async function setup(
  options: { cursor?: number | null; base?: OrderMap; floorRev?: string | null; reference?: object | null } = {},
) {
  const store = memoryStore();
  await store.open();
  const cursor = options.cursor === undefined ? 10 : options.cursor;
  if (cursor !== null) await store.setMeta(META_CURSOR, String(cursor));
  if (options.base) await store.setMeta(META_ORDERS, JSON.stringify(options.base));
  const floorRev = options.floorRev === undefined ? '2' : options.floorRev;
  if (floorRev !== null) await store.setMeta(META_FLOOR_REV, floorRev);
  const reference = options.reference === undefined ? { version: 3, sections: {} } : options.reference;
  if (reference !== null) await store.setMeta(META_REFERENCE, JSON.stringify(reference));

  const hub = new SyncHub();
  const queue = new EventQueue(store);
  let now = Date.parse(T);
  const clock = new Clock(
    () => now,
    () => now,
  );
  const logs: [LogLevel, string][] = [];
  const messages: RemoteMessage[] = [];
  const refreshes: number[] = [];
  const ingested: TestSnapshot[] = [];
  // The snapshot ingest of the device: here only base, cursor, hall revision and reference.
  let duringIngest: () => void = () => {};
  const ingestSnapshot: SnapshotIngest = async (answer) => {
    const s = answer as TestSnapshot;
    duringIngest();
    await store.setMeta(META_ORDERS, JSON.stringify(s.orders));
    await store.setMeta(META_CURSOR, String(s.sync_seq));
    await store.setMeta(META_FLOOR_REV, '2');
    const ref = { version: s.version, ...(s.stream_id ? { stream: s.stream_id } : {}), sections: {} };
    await store.setMeta(META_REFERENCE, JSON.stringify(ref));
    ingested.push(s);
    return { data: s, base: s.orders, cursor: s.sync_seq, reference: ref, tables: 4, placed: 3 };
  };
  const linkOptions: ServerLinkOptions = {
    store,
    queue,
    clock,
    creds: { baseUrl: HUB, deviceToken: 'dev-token', deviceId: DEVICE, locationId: 'loc-1' },
    session: { token: () => 'staff-token', present: () => true, refresh: async () => void refreshes.push(now) },
    ingestSnapshot,
    transport: hub.transport,
    now: () => now,
    log: (level, text) => logs.push([level, text]),
  };
  const link = new ServerLink(linkOptions);
  link.subscribe((m) => void messages.push(m));
  await link.load();
  return {
    store,
    hub,
    queue,
    clock,
    link,
    linkOptions,
    logs,
    messages,
    refreshes,
    ingested,
    duringIngest: (fn: () => void) => {
      duringIngest = fn;
    },
    advance: (ms: number) => {
      now += ms;
    },
    of: <K extends RemoteMessage['kind']>(kind: K) =>
      messages.filter((m) => m.kind === kind) as Extract<RemoteMessage, { kind: K }>[],
    queued: async () => (await store.peekQueue(10_000)).map((e) => e.id),
  };
}

describe('ServerLink pull', () => {
  it('pulls pages until has_more is false, applies both and keeps the last next_seq', async () => {
    const t = await setup();
    t.hub.once('GET', '/sync/events?since_seq=10&', page([row(created('e1', 'o1'), 11, 'dev-2')], 12, true));
    t.hub.once('GET', '/sync/events?since_seq=12&', page([row(lineAdded('e2', 'o1', 'l1'), 13, 'dev-2')], 15));
    await t.link.tick();
    expect(t.hub.sent('GET', '/sync/events').map((r) => new URL(r.url).searchParams.get('since_seq'))).toEqual([
      '10',
      '12',
    ]);
    expect(t.hub.sent('GET', '/sync/events')[0].headers.authorization).toBe('Device dev-token');
    expect(lineIds(t.link.base, 'o1')).toEqual(['l1']);
    expect(await t.store.getMeta(META_CURSOR)).toBe('15');
    expect(JSON.parse((await t.store.getMeta(META_ORDERS))!)).toEqual(t.link.base);
    expect(t.of('events').map((m) => m.events.map((e) => e.id))).toEqual([['e1', 'e2']]);
    expect(t.link.status.connection).toBe('online');
  });

  it('applies own events pulled back to the base once and does not announce them', async () => {
    const t = await setup();
    // The hub took both events on an earlier push whose answer was lost: they
    // are still queued when they come back with the pull.
    await t.store.enqueue([created('e1', 'o1'), lineAdded('e2', 'o1', 'l1')]);
    t.hub.on('POST', '/sync/events', new TypeError('fetch failed'));
    t.hub.once(
      'GET',
      '/sync/events',
      page(
        [
          row(created('e1', 'o1'), 11, DEVICE, { order_number: 'T01-000001-1' }),
          row(lineAdded('e2', 'o1', 'l1'), 12, DEVICE),
        ],
        12,
      ),
    );
    await t.link.tick();
    expect(lineIds(t.link.base, 'o1')).toEqual(['l1']);
    expect(t.link.base.o1.orderNumber).toBe('T01-000001-1');
    expect(t.of('events')).toEqual([]);
    expect(await t.link.replaceScreen()).toBe(true);
    const [replace] = t.of('replace');
    expect(lineIds(replace.orders, 'o1')).toEqual(['l1']);
  });

  it("announces another device's new order with the hub's number", async () => {
    const t = await setup();
    t.hub.once(
      'GET',
      '/sync/events',
      page([row(created('e1', 'o1'), 11, 'dev-2', { order_number: 'T01-000001-2' })], 11),
    );
    await t.link.tick();
    const [message] = t.of('events');
    expect((message.events[0].payload as { order_number: string }).order_number).toBe('T01-000001-2');
    expect(message.events[0].idempotency_key).toBe('e1');
  });

  it('skips system events but still moves the cursor', async () => {
    const t = await setup();
    const control = {
      ...created('s1', DEVICE),
      type: 'device.app_control',
      aggregate_type: 'system' as const,
      payload: {},
    };
    t.hub.once('GET', '/sync/events', page([row(control, 11, 'dev-2')], 11));
    await t.link.tick();
    expect(t.of('events')).toEqual([]);
    expect(await t.store.getMeta(META_CURSOR)).toBe('11');
  });

  it.each(['CURSOR_AHEAD', 'STREAM_MISMATCH'])(
    'answers %s with a full snapshot that sets base and cursor',
    async (code) => {
      const t = await setup({ base: {} });
      t.hub.once('GET', '/sync/events', hubError(409, code));
      const orders = (await import('../src/core/orders')).replayOrders([
        created('e1', 'o1'),
        lineAdded('e2', 'o1', 'l1'),
      ]);
      t.hub.once('GET', '/sync/snapshot?scope=pos', {
        body: { sync_seq: 7, version: 9, stream_id: 'cloud-1', orders },
      });
      await t.link.tick();
      expect(t.hub.sent('GET', '/sync/snapshot')[0].headers.authorization).toBe('Device dev-token');
      expect(await t.store.getMeta(META_CURSOR)).toBe('7');
      expect(t.link.base).toEqual(orders);
      expect(t.of('snapshot')).toHaveLength(1);
      expect(lineIds(t.of('replace')[0].orders, 'o1')).toEqual(['l1']);
      expect(t.logs).toContainEqual(['info', 'snapshot: 4 stol, 3 koordinatali']);
      // The next pull asks from the snapshot's cursor, in its stream.
      t.hub.on('GET', '/sync/events', emptyPull);
      await t.link.tick();
      const last = new URL(t.hub.sent('GET', '/sync/events').at(-1)!.url).searchParams;
      expect([last.get('since_seq'), last.get('stream_id')]).toEqual(['7', 'cloud-1']);
    },
  );

  it('takes a full snapshot when another device reopened a check', async () => {
    const t = await setup();
    const reopened: PosEvent = {
      ...created('e9', 'c1'),
      type: 'check.reopened',
      aggregate_type: 'check',
      payload: { check_id: 'c1', reason: 'xato' },
    };
    t.hub.once('GET', '/sync/events', page([row(reopened, 11, 'dev-2')], 11));
    t.hub.once('GET', '/sync/snapshot', { body: { sync_seq: 11, version: 3, orders: {} } });
    await t.link.tick();
    expect(t.ingested).toHaveLength(1);
  });

  it('starts a fresh device with a snapshot instead of a pull', async () => {
    const t = await setup({ cursor: null, reference: null, floorRev: null });
    expect(t.link.hasCache).toBe(false);
    t.hub.once('GET', '/sync/snapshot', { body: { sync_seq: 3, version: 1, orders: {} } });
    await t.link.tick();
    expect(t.hub.sent('GET', '/sync/events')).toEqual([]);
    expect(t.link.hasCache).toBe(true);
  });
});

describe('ServerLink snapshot and screen', () => {
  it('keeps a line tapped while a snapshot is applied', async () => {
    const t = await setup();
    const orders = (await import('../src/core/orders')).replayOrders([created('e1', 'o1')]);
    t.hub.once('GET', '/sync/events', hubError(409, 'CURSOR_AHEAD'));
    t.hub.once('GET', '/sync/snapshot', { body: { sync_seq: 20, version: 4, orders } });
    t.hub.on('POST', '/sync/events', new TypeError('fetch failed'));
    // The shell: its screen and its own count of pushed events.
    let screen: OrderMap = {};
    let shellPushed = 0;
    const tap = (event: PosEvent) => {
      t.queue.push(event);
      shellPushed += 1;
    };
    t.link.subscribe((m) => {
      if (m.kind !== 'replace') return;
      if (m.stamp !== shellPushed) return false;
      screen = m.orders;
    });
    // One tap while the snapshot is applied, another while the screen is
    // being computed: that screen is dropped and made again.
    t.duringIngest(() => {
      tap(lineAdded('e2', 'o1', 'l-tap-1'));
      const peek = t.store.peekQueueJson.bind(t.store);
      let peeks = 0;
      (t.store as Store).peekQueueJson = async (limit) => {
        const answer = await peek(limit);
        if (peeks++ === 0) tap(lineAdded('e3', 'o1', 'l-tap-2'));
        return answer;
      };
    });
    await t.link.tick();
    expect(lineIds(screen, 'o1')).toEqual(['l-tap-1', 'l-tap-2']);
  });

  it('records a snapshot that fails to apply with its step, not as a network failure', async () => {
    const t = await setup({ cursor: null });
    const failing = new ServerLink({
      ...t.linkOptions,
      ingestSnapshot: async () => {
        throw Object.assign(new Error('database is locked'), { step: 'saveMenu' });
      },
    });
    t.hub.on('GET', '/sync/snapshot', { body: { sync_seq: 1, version: 1, orders: {} } });
    expect(await failing.refreshSnapshot()).toBeNull();
    expect(failing.lastFailure).toEqual({ kind: 'apply', step: 'saveMenu', detail: 'Error: database is locked' });
    expect(t.logs).toContainEqual(['error', 'snapshot: qoʻllanmadi: saveMenu · Error: database is locked']);
  });

  it('records an unreachable hub for the loading screen', async () => {
    const t = await setup({ cursor: null });
    expect(await t.link.refreshSnapshot()).toBeNull();
    expect(t.link.lastFailure).toEqual({
      kind: 'network',
      detail: 'OfflineError: server bilan aloqa yoʻq ← TypeError: fetch failed',
    });
    expect(t.link.status.connection).toBe('no-hub');
    t.hub.once('GET', '/sync/snapshot', { status: 500, body: { error: { code: 'INTERNAL', message: 'ichki xato' } } });
    await t.link.refreshSnapshot();
    expect(t.link.lastFailureLine).toBe('HTTP 500 · INTERNAL · ichki xato');
  });
});

describe('ServerLink cycle', () => {
  it('runs the delta every second cycle and stores the merged reference', async () => {
    const t = await setup({ reference: { version: 3, stream: 's1', sections: { tables: [{ id: 't1' }] } } });
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.on('GET', '/sync/delta', (r) => ({
      body: { version: Number(new URL(r.url).searchParams.get('since')) + 1, sections: { menu_items: [{ id: 'i1' }] } },
    }));
    for (let i = 0; i < 4; i++) await t.link.tick();
    const deltas = t.hub.sent('GET', '/sync/delta').map((r) => r.path);
    expect(deltas).toEqual(['/sync/delta?since=3&stream_id=s1', '/sync/delta?since=4&stream_id=s1']);
    expect(JSON.parse((await t.store.getMeta(META_REFERENCE))!)).toEqual({
      version: 5,
      stream: 's1',
      sections: { tables: [{ id: 't1' }], menu_items: [{ id: 'i1' }] },
    });
  });

  it('takes one snapshot on the first cycle when the stored hall is of an older revision', async () => {
    const t = await setup({ floorRev: '1' });
    expect(t.link.floorStale).toBe(true);
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.on('GET', '/sync/snapshot', { body: { sync_seq: 10, version: 3, orders: {} } });
    await t.link.tick();
    await t.link.tick();
    expect(t.ingested).toHaveLength(1);
    expect(t.link.floorStale).toBe(false);
    expect(t.logs).toContainEqual(['info', 'zal keshi eski (rev 1) — toʻliq snapshot']);
  });

  it('reports the connection only when it changes', async () => {
    const t = await setup();
    t.hub.on('GET', '/sync/delta', { body: { version: 3, sections: {} } });
    await t.link.tick();
    await t.link.tick();
    t.hub.on('GET', '/sync/events', emptyPull);
    await t.link.tick();
    await t.link.tick();
    // The first status is the session found at load.
    expect(t.of('status').map((m) => m.status)).toEqual([
      { connection: 'no-hub', blocked: null, session: true },
      { connection: 'online', blocked: null, session: true },
    ]);
    expect(t.logs.filter(([, text]) => text.startsWith('ulanish'))).toEqual([['info', 'ulanish: no-hub → online']]);
    t.hub.on('GET', '/sync/events', { status: 503, text: '<html>restarting</html>' });
    await t.link.tick();
    expect(t.link.status.connection).toBe('no-hub');
    expect(t.logs.at(-1)).toEqual(['warn', 'ulanish: online → no-hub']);
  });

  it("takes the sign-in code's word on the connection, the clock and the session", async () => {
    const t = await setup();
    t.link.noteSession(true, true);
    expect(t.link.status).toEqual({ connection: 'online', blocked: null, session: true });
    t.link.reportClockSkew();
    t.link.reportUnreachable();
    t.link.noteSession(false);
    expect(t.link.status).toEqual({ connection: 'no-hub', blocked: 'clock-skew', session: false });
    expect(t.logs.slice(-2)).toEqual([
      ['warn', 'bloklash: clock-skew'],
      ['warn', 'ulanish: online → no-hub'],
    ]);
  });

  it('renews the session after a 401 push and shows the block', async () => {
    const t = await setup();
    await t.store.enqueue([created('e1', 'o1')]);
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.on('POST', '/sync/events', hubError(401, 'UNAUTHENTICATED'));
    await t.link.tick();
    expect(t.refreshes).toHaveLength(1);
    expect(t.link.status.blocked).toBe('unauthorized');
    t.hub.on('POST', '/sync/events', (r) => ({
      body: { accepted: (r.body as { events: PosEvent[] }).events.map((e) => e.id), rejected: [], server_time: T },
    }));
    await t.link.tick();
    expect(t.link.status.blocked).toBeNull();
  });

  it('archives a DAY_CLOSED event as held before it leaves the queue, and takes it off the screen', async () => {
    const t = await setup();
    await t.store.enqueue([created('e1', 'o1'), lineAdded('e2', 'o1', 'l1')]);
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.once('POST', '/sync/events', async () => {
      expect(await t.queued()).toEqual(['e1', 'e2']);
      return {
        body: {
          accepted: ['e1'],
          rejected: [{ id: 'e2', code: 'DAY_CLOSED', message: 'kun yopilgan' }],
          server_time: T,
        },
      };
    });
    const archiveWhenAcked: unknown[] = [];
    const ack = t.store.ackQueue.bind(t.store);
    (t.store as Store).ackQueue = async (ids) => {
      archiveWhenAcked.push(JSON.parse((await t.store.getMeta(META_REJECTED_ARCHIVE))!));
      return ack(ids);
    };
    await t.link.tick();
    expect(archiveWhenAcked).toEqual([
      [
        {
          event: lineAdded('e2', 'o1', 'l1'),
          code: 'DAY_CLOSED',
          message: 'kun yopilgan',
          at: T,
          acked: false,
          held: true,
        },
      ],
    ]);
    expect(await t.queued()).toEqual([]);
    expect(t.link.rejected).toEqual([
      { event: lineAdded('e2', 'o1', 'l1'), code: 'DAY_CLOSED', message: 'kun yopilgan' },
    ]);
    expect(t.of('rejected')).toHaveLength(1);
    expect(t.of('replace')).toHaveLength(1);
    // Acknowledging keeps the archive entry, now acknowledged.
    await t.link.clearRejected();
    expect(t.link.rejected).toEqual([]);
    expect(await t.store.getMeta(META_REJECTED)).toBeNull();
    expect(JSON.parse((await t.store.getMeta(META_REJECTED_ARCHIVE))!)).toMatchObject([
      { code: 'DAY_CLOSED', acked: true, held: true },
    ]);
  });

  it('forgets a rejection sent back for approval, also after a restart, and keeps the others', async () => {
    const t = await setup();
    await t.store.enqueue([created('e1', 'o1'), lineAdded('e2', 'o1', 'l1'), lineAdded('e3', 'o1', 'l2')]);
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.once('POST', '/sync/events', {
      body: {
        accepted: ['e1'],
        rejected: [
          { id: 'e2', code: 'PIN_REQUIRED', message: 'menejer tasdigʻi kerak' },
          { id: 'e3', code: 'LINE_EXISTS', message: 'qator bor' },
        ],
        server_time: T,
      },
    });
    await t.link.tick();
    await t.link.settleRejected(['e2']);
    expect(t.link.rejected.map((r) => r.event.id)).toEqual(['e3']);
    // With the journal gone, the archive's unseen entries would rebuild it: e2 is seen.
    await t.store.setMeta(META_REJECTED, null);
    const restarted = new ServerLink(t.linkOptions);
    await restarted.load();
    expect(restarted.rejected.map((r) => r.event.id)).toEqual(['e3']);
    expect(restarted.rejectedArchive.map((a) => [a.event.id, a.acked])).toEqual([
      ['e2', true],
      ['e3', false],
    ]);
  });

  it('keeps accepted events queued until the pull has brought them into the base', async () => {
    const t = await setup();
    await t.store.enqueue([created('e1', 'o1'), lineAdded('e2', 'o1', 'l1')]);
    t.hub.on('POST', '/sync/events', {
      body: { accepted: ['e1', 'e2'], rejected: [], server_seq: 12, server_time: T },
    });
    // The hub goes away right after taking the push.
    await t.link.tick();
    expect(await t.queued()).toEqual(['e1', 'e2']);
    expect(t.link.base).toEqual({});
    // A restart in this moment still shows the line: base plus queue.
    const restarted = new ServerLink(t.linkOptions);
    await restarted.load();
    const screens: RemoteMessage[] = [];
    restarted.subscribe((m) => void screens.push(m));
    await restarted.replaceScreen();
    expect(lineIds((screens.find((m) => m.kind === 'replace') as { orders: OrderMap }).orders, 'o1')).toEqual(['l1']);
    // Once the pull reaches the push's sequence they are in the base and leave the queue.
    t.hub.once(
      'GET',
      '/sync/events',
      page([row(created('e1', 'o1'), 11, DEVICE), row(lineAdded('e2', 'o1', 'l1'), 12, DEVICE)], 12),
    );
    t.hub.on('POST', '/sync/events', (r) => ({
      body: {
        accepted: (r.body as { events: PosEvent[] }).events.map((e) => e.id),
        rejected: [],
        server_seq: 12,
        server_time: T,
      },
    }));
    await t.link.tick();
    expect(lineIds(t.link.base, 'o1')).toEqual(['l1']);
    expect(await t.queued()).toEqual([]);
    expect(t.hub.sent('POST', '/sync/events')).toHaveLength(2);
  });

  it('applies notices to the base before the events leave the queue', async () => {
    const orders = (await import('../src/core/orders')).replayOrders([created('e1', 'o1')]);
    const t = await setup({ base: orders });
    await t.store.enqueue([lineAdded('e2', 'o1', 'l1')]);
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.on('POST', '/sync/events', {
      body: {
        accepted: ['e2'],
        rejected: [],
        notices: [
          { id: 'e2', code: 'ORDER_NUMBER_CHANGED', details: { order_id: 'o1', order_number: 'T01-000001-3' } },
        ],
        server_time: T,
      },
    });
    await t.link.tick();
    expect(t.link.base.o1.orderNumber).toBe('T01-000001-3');
    expect(JSON.parse((await t.store.getMeta(META_ORDERS))!).o1.orderNumber).toBe('T01-000001-3');
    expect(t.of('orderNumber')).toEqual([{ kind: 'orderNumber', orderId: 'o1', orderNumber: 'T01-000001-3' }]);
  });

  it('saves a measured clock offset', async () => {
    const t = await setup();
    await t.store.enqueue([created('e1', 'o1')]);
    t.hub.on('GET', '/sync/events', emptyPull);
    t.hub.on('POST', '/sync/events', {
      body: { accepted: ['e1'], rejected: [], server_time: '2026-12-13T09:59:57.000Z' },
    });
    await t.link.tick();
    expect(JSON.parse((await t.store.getMeta(META_CLOCK))!)).toEqual({ offset_ms: 3000, at: Date.parse(T) });
  });

  // The hub's clock was set right after the terminal measured it: pushes are
  // refused on the old offset until something measures again, and no push
  // answer comes while they are refused.
  it('measures the clock again from a pull while pushes are refused for skew', async () => {
    const t = await setup();
    await t.store.enqueue([created('e1', 'o1')]);
    t.clock.observe('2026-12-13T09:58:00.000Z', Date.parse(T), Date.parse(T));
    expect(t.clock.offsetMs()).toBe(120_000);
    t.hub.on('POST', '/sync/events', hubError(409, 'CLOCK_SKEW'));
    t.hub.on('GET', '/sync/events', { body: { events: [], next_seq: 10, has_more: false, server_time: T } });
    await t.link.tick();
    expect(t.clock.offsetMs()).toBe(0);
    t.hub.on('POST', '/sync/events', { body: { accepted: ['e1'], rejected: [], server_seq: 10, server_time: T } });
    await t.link.tick();
    expect(t.hub.requests.filter((r) => r.method === 'POST').at(-1)?.headers['X-Clock-Offset']).toBe('0');
    expect(await t.queued()).toEqual([]);
  });

  // A revoked device, and one the hub no longer knows (its data was reset):
  // both can only be linked again.
  it.each([
    [403, 'DEVICE_REVOKED', 'revoked'],
    [401, 'UNAUTHENTICATED', 'unknown'],
  ])('revokes on %i %s: stops, deletes the caches and keeps the queue', async (status, code, reason) => {
    const t = await setup({ base: {} });
    await t.store.setMeta(META_STAFF, '[]');
    await t.store.setMeta(META_SESSION, '{}');
    await t.store.enqueue([created('e1', 'o1')]);
    t.hub.on('POST', '/sync/events', new TypeError('fetch failed'));
    t.hub.on('GET', '/sync/events', hubError(status, code));
    await t.link.tick();
    expect(t.link.revoked).toBe(true);
    expect(t.of('revoked')).toEqual([{ kind: 'revoked', reason }]);
    for (const key of [META_STAFF, META_SESSION, META_CURSOR, META_ORDERS] as const)
      expect(await t.store.getMeta(key)).toBeNull();
    expect(await t.queued()).toEqual(['e1']);
    const requests = t.hub.requests.length;
    await t.link.tick();
    expect(t.hub.requests).toHaveLength(requests);
  });

  it('stops paging on a page that claims more without moving on, keeping the cursor', async () => {
    const t = await setup();
    t.hub.on('GET', '/sync/events', page([row(created('e1', 'o1'), 11, 'dev-2')], 10, true));
    await t.link.tick();
    expect(t.hub.sent('GET', '/sync/events')).toHaveLength(1);
    expect(await t.store.getMeta(META_CURSOR)).toBe('10');
    expect(t.link.base).toEqual({});
  });

  it('loads the banner back from unacknowledged archive entries and the saved clock offset', async () => {
    const t = await setup();
    const entry = {
      event: lineAdded('e2', 'o1', 'l1'),
      code: 'DAY_CLOSED',
      message: 'kun yopilgan',
      at: T,
      acked: false,
      held: true,
    };
    await t.store.setMeta(META_REJECTED_ARCHIVE, JSON.stringify([entry, { ...entry, event: { type: 'no id' } }]));
    await t.store.setMeta(META_CLOCK, JSON.stringify({ offset_ms: 1500, at: Date.parse(T) - 60_000 }));
    await t.link.load();
    expect(t.link.rejected).toEqual([{ event: entry.event, code: 'DAY_CLOSED', message: 'kun yopilgan' }]);
    expect(t.link.rejectedArchive).toEqual([entry]);
    expect(t.clock.offsetMs()).toBe(1500);
    expect(t.logs).toContainEqual(['info', "soat og'ishi lokal bazadan tiklandi: 1500 ms"]);
  });

  it('drops a base it cannot read together with the cursor', async () => {
    const store = await setup();
    await store.store.setMeta(META_ORDERS, '{"o1": {"orderId": "o2"}}');
    await store.link.load();
    expect(store.link.hasCache).toBe(false);
    expect(store.link.base).toEqual({});
  });
});

describe('ServerLink realtime', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  // A socket the test drives by hand.
  function fakeSocket() {
    const handlers = new Map<string, (...args: unknown[]) => void>();
    const subscribed: unknown[] = [];
    let ack: ((error: unknown, answer?: unknown) => void) | null = null;
    const socket: RealtimeSocket = {
      active: true,
      on: (event, listener) => handlers.set(event, listener as (...args: unknown[]) => void),
      timeout: () => ({
        emit: (_event, data, callback) => {
          subscribed.push(data);
          ack = callback;
        },
      }),
      connect: () => {},
      disconnect: () => {},
    };
    return {
      socket,
      subscribed,
      fire: (event: string, ...args: unknown[]) => handlers.get(event)?.(...args),
      ack: (answer: unknown) => ack?.(null, answer),
    };
  }

  it('merges ten messages within 50 ms into one cycle and routes each message', async () => {
    vi.useFakeTimers();
    const t = await setup();
    const fake = fakeSocket();
    const opened: { url: string; options: unknown }[] = [];
    const routed: RemoteMessage[] = [];
    const link = new ServerLink({
      ...t.linkOptions,
      socketFactory: ((url, options) => {
        opened.push({ url, options });
        return fake.socket;
      }) as SocketFactory,
    });
    link.subscribe((m) => void (m.kind === 'tableDirty' && routed.push(m)));
    const tick = vi.spyOn(link, 'tick').mockResolvedValue();
    link.connectRealtime();
    expect(opened).toEqual([
      {
        url: 'http://hub.local:3000',
        options: {
          path: '/ws',
          transports: ['websocket'],
          auth: { device_token: 'dev-token' },
          reconnectionDelay: 1000,
          reconnectionDelayMax: 10000,
        },
      },
    ]);
    fake.fire('connect');
    expect(fake.subscribed).toEqual([{ channels: ['location:loc-1', 'device:dev-1'] }]);
    fake.ack({ rejected: [] });
    await vi.advanceTimersByTimeAsync(50);
    expect(tick).toHaveBeenCalledTimes(1);
    for (let i = 0; i < 10; i++) {
      fake.fire('event', { type: 'table.dirty_changed', seq: null, payload: { table_id: `t${i}`, dirty_since: null } });
      await vi.advanceTimersByTimeAsync(4);
    }
    await vi.advanceTimersByTimeAsync(50);
    expect(tick).toHaveBeenCalledTimes(2);
    expect(routed).toHaveLength(10);
  });

  it('connects to a real Socket.IO server, subscribes with the device token and pulls on a message', async () => {
    const t = await setup();
    const http = createServer();
    const io = new Server(http, { path: '/ws', transports: ['websocket'] });
    const tokens: unknown[] = [];
    const channels: unknown[] = [];
    io.on('connection', (socket) => {
      tokens.push(socket.handshake.auth.device_token);
      socket.on('subscribe', (data: { channels: string[] }, ack: (answer: unknown) => void) => {
        channels.push(data.channels);
        ack({ rejected: [] });
        socket.emit('event', {
          type: 'table.dirty_changed',
          seq: null,
          payload: { table_id: 't5', dirty_since: null },
        });
      });
    });
    await new Promise<void>((resolve) => http.listen(0, '127.0.0.1', resolve));
    const port = (http.address() as AddressInfo).port;
    const routed: RemoteMessage[] = [];
    const link = new ServerLink({
      ...t.linkOptions,
      creds: { baseUrl: `http://127.0.0.1:${port}`, deviceToken: 'dev-token', deviceId: DEVICE, locationId: 'loc-1' },
    });
    link.subscribe((m) => void (m.kind === 'tableDirty' && routed.push(m)));
    let ticks = 0;
    const ticked = new Promise<void>((resolve) => {
      vi.spyOn(link, 'tick').mockImplementation(async () => {
        ticks += 1;
        resolve();
      });
    });
    try {
      link.connectRealtime();
      await ticked;
      await vi.waitFor(() => expect(routed).toHaveLength(1));
      expect(tokens).toEqual(['dev-token']);
      expect(channels).toEqual([['location:loc-1', 'device:dev-1']]);
      expect(routed[0]).toEqual({ kind: 'tableDirty', tableId: 't5', dirtySince: null });
      expect(ticks).toBeGreaterThanOrEqual(1);
    } finally {
      link.disconnectRealtime();
      await io.close();
    }
  });
});
