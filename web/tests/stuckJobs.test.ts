import { describe, expect, it } from 'vitest';
import type { HubCallOptions } from '../src/device/hubCall';
import { ApiError, OfflineError } from '../src/hub/call';
import { textsFor } from '../src/i18n/texts';
import type { PrintTcp } from '../src/print/localWrite';
import { stuckJobPort } from '../src/print/stuckJobs';
import { StuckPrompt } from '../src/print/stuckPrompt';
import {
  type RelayStatus,
  type StuckJob,
  type StuckOutcome,
  ageText,
  failedResult,
  isOldKitchen,
  jobLineParts,
  phaseOf,
  printingEnd,
  relayAlertOf,
  stillStuck,
} from '../src/print/stuckRules';
import { useCore } from './coreFixture';

useCore();

function job(id: string, extra: Partial<StuckJob> = {}): StuckJob {
  return {
    id,
    kind: 'receipt',
    printer: { id: 'bar', name: 'Bar', address: '10.0.0.7' },
    attempts: 3,
    error: 'timeout',
    created_at: '2026-12-14T10:00:00Z',
    age_sec: 120,
    table: null,
    order_number: null,
    source_ref: null,
    host: '10.0.0.7',
    port: 9100,
    bytes_b64: '',
    ...extra,
  };
}

describe('where a write failed, told from the transport text', () => {
  it.each([
    ["printerga ulanib bo'lmadi: Connection refused", 'connect'],
    ['printerga ulanib boʻlmadi: timed out', 'connect'],
    ['PRINTERGA ULANIB BO`LMADI', 'connect'],
    ['manzil topilmadi: Name or service not known', 'connect'],
    ['manzil topilmadi', 'connect'],
    ['manzil notoʻgʻri: 10.0.0.7:99999', 'connect'],
    ['printer manzili yoʻq: ulanib boʻlmadi', 'connect'],
    ["printerga yozib bo'lmadi: Broken pipe", 'write'],
    ['Resource temporarily unavailable', 'write'],
    ['ulanib bolmadi', 'write'],
  ])('%s → %s', (text, phase) => expect(phaseOf(text)).toBe(phase));

  it('cuts the reported text to 200 characters', () => {
    const result = failedResult(`printerga yozib bo'lmadi: ${'x'.repeat(300)}`);
    expect(result).toMatchObject({ ok: false, phase: 'write' });
    expect(!result.ok && [...result.error].length).toBe(200);
  });
});

describe('the cashier list', () => {
  const uz = textsFor('uz');
  it.each([
    [59, 'spAgeNow', undefined, 'hozirgina'],
    [61, 'spAgeMin', 1, '1\u00A0daq oldin'],
    [3_600, 'spAgeHour', 1, '1\u00A0soat oldin'],
    [90_000, 'spAgeDay', 1, '1\u00A0kun oldin'],
    [3_599, 'spAgeMin', 59, '59\u00A0daq oldin'],
  ])('age %i s reads %s %s', (sec, key, n, text) => {
    const age = ageText(sec);
    expect(age).toEqual(n === undefined ? { key } : { key, n });
    expect(uz.t(age.key, age.n === undefined ? undefined : { n: age.n })).toBe(text);
  });

  it.each([
    ['kitchen', 29 * 60, false],
    ['kitchen', 30 * 60, false],
    ['kitchen', 31 * 60, true],
    ['receipt', 31 * 60, false],
    ['prebill', 5 * 86_400, false],
  ] as const)('a %s job %i s old is an old kitchen ticket: %s', (kind, age_sec, old) =>
    expect(isOldKitchen({ kind, age_sec })).toBe(old),
  );

  it.each([
    [{ table: '7', order_number: '12' }, ['Kitchen ticket', '7', 'Bar']],
    [{ order_number: '12' }, ['Kitchen ticket', '#12', 'Bar']],
    [{}, ['Kitchen ticket', 'Bar']],
  ])('names the job %o', (extra, parts) => expect(jobLineParts(job('j', extra), 'Kitchen ticket')).toEqual(parts));

  const printed: StuckOutcome = { kind: 'printed', reported: false };
  const taken: StuckOutcome = { kind: 'taken', code: 'ALREADY_PRINTED' };
  it.each([
    ['everything printed or taken', [printed, taken], [], true],
    ['one uncertain: the note must be read', [printed, { kind: 'uncertain' }], [], false],
    ['one unreachable stays', [printed, { kind: 'unreachable' }], ['b'], false],
    ['one left unchosen stays', [printed], ['b'], false],
  ] as [string, StuckOutcome[], string[], boolean][])('when printing ends with %s', (_what, got, left, close) => {
    const outcomes = new Map(got.map((o, i) => [['a', 'b'][i], o]));
    const end = printingEnd([job('a'), job('b')], outcomes);
    expect(end.remaining.map((j) => j.id)).toEqual(left);
    expect(end.close).toBe(close);
  });

  it('keeps what got no outcome, was unreachable or failed; printed, taken and uncertain leave', () => {
    const outcomes = new Map<string, StuckOutcome>([
      ['printed', { kind: 'printed', reported: true }],
      ['taken', { kind: 'taken', code: 'RELAY_PRINTING' }],
      ['uncertain', { kind: 'uncertain' }],
      ['unreachable', { kind: 'unreachable' }],
      ['error', { kind: 'error', error: 'other' }],
    ]);
    const jobs = ['printed', 'taken', 'uncertain', 'unreachable', 'error', 'untouched'].map((id) => job(id));
    expect(stillStuck(jobs, outcomes).map((j) => j.id)).toEqual(['unreachable', 'error', 'untouched']);
  });
});

// The hub's side of a cashier's print.
function hubFor(answers: { claim?: (id: string) => unknown; resultFailures?: number } = {}) {
  const seen: { path: string; options: HubCallOptions }[] = [];
  let resultFailures = answers.resultFailures ?? 0;
  const call = async (_base: string, path: string, options: HubCallOptions = {}) => {
    seen.push({ path, options });
    const [, , id, step] = path.split('/');
    if (step === 'claim-local') {
      const answer = answers.claim?.(id);
      if (answer instanceof Error) throw answer;
      return answer ?? { claimed: true, job: job(id, { bytes_b64: btoa('doc') }) };
    }
    if (step === 'local-result') {
      if (resultFailures-- > 0) throw new OfflineError();
      return {};
    }
    throw new Error(path);
  };
  return { call, seen, results: () => seen.filter((s) => s.path.endsWith('local-result')) };
}

function portWith(hub: ReturnType<typeof hubFor>, printTcp: PrintTcp, token: string | null = 'staff-1') {
  return stuckJobPort({ call: hub.call, baseUrl: 'http://hub', token: async () => token, printTcp });
}

const okPrinter: PrintTcp = async () => {};

describe('printing one undelivered job', () => {
  it('claims with the person’s session, writes the claimed bytes and reports ok', async () => {
    const hub = hubFor();
    const writes: [string, number, number[]][] = [];
    const port = portWith(hub, async (host, p, bytes) => void writes.push([host, p, bytes]));
    expect(await port.print(job('a'))).toEqual({ kind: 'printed', reported: true });
    expect(writes).toEqual([['10.0.0.7', 9100, [100, 111, 99]]]);
    expect(hub.seen.map((s) => s.options.auth)).toEqual([{ staff: 'staff-1' }, { staff: 'staff-1' }]);
    expect(hub.results()[0].options.body).toEqual({ ok: true });
  });

  it.each([
    ['no session', null, undefined, { kind: 'error', error: 'session' }],
    ['RELAY_PRINTING', 'staff-1', new ApiError(409, 'RELAY_PRINTING', 'x'), { kind: 'taken', code: 'RELAY_PRINTING' }],
    ['offline', 'staff-1', new OfflineError(), { kind: 'error', error: 'offline' }],
    ['401', 'staff-1', new ApiError(401, 'UNAUTHORIZED', 'x'), { kind: 'error', error: 'session' }],
    ['403', 'staff-1', new ApiError(403, 'FORBIDDEN', 'x'), { kind: 'error', error: 'forbidden' }],
    ['another 409', 'staff-1', new ApiError(409, 'CONFLICT', 'x'), { kind: 'error', error: 'other' }],
  ])('a claim with %s writes nothing', async (_what, token, refusal, outcome) => {
    const hub = hubFor({ claim: () => refusal });
    let wrote = false;
    const port = portWith(hub, async () => void (wrote = true), token);
    expect(await port.print(job('a'))).toEqual(outcome);
    expect(wrote).toBe(false);
    expect(hub.results()).toEqual([]);
  });

  it('a printer without an address in the claim is a connect failure, nothing written', async () => {
    const hub = hubFor({
      claim: (id) => ({ claimed: true, job: job(id, { host: null, port: null, bytes_b64: 'AA==' }) }),
    });
    const port = portWith(hub, async () => {
      throw new Error('must not write');
    });
    expect(await port.print(job('a'))).toEqual({ kind: 'unreachable' });
    expect(hub.results()[0].options.body).toEqual({
      ok: false,
      phase: 'connect',
      error: 'printer manzili yoʻq: ulanib boʻlmadi',
    });
  });

  it.each([
    ["printerga ulanib bo'lmadi: No route to host", { kind: 'unreachable' }],
    ["printerga yozib bo'lmadi: Connection reset", { kind: 'uncertain' }],
  ])('a failed write (%s) becomes %o', async (text, outcome) => {
    const hub = hubFor();
    const port = portWith(hub, async () => {
      throw new Error(text);
    });
    expect(await port.print(job('a'))).toEqual(outcome);
    expect(hub.results()[0].options.body).toEqual({ ok: false, phase: phaseOf(text), error: text });
  });

  it.each([
    [1, true, 2],
    [2, false, 2],
  ])(
    'with %i failed report(s) the print counts as reported: %s after %i attempts',
    async (failures, reported, tries) => {
      const hub = hubFor({ resultFailures: failures });
      expect(await portWith(hub, okPrinter).print(job('a'))).toEqual({ kind: 'printed', reported });
      expect(hub.results()).toHaveLength(tries);
    },
  );
});

describe('printing a list', () => {
  it('goes one by one, tells each outcome and stops when the session is gone', async () => {
    const hub = hubFor({
      claim: (id) => {
        if (id === 'taken') return new ApiError(409, 'ALREADY_PRINTED', 'x');
        if (id === 'expired') return new ApiError(401, 'UNAUTHORIZED', 'x');
        return undefined;
      },
    });
    let writing = 0;
    const port = portWith(hub, async () => {
      expect(writing).toBe(0);
      writing++;
      await Promise.resolve();
      writing--;
    });
    const told: [string, string][] = [];
    const left = await port.printAll(
      ['one', 'taken', 'two', 'expired', 'never'].map((id) => job(id)),
      (id, outcome) => told.push([id, outcome.kind]),
    );
    expect(told).toEqual([
      ['one', 'printed'],
      ['taken', 'taken'],
      ['two', 'printed'],
      ['expired', 'error'],
    ]);
    expect(left.map((j) => j.id)).toEqual(['expired', 'never']);
  });
});

describe('the relay banner', () => {
  const status = (extra: Partial<RelayStatus>): RelayStatus => ({
    print_delivery: 'relay',
    bridge_online: true,
    bridge_seen_at: null,
    queued: 0,
    leased: 0,
    ...extra,
  });
  it.each([
    [{ bridge_online: false }, 'bridge'],
    [{ failed_recent: 2 }, 'failed'],
    [{}, null],
    [{ print_delivery: 'pos', bridge_online: false }, 'bridge'],
    [{ print_delivery: 'direct', bridge_online: false, failed_recent: 3 }, null],
  ] as const)('%o → %s', (extra, alert) => expect(relayAlertOf(status(extra))).toBe(alert));
});

describe('the prompt', () => {
  function promptWith(answers: { status: () => unknown; stuck?: () => unknown; may?: boolean; canPrint?: boolean }) {
    const paths: string[] = [];
    const clock = { t: 0 };
    const notices = new StuckPrompt({
      call: async (_b, path) => {
        paths.push(path);
        const answer = path === '/print/relay/status' ? answers.status() : answers.stuck?.();
        if (answer instanceof Error) throw answer;
        return answer;
      },
      baseUrl: 'http://hub',
      tokenFor: async (id) => (id === 'nobody' ? null : `t-${id}`),
      mayReprint: () => answers.may ?? true,
      canPrintHere: answers.canPrint ?? true,
      now: () => clock.t,
    });
    return { notices, paths, clock };
  }
  const relay = { print_delivery: 'relay', bridge_online: false, queued: 1, leased: 0, stuck: 2 };

  it('a failed status request leaves the banners as they were', async () => {
    let answer: unknown = relay;
    const { notices } = promptWith({ status: () => answer, stuck: () => ({ jobs: [job('a'), job('b')] }) });
    await notices.poll('cashier');
    const before = notices.state;
    expect(before.relay).toBe('bridge');
    expect(before.jobs).toHaveLength(2);
    answer = new OfflineError();
    await notices.poll('cashier');
    expect(notices.state).toBe(before);
    answer = new ApiError(500, 'INTERNAL', 'x');
    await notices.poll('cashier');
    expect(notices.state).toBe(before);
  });

  it.each([
    ['may not reprint', { may: false }],
    ['cannot print on this device', { canPrint: false }],
  ])('asks no list when the person %s', async (_what, extra) => {
    const { notices, paths } = promptWith({ status: () => relay, ...extra });
    await notices.poll('waiter');
    expect(paths).toEqual(['/print/relay/status']);
    expect(notices.state.jobs).toEqual([]);
    expect(notices.state.relay).toBe('bridge');
  });

  it('later hides the prompt for 5 minutes; sign-out clears it', async () => {
    const { notices, clock } = promptWith({ status: () => relay, stuck: () => ({ jobs: [job('a')] }) });
    await notices.poll('cashier');
    expect(notices.promptShown()).toBe(true);
    notices.snooze();
    clock.t = 5 * 60_000 - 1;
    await notices.poll('cashier');
    expect(notices.promptShown()).toBe(false);
    clock.t = 5 * 60_000;
    expect(notices.promptShown()).toBe(true);
    notices.reset();
    expect(notices.state).toMatchObject({ relay: null, jobs: [] });
  });
});
