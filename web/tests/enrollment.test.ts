import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseCreds, writeCreds, type DeviceCreds } from '../src/device/creds';
import {
  EnrollRequestFlow,
  canLinkByCode,
  enrollByCode,
  platformOf,
  webCryptoPublicKey,
  type DeviceDescription,
  type EnrollRequestPhase,
} from '../src/device/enroll';
import { runLinked, type LinkPort, type LoadingView } from '../src/device/linked';
import { signInPort } from '../src/staff/signInPort';
import { memoryStore } from '../src/store/memoryStore';
import { META_DEVICE } from '../src/store/store';
import { useCore } from './coreFixture';
import { FakeApiError, FakeHub, FakeOfflineError } from './fakeHub';
import { minutesLeft } from '../src/shell/timeLeft';

useCore();

const TABLET: DeviceDescription = { formFactor: 'tablet', platform: 'windows', appVersion: '0.3.15' };
const KEY = async () => 'PUBLIC-KEY';
const APPROVED = {
  device_id: 'dev-1',
  device_token: 'secret-token',
  tenant_id: 'ten-1',
  location_id: 'loc-1',
  pin_key: 'cGluLWtleQ',
  card_key: '',
  device_code: 'T02',
};

async function linkByCode(hub: FakeHub, code = ' ab12cd ') {
  const store = memoryStore();
  await store.open();
  const result = await enrollByCode(
    { store, call: hub.call, device: TABLET, publicKey: KEY },
    ' http://hub:3000/ ',
    code,
  );
  return { store, result };
}

describe('link by code', () => {
  it('sends the code, the public key and the device, and stores the credentials first', async () => {
    const hub = new FakeHub().on('POST /devices/enroll', APPROVED);
    const { store, result } = await linkByCode(hub);
    expect(hub.requests[0]).toMatchObject({
      base: 'http://hub:3000/',
      options: {
        body: {
          enrollment_code: 'ab12cd',
          public_key: 'PUBLIC-KEY',
          form_factor: 'tablet',
          platform: 'windows',
          app_version: '0.3.15',
          name: 'POS · tablet',
        },
      },
    });
    expect(hub.requests[0].options.auth).toBeUndefined();
    const creds = {
      baseUrl: 'http://hub:3000/',
      deviceId: 'dev-1',
      deviceToken: 'secret-token',
      tenantId: 'ten-1',
      locationId: 'loc-1',
      pinKey: 'cGluLWtleQ',
      deviceCode: 'T02',
    };
    expect(result).toEqual({ kind: 'linked', creds });
    expect(parseCreds(await store.getMeta(META_DEVICE))).toEqual(creds);
  });

  it.each([
    ['a refused code (400)', new FakeApiError(400, 'VALIDATION_ERROR'), 'invalid-code'],
    ['an expired code (404)', new FakeApiError(404, 'NOT_FOUND'), 'invalid-code'],
    ['a hub failure (500)', new FakeApiError(500, 'HTTP_500'), 'unreachable'],
    ['no answer', new FakeOfflineError(), 'unreachable'],
    ['an answer without a token', { ...APPROVED, device_token: '' }, 'unreachable'],
  ])('%s leaves the device unlinked', async (_, answer, kind) => {
    const { store, result } = await linkByCode(new FakeHub().on('POST /devices/enroll', answer));
    expect(result).toEqual({ kind });
    expect(await store.getMeta(META_DEVICE)).toBeNull();
  });
});

describe('a page that is not secure', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['https or this machine', { isSecureContext: true, subtle: {} }, true],
    ['plain http on the network', { isSecureContext: false, subtle: undefined }, false],
    ['a secure page without key functions', { isSecureContext: true, subtle: undefined }, false],
    ['an http page that still has them', { isSecureContext: false, subtle: {} }, false],
    ['a runtime that does not say (Node)', { isSecureContext: undefined, subtle: {} }, true],
  ])('%s: linking by code is possible = %s', (_, page, possible) => {
    expect(canLinkByCode(page)).toBe(possible);
  });

  it.each([
    ['over plain http', () => vi.stubGlobal('isSecureContext', false)],
    ['without crypto.subtle', () => vi.stubGlobal('crypto', { getRandomValues: crypto.getRandomValues.bind(crypto) })],
  ])('a code typed %s is never sent and never reported as a network failure', async (_, stub) => {
    stub();
    const hub = new FakeHub().on('POST /devices/enroll', APPROVED);
    const store = memoryStore();
    await store.open();
    const result = await enrollByCode({ store, call: hub.call, device: TABLET }, '/api', 'AB12CD');
    expect(result).toEqual({ kind: 'insecure-page' });
    expect(hub.requests).toEqual([]);
    expect(await store.getMeta(META_DEVICE)).toBeNull();
  });
});

interface Run {
  phases: EnrollRequestPhase[];
  linked: unknown[];
  storedWhenLinked: (string | null)[];
  clock: { now: number };
  flow: EnrollRequestFlow;
}

async function requestRun(hub: FakeHub, steps = 10): Promise<Run> {
  const store = memoryStore();
  await store.open();
  const clock = { now: 1_000_000 };
  const run: Run = { phases: [], linked: [], storedWhenLinked: [], clock, flow: null as unknown as EnrollRequestFlow };
  let sleeps = 0;
  run.flow = new EnrollRequestFlow({
    store,
    call: hub.call,
    device: { ...TABLET, formFactor: 'phone', platform: 'web' },
    now: () => clock.now,
    sleep: async (ms) => {
      clock.now += ms;
      if (++sleeps > steps) run.flow.cancel();
    },
    onPhase: (p) => run.phases.push(p),
    onLinked: (creds) => {
      run.linked.push(creds);
      void store.getMeta(META_DEVICE).then((v) => run.storedWhenLinked.push(v));
    },
  });
  return run;
}

const REQUEST = 'POST /devices/enroll-request';
const POLL = 'GET /devices/enroll-request/r%2F1?poll_token=p%26t';
const TICKET = { request_id: 'r/1', poll_token: 'p&t', expires_in: 1800, pairing_code: '4821' };

describe('link by request', () => {
  it('waits through pending and network errors, then stores the approved credentials before linking', async () => {
    const hub = new FakeHub()
      .on(REQUEST, TICKET)
      .on(POLL, { status: 'pending' }, new FakeOfflineError(), new FakeApiError(503, 'EDGE_OFFLINE'), {
        status: 'approved',
        ...APPROVED,
      });
    const run = await requestRun(hub);
    await run.flow.send(' https://hub.example ');
    expect(hub.requests[0].options.body).toEqual({
      device_type: 'pos',
      form_factor: 'phone',
      platform: 'web',
      app_version: '0.3.15',
      name: 'POS · phone',
    });
    expect(run.phases).toEqual([
      { phase: 'sending' },
      { phase: 'waiting', expiresAt: 1_000_000 + 1_800_000, pairingCode: '4821' },
    ]);
    expect(hub.count(POLL)).toBe(4);
    expect(run.linked).toHaveLength(1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(parseCreds(run.storedWhenLinked[0] ?? null)).toMatchObject({
      baseUrl: 'https://hub.example',
      deviceToken: 'secret-token',
    });
  });

  it.each([
    ['rejected', { status: 'rejected' }, 'rejected'],
    ['delivered (the token was lost)', { status: 'delivered' }, 'delivered'],
    ['cancelled at the hub', { status: 'cancelled' }, 'cancelled'],
    ['a 404', new FakeApiError(404, 'NOT_FOUND'), 'expired'],
  ])('a poll answer %s ends the wait', async (_, answer, reason) => {
    const run = await requestRun(new FakeHub().on(REQUEST, TICKET).on(POLL, answer));
    await run.flow.send('/api');
    expect(run.phases.at(-1)).toEqual({ phase: 'ended', reason });
    expect(run.linked).toEqual([]);
  });

  it('ends as expired at the deadline', async () => {
    const hub = new FakeHub().on(REQUEST, { ...TICKET, expires_in: 9 }).on(POLL, { status: 'pending' });
    const run = await requestRun(hub);
    await run.flow.send('/api');
    expect(hub.count(POLL)).toBe(4); // at 0, 3, 6 and 9 s
    expect(run.phases.at(-1)).toEqual({ phase: 'ended', reason: 'expired' });
  });

  it.each([
    ['not on the restaurant network', new FakeApiError(403, 'ENROLL_CODE_REQUIRED'), 'code_required'],
    ['too many requests (code)', new FakeApiError(400, 'ENROLL_REQUESTS_LIMIT'), 'limit'],
    ['too many requests (429)', new FakeApiError(429, 'RATE_LIMITED'), 'limit'],
    ['no answer', new FakeOfflineError(), 'offline'],
    ['anything else', new FakeApiError(500, 'HTTP_500'), 'offline'],
  ])('a refused request: %s', async (_, error, reason) => {
    const run = await requestRun(new FakeHub().on(REQUEST, error));
    await run.flow.send('/api');
    expect(run.phases).toEqual([{ phase: 'sending' }, { phase: 'failed', reason }]);
  });

  it('cancel stops polling at once, returns to idle and withdraws the request', async () => {
    const hub = new FakeHub()
      .on(REQUEST, TICKET)
      .on(POLL, { status: 'pending' })
      .on('DELETE /devices/enroll-request/r%2F1?poll_token=p%26t', new FakeOfflineError());
    const run = await requestRun(hub, 2);
    await run.flow.send('/api');
    expect(run.phases.at(-1)).toEqual({ phase: 'idle' });
    expect(hub.count('DELETE /devices/enroll-request/r%2F1?poll_token=p%26t')).toBe(1);
    expect(hub.count(POLL)).toBe(3);
    expect(run.linked).toEqual([]);
  });
});

describe('helpers', () => {
  it('never shows 0 minutes left', () => {
    expect(minutesLeft(10_000, 0)).toBe(1);
    expect(minutesLeft(60_001, 0)).toBe(2);
    expect(minutesLeft(0, 5_000)).toBe(1);
  });

  it('name the platform', () => {
    expect(platformOf(false, 'Android')).toBe('web');
    expect(platformOf(true, 'Mozilla/5.0 (Linux; Android 13)')).toBe('android');
    expect(platformOf(true, 'Mozilla/5.0 (Windows NT 10.0)')).toBe('windows');
  });

  it('make a P-256 public key as base64 SubjectPublicKeyInfo', async () => {
    const der = Buffer.from(await webCryptoPublicKey(), 'base64');
    expect(der).toHaveLength(91);
    const key = await crypto.subtle.importKey('spki', der, { name: 'ECDSA', namedCurve: 'P-256' }, true, ['verify']);
    expect(key.algorithm).toMatchObject({ name: 'ECDSA', namedCurve: 'P-256' });
  });
});

// A hub link that answers the start-up from a script.
class ScriptedLink implements LinkPort {
  hasCache = false;
  floorStale = false;
  status = { connection: 'no-hub' as const, blocked: null, session: false };
  lastFailure: { kind: 'network' } | null = null;
  lastFailureLine: string | null = null;
  started = false;
  realtime = false;
  snapshots = 0;
  private listeners: ((m: { kind: string }) => boolean | void)[] = [];
  constructor(private readonly script: (link: ScriptedLink) => unknown) {}
  async load() {}
  start() {
    this.started = true;
  }
  stop() {}
  async refreshSnapshot() {
    this.snapshots++;
    const data = this.script(this);
    if (data === null) {
      this.lastFailure = { kind: 'network' };
      this.lastFailureLine = 'OfflineError: server bilan aloqa yoʻq';
    } else this.hasCache = true;
    return data;
  }
  subscribe(listener: (m: { kind: string }) => boolean | void) {
    this.listeners.push(listener);
    return () => {};
  }
  noteSession() {}
  async revoke() {
    for (const l of this.listeners) l({ kind: 'revoked' });
  }
  connectRealtime() {
    this.realtime = true;
  }
}

describe('linked start-up', () => {
  const CREDS: DeviceCreds = {
    baseUrl: '/api',
    deviceId: 'dev-1',
    deviceToken: 't',
    tenantId: 'ten',
    locationId: 'loc',
  };

  async function start(script: (link: ScriptedLink) => unknown) {
    const store = memoryStore();
    await store.open();
    await writeCreds(store, CREDS);
    await store.enqueue([
      {
        id: 'e1',
        type: 'order.created',
        aggregate_type: 'order',
        aggregate_id: 'o1',
        occurred_at: '2026-01-01T12:00:00.000Z',
        payload: {},
        idempotency_key: 'e1',
      },
    ]);
    const link = new ScriptedLink(script);
    const seen = { loading: [] as LoadingView[], sleeps: [] as number[], shells: 0, enroll: [] as (string | null)[] };
    let enrolled: () => void = () => {};
    const enrolledNow = new Promise<void>((resolve) => (enrolled = resolve));
    const device = await runLinked(store, CREDS, {
      call: new FakeHub().call,
      makeLink: () => link,
      drawLoading: (view) => seen.loading.push(view),
      drawShell: () => void seen.shells++,
      showEnroll: (revoked) => {
        seen.enroll.push(revoked);
        enrolled();
      },
      sleep: async (ms) => void seen.sleeps.push(ms),
    });
    return { store, link, seen, device, enrolledNow };
  }

  it('retries the first snapshot every 3 s, showing why, and never draws the shell without a menu', async () => {
    let tries = 0;
    const { link, seen, device } = await start(() => (++tries < 3 ? null : { menu: {} }));
    expect(link.snapshots).toBe(3);
    expect(seen.sleeps).toEqual([3000, 3000]);
    expect(seen.loading[0]).toEqual({ connection: 'online' });
    expect(seen.loading[1]).toEqual({
      connection: 'no-hub',
      failure: { kind: 'network', line: 'OfflineError: server bilan aloqa yoʻq' },
    });
    expect(seen.shells).toBe(1);
    expect(link.started && link.realtime).toBe(true);
    expect(device).not.toBeNull();

    // Without a PIN key and without the hub, sign-in is closed and no PIN is taken for wrong.
    const port = signInPort(device!);
    expect(port.closedReason?.()).toBe('signInNeedsConnection');
    expect(await port.verify('1234')).toEqual({ ok: false, reason: 'offline' });
    expect(port.blockedUntil?.()).toBeNull();
  });

  it('a revocation deletes the credentials, keeps the queue and shows the link screen with the banner', async () => {
    const { store, link, seen, device, enrolledNow } = await start((l) => {
      void l.revoke();
      return null;
    });
    await enrolledNow;
    expect(device).toBeNull();
    expect(seen.shells).toBe(0);
    expect(link.started).toBe(false);
    expect(seen.enroll).toEqual(['revoked']);
    expect(await store.getMeta(META_DEVICE)).toBeNull();
    expect(await store.queueSize()).toBe(1);
  });
});
