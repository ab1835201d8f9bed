import { describe, expect, it } from 'vitest';
import type { HubCall } from '../src/device/hubCall';
import type { StaffRow } from '../src/device/snapshotRules';
import { pinHash, pinLimits } from '../src/staff/pinRules';
import { StaffSessions, type SessionEvents } from '../src/staff/session';
import { PinCheckMerger, sharedCheck } from '../src/staff/sharedCheck';
import { PinVerifier } from '../src/staff/verifier';
import { memoryStore } from '../src/store/memoryStore';
import { META_PIN_LOCK, META_SESSION, type Store } from '../src/store/store';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';
import { FakeApiError, FakeHub, FakeOfflineError } from './fakeHub';

useCore();

describe('PIN and session rules, shared table with the native tests', () => {
  it.each(caseTable('pin.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

const KEY = 'c2VjcmV0LXBpbi1rZXk';
const HOUR = 3_600_000;

function staffList(): StaffRow[] {
  return [
    { id: 'w1', name: 'Jasur', role: 'waiter', pinHash: pinHash('1234', KEY) },
    { id: 'c1', name: 'Malika', role: 'cashier', pinHash: pinHash('5678', KEY) },
    { id: 'm1', name: 'Dilnoza', role: 'manager', pinHash: null },
  ];
}

function sessionAnswer(employeeId: string, token = `access-${employeeId}`) {
  return { access_token: token, refresh_token: `refresh-${employeeId}`, expires_in: 900, employee: { id: employeeId } };
}

interface Rig {
  store: Store;
  hub: FakeHub;
  clock: { now: number; mono: number };
  verifier: PinVerifier;
  sessions: StaffSessions;
  events: string[];
  signIn: (pin: string) => ReturnType<ReturnType<typeof sharedCheck>>;
  confirm: (pin: string) => ReturnType<ReturnType<typeof sharedCheck>>;
}

async function rig(
  options: { pinKey?: string | null; store?: Store; offset?: number | null; call?: (hub: FakeHub) => HubCall } = {},
): Promise<Rig> {
  const store = options.store ?? memoryStore();
  await store.open();
  const hub = new FakeHub();
  const clock = { now: 1_767_268_800_000, mono: 1_000 };
  const verifier = new PinVerifier({
    pinKey: options.pinKey === undefined ? KEY : options.pinKey,
    staff: staffList(),
    clock: { now: () => clock.now, monotonic: () => clock.mono },
    persist: (lock) => store.setMeta(META_PIN_LOCK, JSON.stringify(lock)),
  });
  verifier.restore(await store.getMeta(META_PIN_LOCK));
  const events: string[] = [];
  const sessionEvents: SessionEvents = {
    session: (present, reached) => events.push(`session:${present}:${reached}`),
    unreachable: () => events.push('unreachable'),
    clockSkew: () => events.push('clock-skew'),
    revoked: () => void events.push('revoked'),
  };
  const sessions = new StaffSessions({
    store,
    call: options.call?.(hub) ?? hub.call,
    baseUrl: 'http://hub:3000',
    deviceToken: 'device-token',
    verifier,
    events: sessionEvents,
    clockOffset: () => (options.offset === undefined ? null : options.offset),
    now: () => clock.now,
  });
  await sessions.load();
  const merger = new PinCheckMerger();
  return {
    store,
    hub,
    clock,
    verifier,
    sessions,
    events,
    signIn: sharedCheck(verifier, (pin) => sessions.checkOnline(pin, true), merger),
    confirm: sharedCheck(verifier, (pin) => sessions.checkOnline(pin, false), merger),
  };
}

const PIN_ROUTE = 'POST /auth/pin';

describe('local PIN checks', () => {
  it('block after five wrong PINs, refuse without counting during the block, and keep the block across a restart', async () => {
    const r = await rig();
    for (let i = 0; i < 4; i++) expect(await r.signIn(`000${i}`)).toEqual({ ok: false, reason: 'wrong' });
    const until = r.clock.now + pinLimits().BLOCK_MS;
    expect(await r.signIn('0009')).toEqual({ ok: false, reason: 'blocked', until });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(await r.signIn('1234')).toEqual({ ok: false, reason: 'blocked', until });

    const restarted = await rig({ store: r.store });
    expect(restarted.verifier.blockedUntil).toBe(until);
    expect(await restarted.signIn('1234')).toEqual({ ok: false, reason: 'blocked', until });
    restarted.clock.now = until;
    await new Promise((resolve) => setTimeout(resolve, 0)); // a new typing of the same PIN
    expect(await restarted.signIn('1234')).toMatchObject({ ok: true, staff: { id: 'w1' } });
  });

  it('count one wrong PIN once when it is checked as the own PIN and as a manager PIN', async () => {
    const r = await rig();
    const [own, manager] = await Promise.all([r.signIn('9999'), r.confirm('9999')]);
    expect(own).toEqual({ ok: false, reason: 'wrong' });
    expect(manager).toBe(own);
    expect(JSON.parse((await r.store.getMeta(META_PIN_LOCK)) ?? '{}')).toEqual({ failures: 1, blockedUntil: 0 });
  });

  it('asks the hub for a wrong PIN while some staff check online only; the hub signs the manager in', async () => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, sessionAnswer('m1'));
    r.verifier.check('0000'); // one earlier failure
    const answer = await r.signIn('4321');
    expect(answer).toMatchObject({ ok: true, staff: { id: 'm1' } });
    expect(r.hub.requests[0].options).toMatchObject({ body: { pin: '4321' }, auth: { device: 'device-token' } });
    expect(JSON.parse((await r.store.getMeta(META_PIN_LOCK)) ?? '{}').failures).toBe(0);
    expect(JSON.parse((await r.store.getMeta(META_SESSION)) ?? '{}')).toMatchObject({
      employeeId: 'm1',
      accessToken: 'access-m1',
    });
  });

  it('signs a stale cashier in through the hub without counting a failure', async () => {
    const r = await rig();
    r.verifier.markSynced(r.clock.now - 73 * HOUR);
    r.hub.on(PIN_ROUTE, sessionAnswer('c1'));
    expect(r.verifier.check('5678')).toEqual({ ok: false, reason: 'stale' });
    expect(r.verifier.lastStale).toBe(true);
    expect(await r.signIn('5678')).toMatchObject({ ok: true, staff: { id: 'c1' } });
    expect(await r.store.getMeta(META_PIN_LOCK)).toBeNull();
  });

  it('keeps the local answer for a stale cashier when the hub cannot be reached', async () => {
    const r = await rig();
    r.verifier.markSynced(r.clock.now - 73 * HOUR);
    r.hub.on(PIN_ROUTE, new FakeOfflineError());
    expect(await r.signIn('5678')).toEqual({ ok: false, reason: 'stale' });
    expect(r.events).toContain('unreachable');
  });

  it('checks only at the hub on a device without a PIN key', async () => {
    const r = await rig({ pinKey: null });
    r.hub.on(PIN_ROUTE, new FakeOfflineError());
    expect(await r.signIn('1234')).toEqual({ ok: false, reason: 'offline' });
    expect(r.verifier.canCheckLocally).toBe(false);
    expect(await r.store.getMeta(META_PIN_LOCK)).toBeNull();
  });
});

describe('online checks', () => {
  it.each([
    ['DEVICE_REVOKED', new FakeApiError(401, 'DEVICE_REVOKED'), { ok: false, reason: 'offline' }, ['revoked']],
    ['UNAUTHENTICATED', new FakeApiError(401, 'UNAUTHENTICATED'), { ok: false, reason: 'offline' }, ['revoked']],
    ['a wrong PIN (401)', new FakeApiError(401, 'INVALID_PIN'), { ok: false, reason: 'wrong' }, []],
    ['a refusal (403)', new FakeApiError(403, 'FORBIDDEN'), { ok: false, reason: 'wrong' }, []],
    ['a hub failure', new FakeApiError(500, 'HTTP_500'), { ok: false, reason: 'offline' }, []],
  ])('%s', async (_, error, answer, events) => {
    const r = await rig({ pinKey: null });
    r.hub.on(PIN_ROUTE, error);
    expect(await r.sessions.checkOnline('1234', true)).toEqual(answer);
    expect(r.events).toEqual(events);
  });

  it('too many attempts at the hub block for a minute without touching the local lock', async () => {
    const r = await rig({ pinKey: null });
    r.hub.on(PIN_ROUTE, new FakeApiError(429, 'RATE_LIMITED'));
    expect(await r.signIn('1234')).toEqual({ ok: false, reason: 'blocked', until: r.clock.now + 60_000 });
    expect(r.verifier.blockedUntil).toBeNull();
  });

  it('refuses an employee the staff list does not know', async () => {
    const r = await rig({ pinKey: null });
    r.hub.on(PIN_ROUTE, sessionAnswer('stranger'));
    expect(await r.sessions.checkOnline('1234', true)).toEqual({ ok: false, reason: 'wrong' });
    expect(r.sessions.session).toBeNull();
  });

  it('a confirmation check never replaces the session of the person signed in', async () => {
    const r = await rig({ pinKey: null, offset: -1500 });
    r.hub.on(PIN_ROUTE, sessionAnswer('w1'), sessionAnswer('m1'));
    await r.signIn('1234');
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(await r.confirm('4321')).toMatchObject({ ok: true, staff: { id: 'm1' } });
    expect(r.sessions.session?.employeeId).toBe('w1');
    expect(r.hub.requests[0].options.headers).toEqual({ 'X-Clock-Offset': '-1500' });
  });

  it('checks cards at the hub and keeps the session; an unknown card is "unknown"', async () => {
    const r = await rig();
    r.hub.on(
      'POST /auth/card',
      sessionAnswer('c1'),
      new FakeApiError(401, 'CARD_INVALID'),
      new FakeApiError(429, 'CARD_LOCKED'),
    );
    expect(await r.sessions.checkCardOnline('ab'.repeat(32))).toMatchObject({ ok: true, staff: { id: 'c1' } });
    expect(r.sessions.session?.employeeId).toBe('c1');
    expect(await r.sessions.checkCardOnline('cd'.repeat(32))).toEqual({ ok: false, reason: 'unknown' });
    expect(await r.sessions.checkCardOnline('cd'.repeat(32))).toEqual({ ok: false, reason: 'locked' });
  });
});

describe('staff sessions', () => {
  it('give a waiter signed in after a manager no token for the manager session', async () => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, sessionAnswer('m1'));
    await r.signIn('4321'); // the manager, online
    expect(await r.sessions.sessionFor('m1')).toBe('access-m1');
    expect(await r.signIn('1234')).toMatchObject({ ok: true, staff: { id: 'w1' } });
    expect(await r.sessions.sessionFor('w1')).toBeNull();
  });

  it('wait for a background sign-in still in flight', async () => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, sessionAnswer('w1'));
    r.sessions.login('1234');
    expect(await r.sessions.sessionFor('w1')).toBe('access-w1');
    expect(r.events).toEqual(['session:true:true']);
  });

  it.each([
    ['no answer', new FakeOfflineError(), 'unreachable'],
    ['a wrong clock', new FakeApiError(400, 'CLOCK_SKEW'), 'clock-skew'],
    ['a revoked device', new FakeApiError(401, 'DEVICE_REVOKED'), 'revoked'],
  ])('report a failed background sign-in: %s', async (_, error, event) => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, error);
    r.sessions.login('1234');
    expect(await r.sessions.sessionFor('w1')).toBeNull();
    expect(r.events).toEqual([event]);
  });

  it('renew a session that left this terminal without touching the current one', async () => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, sessionAnswer('w1'));
    r.sessions.login('1234');
    await r.sessions.sessionFor('w1');
    const taken: string[] = [];
    r.sessions.onKept((s) => taken.push(s.employeeId));
    r.hub.on('POST /auth/refresh', sessionAnswer('m1', 'access-m2'));
    expect(await r.sessions.renewElsewhere('refresh-m1')).toMatchObject({ employeeId: 'm1', accessToken: 'access-m2' });
    expect(r.sessions.session?.employeeId).toBe('w1');
    expect(taken).toEqual([]);
    r.hub.on('POST /auth/refresh', new FakeApiError(401, 'REFRESH_REUSED'));
    expect(await r.sessions.renewElsewhere('refresh-m1')).toBeNull();
    r.hub.on('POST /auth/refresh', new FakeOfflineError());
    await expect(r.sessions.renewElsewhere('refresh-m1')).rejects.toThrow();
    expect(r.sessions.session?.employeeId).toBe('w1');
  });

  it('refresh once ahead of expiry, still giving the current token', async () => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, sessionAnswer('w1'));
    r.hub.on('POST /auth/refresh', sessionAnswer('w1', 'access-2'));
    r.sessions.login('1234');
    await r.sessions.sessionFor('w1');
    r.clock.now += 850_000; // 50 s before expiry
    expect(r.sessions.token()).toBe('access-w1');
    expect(r.sessions.token()).toBe('access-w1');
    await r.sessions.refresh();
    expect(r.hub.count('POST /auth/refresh')).toBe(1);
    expect(r.hub.requests.at(-1)?.options.body).toEqual({ refresh_token: 'refresh-w1' });
    expect(r.sessions.token()).toBe('access-2');
  });

  it.each([
    ['a reused refresh token clears the session', new FakeApiError(401, 'REFRESH_REUSED'), null, []],
    ['a revoked device', new FakeApiError(401, 'DEVICE_REVOKED'), 'w1', ['revoked']],
    ['no answer keeps the session', new FakeOfflineError(), 'w1', []],
  ])('a refused refresh: %s', async (_, error, left, events) => {
    const r = await rig();
    r.hub.on(PIN_ROUTE, sessionAnswer('w1'));
    r.hub.on('POST /auth/refresh', error);
    r.sessions.login('1234');
    await r.sessions.sessionFor('w1');
    r.events.length = 0;
    await r.sessions.refresh();
    expect(r.sessions.session?.employeeId ?? null).toBe(left);
    expect(r.events.filter((e) => e === 'revoked')).toEqual(events);
    if (left === null) expect(await r.store.getMeta(META_SESSION)).toBeNull();
  });

  it.each([
    ['a renewed session', sessionAnswer('w1', 'access-2')],
    ['a refusal that would clear the session', new FakeApiError(401, 'REFRESH_REUSED')],
  ])('a refresh that ends after someone else signed in leaves their session alone: %s', async (_, refreshAnswer) => {
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const r = await rig({
      call: (hub) => async (base, path, options) => {
        if (path === '/auth/refresh') await held;
        return hub.call(base, path, options);
      },
    });
    r.hub.on(PIN_ROUTE, sessionAnswer('w1'), sessionAnswer('m1'));
    r.hub.on('POST /auth/refresh', refreshAnswer);
    r.sessions.login('1234');
    await r.sessions.sessionFor('w1');
    const refreshed = r.sessions.refresh(); // the waiter's, still out
    expect(await r.signIn('4321')).toMatchObject({ ok: true, staff: { id: 'm1' } }); // the manager, online
    release();
    await refreshed;
    expect(r.hub.count('POST /auth/refresh')).toBe(1);
    expect(r.sessions.session?.employeeId).toBe('m1');
    expect(await r.sessions.sessionFor('m1')).toBe('access-m1');
    expect(JSON.parse((await r.store.getMeta(META_SESSION)) ?? 'null')).toMatchObject({
      employeeId: 'm1',
      accessToken: 'access-m1',
    });
  });
});
