import { describe, expect, it } from 'vitest';
import { type AttendanceDeps, attendancePort } from '../src/attendance/punchQueue';
import {
  type PendingPunch,
  keptPunches,
  pendingOf,
  punchWindow,
  retryPunch,
  stateOf,
  workedMinutes,
} from '../src/attendance/punchRules';
import { ApiError, OfflineError } from '../src/hub/call';
import { META_ATTENDANCE } from '../src/store/store';
import { memoryStore } from '../src/store/memoryStore';
import { useCore } from './coreFixture';

useCore();

const HUB_NOW = Date.parse('2026-12-14T23:07:00Z');
const punch = (id: string, employeeId: string, action: 'in' | 'out', msAgo = 0): PendingPunch => ({
  id,
  employeeId,
  action,
  occurredAt: new Date(HUB_NOW - msAgo).toISOString(),
});

describe('punch rules', () => {
  it('asks three UTC days around hub time, so a business day already counted as tomorrow is found', () => {
    expect(punchWindow(HUB_NOW)).toEqual({ from: '2026-12-13', to: '2026-12-15' });
  });

  it('shows the last undelivered punch before the hub’s record', () => {
    const record = { employee_id: 'w1', clock_in_at: '2026-12-14T08:00:00Z', clock_out_at: null };
    expect(stateOf([], 'w1', record)).toBe('in');
    expect(stateOf([punch('a', 'w1', 'out')], 'w1', record)).toBe('out');
    expect(stateOf([punch('a', 'w2', 'out')], 'w1', record)).toBe('in');
    expect(stateOf([], 'w1', null)).toBe('out');
  });

  it('keeps every punch of a busy day and drops only those the hub would refuse as too late', () => {
    const day = Array.from({ length: 120 }, (_, i) => punch(`p${i}`, `e${i}`, 'in', i * 60_000));
    expect(keptPunches(day, HUB_NOW)).toHaveLength(120);
    const old = punch('old', 'e', 'in', 48 * 3_600_000);
    expect(keptPunches([old, ...day], HUB_NOW)).toHaveLength(120);
  });

  it.each([
    ['no answer', new OfflineError(), true],
    ['a hub error', new ApiError(503, 'X', 'x'), true],
    ['a session to renew', new ApiError(401, 'UNAUTHENTICATED', 'x'), true],
    ['a slow hub', new ApiError(408, 'TIMEOUT', 'x'), true],
    ['too many requests', new ApiError(429, 'RATE_LIMITED', 'x'), true],
    ['already clocked in', new ApiError(409, 'ALREADY_CLOCKED_IN', 'x'), false],
    ['too late', new ApiError(422, 'PUNCH_TOO_LATE', 'x'), false],
  ])('after %s the punch is tried again: %s', (_, error, again) => expect(retryPunch(error)).toBe(again));

  it('reads a damaged list as empty and worked time as whole minutes', () => {
    expect(pendingOf('{')).toEqual([]);
    expect(pendingOf('[{"id": 1}]')).toEqual([]);
    const open = { employee_id: 'w', clock_in_at: new Date(HUB_NOW - 90.5 * 60_000).toISOString(), clock_out_at: null };
    expect(workedMinutes(open, HUB_NOW)).toBe(90);
    expect(workedMinutes({ ...open, clock_in_at: 'soon' }, HUB_NOW)).toBeNull();
  });
});

describe('the punch queue', () => {
  // A hub that answers with the given outcome per call, and the sessions people have.
  function setup(
    sessions: Record<string, string>,
    answer: (body: unknown) => Promise<unknown>,
    more: Partial<Pick<AttendanceDeps, 'current' | 'renew'>> = {},
  ) {
    const store = memoryStore();
    const sent: unknown[] = [];
    const auths: unknown[] = [];
    let n = 0;
    const port = attendancePort({
      current: () => null,
      renew: () => Promise.reject(new OfflineError()),
      ...more,
      store,
      calls: {
        sessionFor: async (id) => sessions[id] ?? null,
        call: async <T>(_path: string, options: { body?: unknown; auth?: unknown }) => {
          sent.push(options.body);
          auths.push(options.auth);
          return (await answer(options.body)) as T;
        },
      },
      hubNow: () => HUB_NOW,
      newId: () => `id${++n}`,
    });
    return { store, sent, auths, port };
  }

  it('stores a punch in hub time before sending it, and keeps it while the hub is away', async () => {
    const { store, sent, port } = setup({ w1: 's' }, () => Promise.reject(new OfflineError()));
    await port.punch('w1', 'in');
    expect(sent).toEqual([{ id: 'id1', action: 'in', occurred_at: '2026-12-14T23:07:00.000Z' }]);
    expect(pendingOf(await store.getMeta(META_ATTENDANCE))).toEqual([punch('id1', 'w1', 'in')]);
  });

  it('keeps a person’s punch without a session, drops a hopeless one, and delivers the rest', async () => {
    const { store, port } = setup({ w1: 's' }, async (body) => {
      if ((body as { action: string }).action === 'out') throw new ApiError(409, 'NOT_CLOCKED_IN', 'x');
      return { punch: {} };
    });
    await store.setMeta(
      META_ATTENDANCE,
      JSON.stringify([punch('a', 'w2', 'in'), punch('b', 'w1', 'out'), punch('c', 'w1', 'in')]),
    );
    await port.flush();
    expect((await port.pending()).map((p) => p.id)).toEqual(['a']);
  });

  it('never loses a punch pressed while a delivery is under way', async () => {
    let release = () => {};
    const { port } = setup({ w1: 's' }, () => new Promise((resolve) => (release = () => resolve({ punch: {} }))));
    const first = port.punch('w1', 'in');
    await new Promise((r) => setTimeout(r, 0));
    const second = port.punch('w2', 'in'); // no session: stays
    release();
    await Promise.all([first, second]);
    expect((await port.pending()).map((p) => p.id)).toEqual(['id2']);
  });

  it('sends the punch of someone who left with their kept refresh token, and keeps the renewed one', async () => {
    const ali = { employeeId: 'w1', accessToken: 'a1', refreshToken: 'r1' };
    let current: typeof ali | null = ali;
    const renewals: string[] = [];
    let hubUp = false;
    const { port, auths } = setup(
      {},
      async () => {
        if (!hubUp) throw new OfflineError();
        return { punch: {} };
      },
      {
        current: () => current,
        renew: async (token) => {
          renewals.push(token);
          return { employeeId: 'w1', accessToken: 'a3', refreshToken: 'r3' };
        },
      },
    );
    await port.punch('w1', 'out'); // signed in offline on top of an old session of theirs
    await port.adopt({ ...ali, accessToken: 'a2', refreshToken: 'r2' }); // their session was renewed meanwhile
    current = { employeeId: 'w2', accessToken: 'b', refreshToken: 'rb' }; // someone else signs in
    hubUp = true;
    await port.flush();
    expect(renewals).toEqual(['r2']);
    expect(auths.at(-1)).toEqual({ staff: 'a3' });
    expect(await port.pending()).toEqual([]);
  });

  it('never renews the terminal’s own session behind its back; drops a token the hub ended', async () => {
    let current: { employeeId: string; accessToken: string; refreshToken: string } | null = {
      employeeId: 'w1',
      accessToken: 'a',
      refreshToken: 'r1',
    };
    const renewals: string[] = [];
    const { port } = setup({}, async () => ({ punch: {} }), {
      current: () => current,
      renew: async (token) => {
        renewals.push(token);
        return null;
      },
    });
    await port.punch('w1', 'in'); // no valid session of their own yet
    expect(renewals).toEqual([]);
    expect((await port.pending())[0].refreshToken).toBe('r1');
    current = null;
    await port.flush();
    expect(renewals).toEqual(['r1']);
    const [kept] = await port.pending();
    expect([kept.id, kept.refreshToken]).toEqual(['id1', undefined]);
  });
});
