import { describe, expect, it } from 'vitest';
import { Clock } from '../src/core/clock';
import type { PosEvent } from '../src/events/envelope';
import type { LogLevel } from '../src/hub/logSink';
import { SyncClient, httpPushTransport, type SyncClientOptions } from '../src/hub/syncClient';
import type { RejectedEvent } from '../src/hub/syncRules';
import { memoryStore } from '../src/store/memoryStore';
import { useCore } from './coreFixture';
import { SyncHub, type HubRequest, hubError } from './syncHub';

useCore();

const HUB = 'http://hub.local:3000';
const SERVER_TIME = '2026-12-13T10:00:00.000Z';

function event(n: number): PosEvent {
  return {
    id: `e${n}`,
    type: 'order.line_added',
    aggregate_type: 'order',
    aggregate_id: 'o1',
    occurred_at: '2026-12-13T10:00:00.000Z',
    payload: { line_id: `l${n}`, name: `Dish ${n}` },
    idempotency_key: `k${n}`,
  };
}
const events = (count: number, from = 1) => Array.from({ length: count }, (_, i) => event(from + i));

// Accepts everything it is sent.
const acceptAll = (request: HubRequest) => ({
  body: {
    accepted: (request.body as { events: PosEvent[] }).events.map((e) => e.id),
    rejected: [],
    server_seq: 1,
    server_time: SERVER_TIME,
  },
});

async function setup(queued: PosEvent[], given: { token?: string | null } = {}) {
  const store = memoryStore();
  await store.open();
  await store.enqueue(queued);
  const hub = new SyncHub();
  let now = Date.parse('2026-12-13T10:00:00.000Z');
  const clock = new Clock(
    () => now,
    () => now,
  );
  const logs: [LogLevel, string][] = [];
  const blocked: string[] = [];
  const token = 'token' in given ? given.token : 'staff-token';
  const options: SyncClientOptions = {
    store,
    deviceId: 'dev-1',
    transport: httpPushTransport(HUB, () => token, hub.transport),
    clock,
    appVersion: () => '0.3.15',
    onBlocked: (reason) => blocked.push(reason),
    now: () => now,
    log: (level, text) => logs.push([level, text]),
  };
  const client = new SyncClient(options);
  const queuedIds = async () => (await store.peekQueue(10_000)).map((e) => e.id);
  return {
    store,
    hub,
    clock,
    client,
    // A client with other callbacks over the same store and hub.
    make: (extra: Partial<SyncClientOptions>) => new SyncClient({ ...options, ...extra }),
    logs,
    blocked,
    queuedIds,
    advance: (ms: number) => {
      now += ms;
    },
  };
}

describe('SyncClient', () => {
  it('sends 501 queued events as 500, then the last one', async () => {
    const t = await setup(events(501));
    t.hub.on('POST', '/sync/events', acceptAll);
    expect(await t.client.pump()).toEqual({ sent: 500, accepted: 500, rejected: 0 });
    expect(await t.queuedIds()).toEqual(['e501']);
    expect(await t.client.pump()).toEqual({ sent: 1, accepted: 1, rejected: 0 });
    expect(await t.client.pump()).toMatchObject({ sent: 0, skipped: 'no-events' });
    const posts = t.hub.sent('POST', '/sync/events');
    expect(posts.map((p) => (p.body as { events: unknown[] }).events.length)).toEqual([500, 1]);
  });

  it('posts the envelopes without queue fields, with the push headers and staff session', async () => {
    const t = await setup(events(2));
    t.hub.on('POST', '/sync/events', acceptAll);
    t.clock.observe('2026-12-13T09:59:58.000Z', Date.parse(SERVER_TIME), Date.parse(SERVER_TIME));
    await t.client.pump();
    await t.client.pump();
    const [post] = t.hub.requests;
    expect(post.body).toEqual({ device_id: 'dev-1', events: events(2) });
    expect(post.headers.authorization).toBe('Bearer staff-token');
    expect(post.headers['X-Clock-Offset']).toBe('2000');
    expect(post.headers['x-app-version']).toBe('0.3.15');
    expect(post.headers['X-Idempotency-Key']).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab]/);
  });

  it('measures the clock from the answer', async () => {
    const t = await setup(events(1));
    t.hub.on('POST', '/sync/events', {
      body: { accepted: ['e1'], rejected: [], server_seq: 1, server_time: '2026-12-13T09:59:55.000Z' },
    });
    expect(t.clock.offsetMs()).toBeNull();
    await t.client.pump();
    expect(t.clock.offsetMs()).toBe(5_000);
  });

  it('keeps an event refused with SESSION_REQUIRED and removes the accepted ones', async () => {
    const t = await setup(events(3));
    const rejected: RejectedEvent[][] = [];
    t.client = t.make({ onRejected: async (r) => void rejected.push(r) });
    t.hub.on('POST', '/sync/events', {
      body: {
        accepted: ['e1', 'e3'],
        rejected: [{ id: 'e2', code: 'SESSION_REQUIRED', message: 'seans kerak' }],
        server_time: SERVER_TIME,
      },
    });
    expect(await t.client.pump()).toEqual({ sent: 3, accepted: 2, rejected: 1 });
    expect(await t.queuedIds()).toEqual(['e2']);
    expect(rejected).toEqual([]);
  });

  it('archives a DAY_CLOSED event while it is still queued, then removes it', async () => {
    const t = await setup(events(2));
    const seen: { rejected: RejectedEvent[]; events: PosEvent[]; queued: string[] }[] = [];
    t.client = t.make({
      onRejected: async (rejected, batch) => {
        seen.push({ rejected, events: batch, queued: await t.queuedIds() });
      },
    });
    t.hub.on('POST', '/sync/events', {
      body: {
        accepted: ['e1'],
        rejected: [{ id: 'e2', code: 'DAY_CLOSED', message: 'kun yopilgan' }],
        server_time: SERVER_TIME,
      },
    });
    expect(await t.client.pump()).toEqual({ sent: 2, accepted: 1, rejected: 1 });
    expect(seen).toEqual([
      {
        rejected: [{ id: 'e2', code: 'DAY_CLOSED', message: 'kun yopilgan' }],
        events: events(2),
        queued: ['e1', 'e2'],
      },
    ]);
    expect(await t.queuedIds()).toEqual([]);
  });

  it('keeps the whole batch when the archive cannot be written', async () => {
    const t = await setup(events(2));
    t.client = t.make({
      onRejected: () => Promise.reject(new Error('database is locked')),
    });
    t.hub.on('POST', '/sync/events', {
      body: {
        accepted: ['e1'],
        rejected: [{ id: 'e2', code: 'BUSINESS_RULE', message: '' }],
        server_time: SERVER_TIME,
      },
    });
    expect(await t.client.pump()).toMatchObject({ skipped: 'error' });
    expect(await t.queuedIds()).toEqual(['e1', 'e2']);
    expect(t.logs).toContainEqual(['error', 'rad etilganlarni arxivlash xatosi: Error: database is locked']);
  });

  it('applies notices before the events leave the queue', async () => {
    const t = await setup(events(1));
    const during: string[][] = [];
    t.client = t.make({
      onNotices: async () => void during.push(await t.queuedIds()),
    });
    t.hub.on('POST', '/sync/events', {
      body: {
        accepted: ['e1'],
        rejected: [],
        notices: [{ id: 'e1', code: 'PENDING_LINES_FIRED', details: { line_ids: ['l1'] } }],
        server_time: SERVER_TIME,
      },
    });
    await t.client.pump();
    expect(during).toEqual([['e1']]);
    expect(await t.queuedIds()).toEqual([]);
  });

  it('holds accepted order events for whoever pulls, and lets other kinds go', async () => {
    const t = await setup([...events(2), { ...event(3), type: 'shift.note', aggregate_type: 'shift' }]);
    const held: [string[], number][] = [];
    t.client = t.make({ onHeld: (ids, seq) => void held.push([ids, seq]) });
    t.hub.on('POST', '/sync/events', {
      body: { accepted: ['e1', 'e2', 'e3'], rejected: [], server_seq: 30, server_time: SERVER_TIME },
    });
    expect(await t.client.pump()).toEqual({ sent: 3, accepted: 3, rejected: 0 });
    expect(held).toEqual([[['e1', 'e2'], 30]]);
    expect(await t.queuedIds()).toEqual(['e1', 'e2']);
  });

  it('removes nothing on an answer it cannot read', async () => {
    const t = await setup(events(1));
    t.hub.on('POST', '/sync/events', { body: { ok: true } });
    expect(await t.client.pump()).toMatchObject({ skipped: 'error' });
    expect(await t.queuedIds()).toEqual(['e1']);
  });

  it('becomes stuck after three server failures and backs off 6 s, then 12 s', async () => {
    const t = await setup(events(1));
    t.hub.on('POST', '/sync/events', hubError(500, 'INTERNAL', 'ichki xato'));
    expect((await t.client.pump()).skipped).toBe('error');
    expect((await t.client.pump()).skipped).toBe('error');
    expect(t.client.stuck).toBe(false);
    expect((await t.client.pump()).skipped).toBe('server-error');
    expect(t.client.stuck).toBe(true);
    expect(t.blocked).toEqual(['server-error']);
    expect(t.logs.filter(([level]) => level === 'error')).toEqual([
      ['error', 'navbat tiqilgan (server 3 marta xato): ApiError: ichki xato'],
    ]);

    const posts = () => t.hub.sent('POST', '/sync/events').length;
    t.advance(5_999);
    expect((await t.client.pump()).skipped).toBe('server-error');
    expect(posts()).toBe(3);
    t.advance(1);
    await t.client.pump();
    expect(posts()).toBe(4);
    t.advance(11_999);
    await t.client.pump();
    expect(posts()).toBe(4);
    t.advance(1);
    await t.client.pump();
    expect(posts()).toBe(5);
    expect(t.blocked).toEqual(['server-error']);

    // "Try again" sends at once; a success ends the stuck state.
    t.hub.on('POST', '/sync/events', acceptAll);
    t.client.retryNow();
    expect(await t.client.pump()).toEqual({ sent: 1, accepted: 1, rejected: 0 });
    expect(t.client.stuck).toBe(false);
    expect(t.logs.at(-1)).toEqual(['info', 'navbat yuborish tiklandi']);
  });

  it('never counts a 401 as a server failure', async () => {
    const t = await setup(events(1));
    t.hub.once('POST', '/sync/events', hubError(500, 'INTERNAL'));
    t.hub.once('POST', '/sync/events', hubError(500, 'INTERNAL'));
    t.hub.on('POST', '/sync/events', hubError(401, 'UNAUTHENTICATED', 'seans tugagan'));
    await t.client.pump();
    await t.client.pump();
    for (let i = 0; i < 3; i++) expect((await t.client.pump()).skipped).toBe('unauthorized');
    expect(t.client.stuck).toBe(false);
    expect(t.blocked).toEqual(['unauthorized', 'unauthorized', 'unauthorized']);
    expect(await t.queuedIds()).toEqual(['e1']);
  });

  it('sends one request for two pumps at the same moment', async () => {
    const t = await setup(events(3));
    t.hub.on('POST', '/sync/events', acceptAll);
    const [a, b] = await Promise.all([t.client.pump(), t.client.pump()]);
    expect(a).toEqual(b);
    expect(t.hub.sent('POST', '/sync/events')).toHaveLength(1);
  });

  it('keeps events without a server or a session, and logs a reason once', async () => {
    const unlinked = await setup(events(1));
    unlinked.client = unlinked.make({ transport: undefined });
    expect((await unlinked.client.pump()).skipped).toBe('no-server');

    const t = await setup(events(1), { token: null });
    expect((await t.client.pump()).skipped).toBe('no-session');
    expect((await t.client.pump()).skipped).toBe('no-session');
    expect(t.hub.requests).toEqual([]);
    expect(t.logs).toEqual([
      ['warn', 'navbat yuborilmadi: no-session: NoSessionError: xodim seansi yoʻq — eventlar navbatda kutadi'],
    ]);
    expect(await t.queuedIds()).toEqual(['e1']);

    const offline = await setup(events(1));
    for (let i = 0; i < 3; i++) expect((await offline.client.pump()).skipped).toBe('error');
    expect(offline.logs).toHaveLength(1);
    expect(offline.client.stuck).toBe(false);
  });

  it('reports a revoked device', async () => {
    const t = await setup(events(1));
    t.hub.on('POST', '/sync/events', hubError(403, 'DEVICE_REVOKED'));
    expect((await t.client.pump()).skipped).toBe('revoked');
    expect(t.blocked).toEqual(['revoked']);
    expect(await t.queuedIds()).toEqual(['e1']);
  });
});
