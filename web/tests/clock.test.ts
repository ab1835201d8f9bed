import { describe, expect, it } from 'vitest';
import {
  Clock,
  clockLimits,
  latestPunch,
  parseSavedClock,
  punchState,
  serverNow,
  usableOffset,
} from '../src/core/clock';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('clock and attendance rules, shared table with the native tests', () => {
  it.each(caseTable('clock.json').map((c) => [caseName(c), c] as const))('%s', (_, c) => expectCase(c));
});

// A clock over hand-driven time sources.
function testClock() {
  const now = { wall: 1_700_000_000_000, monotonic: 5_000.25 };
  const clock = new Clock(
    () => now.wall,
    () => now.monotonic,
  );
  return { now, clock };
}

describe('Clock', () => {
  it('measures the hub and follows a changed wall clock at once', () => {
    const { now, clock } = testClock();
    expect(clock.offsetMs()).toBeNull();
    expect(serverNow(now.wall, clock.offsetMs())).toBe(now.wall);

    clock.observe('2023-11-14T22:13:10.000Z', now.wall - 301, now.wall);
    expect(clock.offsetMs()).toBe(9_850);
    now.wall += 60_000;
    now.monotonic += 60_000;
    expect(clock.offsetMs()).toBe(9_850);
    now.wall -= 3_600_000;
    expect(clock.offsetMs()).toBe(9_850 - 3_600_000);

    clock.observe('not a time', now.wall, now.wall);
    expect(clock.offsetMs()).toBe(9_850 - 3_600_000);
  });

  it('restores a saved offset only before a measurement', () => {
    const { now, clock } = testClock();
    expect(clock.restore(Number.NaN)).toBe(false);
    expect(clock.restore(2_500.9)).toBe(true);
    expect(clock.offsetMs()).toBe(2_500);
    expect(clock.restore(7_000)).toBe(false);
    clock.observe('2023-11-14T22:13:20.000Z', now.wall, now.wall);
    expect(clock.offsetMs()).toBe(0);
  });

  it('uses a saved offset for three days at most', () => {
    const saved = parseSavedClock(JSON.stringify({ offset_ms: 1_234, at: 1_700_000_000_000 }));
    const { MAX_SAVED_AGE_MS, MAX_CLOCK_SKEW_MS } = clockLimits();
    expect(MAX_CLOCK_SKEW_MS).toBe(60_000);
    expect(usableOffset(saved, 1_700_000_000_000 + MAX_SAVED_AGE_MS)).toBe(1_234);
    expect(usableOffset(saved, 1_700_000_000_000 + MAX_SAVED_AGE_MS + 1)).toBeNull();
  });
});

describe('attendance', () => {
  it('keeps the record as the hub sent it', () => {
    const punches = [
      { employee_id: 'e1', clock_in_at: '2024-05-01T08:00:00.000Z', clock_out_at: '2024-05-01T17:00:00.000Z' },
      { employee_id: 'e1', clock_in_at: '2024-05-02T07:59:00.000Z', clock_out_at: null, late_minutes: 4 },
    ];
    const latest = latestPunch(punches, 'e1');
    expect(latest).toEqual(punches[1]);
    expect(punchState(latest)).toBe('in');
    expect(punchState(latestPunch(punches, 'e2'))).toBe('out');
  });
});
