import { describe, expect, it, vi } from 'vitest';
import { ApprovalPort } from '../src/approvals/approvalPort';
import { cardApprover } from '../src/card/cardApprover';
import { cardPort } from '../src/card/cardIssue';
import { type CardTap, type RouterState, routeCard } from '../src/card/cardRouter';
import { signInByCard } from '../src/card/cardSignIn';
import { CardTapRegistry } from '../src/card/cardTap';
import { cardTaps } from '../src/card/cardTaps';
import { HID_IDLE_CHECK_MS, HidBurst, startHidCapture } from '../src/card/hidBurst';
import { installHostEvents, onHostEvent } from '../src/card/hostEvents';
import { type NfcWriteFailure, type NfcWriteResult, cardEventOf, nfcPort, writeFailureOf } from '../src/card/nfc';
import type { StaffRow } from '../src/device/snapshotRules';
import { ApiError, OfflineError } from '../src/hub/call';
import { noLog } from '../src/hub/logSink';
import { useCore } from './coreFixture';

useCore();

const D1 = 'a'.repeat(64);
const D2 = 'b'.repeat(64);

// A key press as the window sees it (the tests run without a DOM).
function keyEvent(key: string, init: { ctrlKey?: boolean } = {}): KeyboardEvent {
  const e = new Event('keydown', { cancelable: true });
  return Object.assign(e, {
    key,
    ctrlKey: init.ctrlKey ?? false,
    altKey: false,
    metaKey: false,
  }) as unknown as KeyboardEvent;
}

// Keys as a keyboard-emulating reader or a person types them: [key, ms].
const typed = (text: string, start: number, gap: number): [string, number][] =>
  [...text].map((c, i) => [c, start + i * gap]);

function burstOf(keys: [string, number][], end: 'Enter' | number): string | null {
  const b = new HidBurst();
  for (const [k, at] of keys) b.key(k, at);
  return end === 'Enter' ? b.take() : b.idle(end);
}

describe('keyboard-emulating reader bursts', () => {
  it.each<[string, [string, number][], 'Enter' | number, string | null]>([
    ['8 hex characters 5 ms apart and Enter', typed('04A1B2C3', 0, 5), 'Enter', '04A1B2C3'],
    ['the same typed by a person 150 ms apart', typed('04A1B2C3', 0, 150), 'Enter', null],
    ['6 characters without Enter, 140 ms after the last', typed('04A1B2', 0, 5), 25 + 140, '04A1B2'],
    ['5 characters without Enter', typed('04A1B', 0, 5), 20 + 140, null],
    ['6 characters, the last only 100 ms old', typed('04A1B2', 0, 5), 25 + 100, null],
    ['40 characters quickly and Enter', typed('0123456789'.repeat(4), 0, 5), 'Enter', null],
    [
      '32 characters quickly and Enter',
      typed('0123456789ABCDEF'.repeat(2), 0, 5),
      'Enter',
      '0123456789ABCDEF'.repeat(2),
    ],
    ['3 characters and Enter', typed('04A', 0, 5), 'Enter', null],
    ['a slow key and then a burst', [['7', 0], ...typed('04A1B2C3', 500, 5)], 'Enter', '04A1B2C3'],
    [
      'a dead burst, a pause, a new burst',
      [...typed('0'.repeat(40), 0, 5), ...typed('DEADBEEF', 1000, 5)],
      'Enter',
      'DEADBEEF',
    ],
  ])('%s', (_, keys, end, id) => {
    expect(burstOf(keys, end)).toBe(id);
  });
});

describe('keyboard capture on the window', () => {
  function capture() {
    const target = new EventTarget();
    let clock = 0;
    const timers: (() => void)[] = [];
    const ids: string[] = [];
    const lines: string[] = [];
    const stop = startHidCapture(
      target as unknown as Window,
      (id) => ids.push(id),
      (_, line) => lines.push(line),
      {
        now: () => clock,
        setTimeout: (run) => timers.push(run),
        clearTimeout: () => timers.splice(0),
      },
    );
    const press = (key: string, at: number, init: { ctrlKey?: boolean; target?: unknown } = {}) => {
      clock = at;
      const event = keyEvent(key, init);
      if (init.target) Object.defineProperty(event, 'target', { value: init.target });
      target.dispatchEvent(event);
      return event;
    };
    const idle = (at: number) => {
      clock = at;
      for (const run of timers.splice(0)) run();
    };
    return { press, idle, ids, lines, stop };
  }

  it('takes a burst at Enter, stops that Enter, and logs only the length', () => {
    const c = capture();
    typed('04A1B2C3', 0, 5).forEach(([k, at]) => c.press(k, at));
    const enter = c.press('Enter', 45);
    expect(c.ids).toEqual(['04A1B2C3']);
    expect(enter.defaultPrevented).toBe(true);
    expect(c.lines).toEqual(['hid: kod oqildi (8 belgi)']);
  });

  it('lets a person’s Enter through', () => {
    const c = capture();
    typed('1234', 0, 200).forEach(([k, at]) => c.press(k, at));
    expect(c.press('Enter', 900).defaultPrevented).toBe(false);
    expect(c.ids).toEqual([]);
  });

  it('never reads what is typed into a text field or with Ctrl held', () => {
    const c = capture();
    const input = { tagName: 'INPUT' };
    typed('04A1B2C3', 0, 5).forEach(([k, at]) => c.press(k, at, { target: input }));
    c.press('Enter', 45, { target: input });
    typed('04A1B2C3', 100, 5).forEach(([k, at]) => c.press(k, at, k === '3' ? { ctrlKey: true } : {}));
    c.press('Enter', 145);
    expect(c.ids).toEqual([]);
  });

  it('takes a reader without Enter when its timer runs out', () => {
    const c = capture();
    typed('04A1B2', 0, 5).forEach(([k, at]) => c.press(k, at));
    c.press('Shift', 26);
    c.idle(25 + HID_IDLE_CHECK_MS);
    expect(c.ids).toEqual(['04A1B2']);
  });
});

describe('card taps through the host', () => {
  it('turns a typed number into a digest, and reports a refused one as an error', async () => {
    const target = new EventTarget();
    const digests: Record<string, string> = { '04A1B2C3': D1 };
    // Without the host a number gets no digest, and nothing is said about it.
    const noHost = 'DEADBEEF';
    const taps: CardTap[] = [];
    const stop = cardTaps(
      {
        onCard: () => () => {},
        uidDigest: async (uid) =>
          digests[uid]
            ? { ok: true, digest: digests[uid] }
            : { ok: false, reason: uid === noHost ? 'unsupported' : 'invalid' },
      },
      noLog,
      target as unknown as Window,
    )((tap) => taps.push(tap));
    const type = (text: string, start: number) => {
      for (const [k, at] of typed(text, start, 5)) {
        vi.spyOn(performance, 'now').mockReturnValue(at);
        target.dispatchEvent(keyEvent(k));
      }
      target.dispatchEvent(keyEvent('Enter'));
    };
    type('04A1B2C3', 0);
    type(noHost, 500);
    type('04:A1:B2', 1000);
    await vi.waitFor(() => expect(taps).toHaveLength(2));
    stop();
    vi.restoreAllMocks();
    expect(taps).toEqual([
      { source: 'wedge', event: { kind: 'token', digest: D1 } },
      { source: 'wedge', event: { kind: 'error', message: 'invalid' } },
    ]);
  });

  it('receives the host’s events by name, and reads only well-formed card events', () => {
    const w: Record<string, unknown> = {};
    installHostEvents(w);
    installHostEvents(globalThis);
    const seen: unknown[] = [];
    const stop = onHostEvent('nfc:card', (p) => seen.push(cardEventOf(p)));
    const receive = w.__kavrolHostEvent as (name: string, payload: unknown) => void;
    receive('nfc:card', { kind: 'token', digest: D1 });
    receive('nfc:card', { kind: 'token', digest: 'abc' });
    receive('nfc:card', { kind: 'blank' });
    receive('nfc:reader', { state: 'ready' });
    stop();
    receive('nfc:card', { kind: 'foreign' });
    expect(seen).toEqual([{ kind: 'token', digest: D1 }, null, { kind: 'blank' }]);
  });

  it.each([
    ['timeout', 'timeout'],
    ['has-token', 'has-token'],
    ['verify-failed', 'verify-failed'],
    ['bekor qilindi', 'invalid'],
  ])('a write failing with "%s" is %s', (text, code) => {
    expect(writeFailureOf(text)).toBe(code);
  });

  it('answers as if there were no reader without the host', async () => {
    const nfc = nfcPort(null);
    expect(await nfc.status()).toBe('unsupported');
    expect(await nfc.uidDigest('04A1B2C3')).toEqual({ ok: false, reason: 'unsupported' });
  });

  it('sends the host the replace flag only when asked', async () => {
    const calls: unknown[] = [];
    const nfc = nfcPort({
      invoke: async (command, args) => {
        calls.push([command, args]);
        if (calls.length === 2) throw new Error('has-token');
        return null as never;
      },
      invokeJson: async () => 'null',
    });
    expect(await nfc.writeCard('00'.repeat(16), true)).toEqual({ ok: true });
    expect(await nfc.writeCard('00'.repeat(16))).toEqual({ ok: false, code: 'has-token' });
    expect(calls).toEqual([
      ['nfc_write_card', { tokenHex: '00'.repeat(16), timeoutMs: 15_000, replace: true }],
      ['nfc_write_card', { tokenHex: '00'.repeat(16), timeoutMs: 15_000, replace: false }],
    ]);
  });
});

describe('what a card tap does', () => {
  const holders: Record<string, string> = { [D1]: 'waiter-1', [D2]: 'waiter-2' };
  const state = (over: Partial<RouterState>): RouterState => ({
    locked: false,
    promptOpen: false,
    signedIn: 'waiter-1',
    busy: false,
    lookup: (d) => holders[d] ?? null,
    ...over,
  });
  const token = (digest: string, source: CardTap['source'] = 'reader'): CardTap => ({
    source,
    event: { kind: 'token', digest },
  });
  const other = (event: CardTap['event']): CardTap => ({ source: 'reader', event });

  it.each<[string, CardTap, Partial<RouterState>, unknown]>([
    ['locked, a token card signs in', token(D1), { locked: true, signedIn: null }, { kind: 'signIn', digest: D1 }],
    [
      'locked, a typed number signs in',
      token(D1, 'wedge'),
      { locked: true, signedIn: null },
      { kind: 'signIn', digest: D1 },
    ],
    [
      'locked, a blank card',
      other({ kind: 'blank' }),
      { locked: true, signedIn: null },
      { kind: 'notice', key: 'cardUnknown' },
    ],
    [
      'locked, no card key',
      other({ kind: 'error', message: 'no-key' }),
      { locked: true, signedIn: null },
      { kind: 'notice', key: 'cardNoKey' },
    ],
    [
      'locked, a refused number',
      other({ kind: 'error', message: 'invalid' }),
      { locked: true, signedIn: null },
      { kind: 'notice', key: 'cardUnknown' },
    ],
    [
      'locked, a reader error',
      other({ kind: 'error', message: '6A 82' }),
      { locked: true, signedIn: null },
      { kind: 'ignore' },
    ],
    ['signed in, an error', other({ kind: 'error', message: 'no-key' }), {}, { kind: 'ignore' }],
    ['a prompt open, a reader card', token(D2), { promptOpen: true }, { kind: 'prompt', marker: `card:${D2}` }],
    [
      'a prompt open, a typed number',
      token(D2, 'wedge'),
      { promptOpen: true },
      { kind: 'notice', key: 'cardTapUnknown' },
    ],
    [
      'a prompt open, a foreign card',
      other({ kind: 'foreign' }),
      { promptOpen: true },
      { kind: 'notice', key: 'cardTapUnknown' },
    ],
    ['one’s own card', token(D1), {}, { kind: 'ignore' }],
    ['an unknown card', token('c'.repeat(64)), {}, { kind: 'ignore' }],
    ['another’s card on the floor', token(D2), {}, { kind: 'switch', employeeId: 'waiter-2', digest: D2 }],
    [
      'another’s card with an order open',
      token(D2),
      { busy: true },
      { kind: 'ask', employeeId: 'waiter-2', digest: D2 },
    ],
    ['a blank card while signed in', other({ kind: 'blank' }), {}, { kind: 'ignore' }],
  ])('%s', (_, tap, over, action) => {
    expect(routeCard(tap, state(over))).toEqual(action);
  });

  it('hands a card to the newest open prompt only', () => {
    const registry = new CardTapRegistry();
    const got: string[] = [];
    const closeFirst = registry.register((m) => got.push(`first ${m}`));
    const closeSecond = registry.register((m) => got.push(`second ${m}`));
    registry.hand('card:x');
    closeSecond();
    registry.hand('card:y');
    closeFirst();
    expect(registry.hand('card:z')).toBe(false);
    expect(got).toEqual(['second card:x', 'first card:y']);
    expect(registry.open).toBe(false);
  });
});

describe('sign-in by card', () => {
  it.each<[string, { id: string } | null, unknown, unknown]>([
    ['known here', { id: 'waiter-1' }, null, { ok: true, employeeId: 'waiter-1', online: false }],
    [
      'known to the hub',
      null,
      { ok: true, staff: { id: 'owner-1' } },
      { ok: true, employeeId: 'owner-1', online: true },
    ],
    ['unknown', null, { ok: false, reason: 'unknown' }, { ok: false, notice: 'unknown' }],
    ['hub locked', null, { ok: false, reason: 'locked' }, { ok: false, notice: 'locked' }],
    ['hub unreachable', null, { ok: false, reason: 'offline' }, { ok: false, notice: 'offline' }],
  ])('%s', async (_, local, online, result) => {
    const asked: string[] = [];
    const lines: string[] = [];
    const answer = await signInByCard(
      {
        checkCard: () => local,
        checkCardOnline: async (d) => {
          asked.push(d);
          return online as never;
        },
        log: (_level, line) => lines.push(line),
      },
      D1,
    );
    expect(answer).toEqual(result);
    expect(asked).toEqual(local ? [] : [D1]);
    expect(lines.join()).not.toContain(D1);
  });
});

describe('a manager’s card in the approval step', () => {
  const manager = { id: 'manager-1', role: 'manager' } as StaffRow;

  it.each<[string, StaffRow | null, boolean, unknown]>([
    ['known and allowed', manager, true, { ok: true, id: 'manager-1', allowed: true }],
    ['known, not allowed', manager, false, { ok: true, id: 'manager-1', allowed: false }],
    ['unknown here: the hub decides', null, false, { ok: true, id: null, allowed: true }],
  ])('%s', (_, holder, allowed, check) => {
    expect(cardApprover(holder, () => allowed)).toEqual(check);
  });

  const port = (hub: () => unknown) => {
    const asked: unknown[] = [];
    const approvals = new ApprovalPort({
      checkApprover: async () => ({ ok: true, id: 'manager-1', allowed: true }),
      levelOf: () => 'require_pin',
      sessionFor: async () => 'waiter-session',
      call: async <T>(_path: string, options: { body?: unknown }) => {
        asked.push(options.body);
        return hub() as T;
      },
    });
    const approve = () =>
      approvals.approve({
        pin: `card:${D1}`,
        permission: 'order.discount_check',
        actorId: 'waiter-1',
        scopes: [{ aggregate_id: 'order-1' }],
      });
    return { approve, asked };
  };

  it('sends the digest, never the marker, in the PIN’s place', async () => {
    const { approve, asked } = port(() => ({ authorization_token: 'tok', authorized_by: 'manager-1' }));
    expect(await approve()).toMatchObject({ ok: true, kind: 'token', tokens: ['tok'] });
    expect(asked).toEqual([{ permission: 'order.discount_check', digest: D1, scope: { aggregate_id: 'order-1' } }]);
  });

  it.each<[string, () => never, unknown]>([
    [
      'refused by the hub',
      () => {
        throw new ApiError(401, 'CARD_INVALID', '');
      },
      { ok: false, reason: 'wrong' },
    ],
    [
      'not allowed at the hub',
      () => {
        throw new ApiError(403, 'FORBIDDEN', '');
      },
      { ok: false, reason: 'wrong' },
    ],
    [
      'the hub out of reach',
      () => {
        throw new OfflineError('down');
      },
      { ok: true, kind: 'pending', why: 'offline' },
    ],
  ])('a card %s', async (_, hub, result) => {
    expect(await port(hub).approve()).toMatchObject(result as object);
  });
});

describe('binding a card', () => {
  const people = [
    { id: 'owner-1', name: 'Egasi', role: 'owner' },
    { id: 'manager-1', name: 'Dilnoza', role: 'manager' },
    { id: 'waiter-1', name: 'Jasur', role: 'waiter' },
  ];

  function port(hub: (path: string) => unknown, written: NfcWriteResult, session: string | null = 'manager-session') {
    const calls: [string, unknown][] = [];
    const writes: [string, boolean][] = [];
    const p = cardPort({
      sessionFor: async () => session,
      call: async <T>(path: string, options: { body?: unknown }) => {
        calls.push([path, options.body]);
        return hub(path) as T;
      },
      nfc: {
        writeCard: async (token, replace = false) => {
          writes.push([token, replace]);
          return written;
        },
        cancelWrite: async () => {},
      },
      people: () => people,
      allowed: () => true,
    });
    return { p, calls, writes };
  }
  const issued = () => ({ id: 'card-1', token: '0f'.repeat(16) });

  it('offers everyone to the owner and nobody privileged to a manager', () => {
    const { p } = port(issued, { ok: true });
    expect(p.staff('owner-1').map((s) => s.id)).toEqual(['owner-1', 'manager-1', 'waiter-1']);
    expect(p.staff('manager-1').map((s) => s.id)).toEqual(['waiter-1']);
  });

  it('writes the issued token and keeps the card', async () => {
    const { p, calls, writes } = port(issued, { ok: true });
    expect(await p.issue('manager-1', 'waiter-1', false)).toEqual({ ok: true });
    expect(calls).toEqual([['/staff-cards', { employee_id: 'waiter-1' }]]);
    expect(writes).toEqual([['0f'.repeat(16), false]]);
  });

  it.each<[NfcWriteFailure, string]>([
    ['timeout', 'timeout'],
    ['no-reader', 'no-reader'],
    ['no-key', 'no-key'],
    ['not-ntag', 'unsuitable'],
    ['not-ours', 'unsuitable'],
    ['has-token', 'taken'],
    ['write-failed', 'write'],
    ['verify-failed', 'write'],
    ['invalid', 'other'],
  ])('a write ending in %s shows %s and revokes the new card', async (code, error) => {
    const { p, calls } = port(issued, { ok: false, code });
    expect(await p.issue('manager-1', 'waiter-1', false)).toEqual({ ok: false, error });
    expect(calls[1]).toEqual(['/staff-cards/card-1/revoke', { status: 'revoked' }]);
  });

  it('still reports the write when the revoke fails', async () => {
    const { p } = port(
      (path) => {
        if (path.endsWith('/revoke')) throw new OfflineError('down');
        return issued();
      },
      { ok: false, code: 'timeout' },
    );
    expect(await p.issue('manager-1', 'waiter-1', false)).toEqual({ ok: false, error: 'timeout' });
  });

  it.each<[string, unknown, string]>([
    ['no answer', new OfflineError('down'), 'offline'],
    ['a dead session', new ApiError(401, 'UNAUTHENTICATED', ''), 'session'],
    ['a privileged employee', new ApiError(403, 'OWNER_REQUIRED', ''), 'owner'],
    ['no right', new ApiError(403, 'FORBIDDEN', ''), 'forbidden'],
    ['five cards already', new ApiError(409, 'CARD_LIMIT', ''), 'limit'],
    ['anything else', new ApiError(500, 'INTERNAL', ''), 'other'],
  ])('an issue refused for %s writes nothing', async (_, refusal, error) => {
    const { p, writes } = port(
      () => {
        throw refusal;
      },
      { ok: true },
    );
    expect(await p.issue('manager-1', 'waiter-1', false)).toEqual({ ok: false, error });
    expect(writes).toEqual([]);
  });

  it('asks for a session first', async () => {
    const { p, calls } = port(issued, { ok: true }, null);
    expect(await p.issue('manager-1', 'waiter-1', false)).toEqual({ ok: false, error: 'session' });
    expect(calls).toEqual([]);
  });
});
