import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { type ShellSituation, startPeriodicWork } from '../src/shell/periodicWork';
import { holdWakeLock, wakeLockWanted } from '../src/shell/wakeLock';

const idle: ShellSituation = {
  signedIn: false,
  mayCreateOrders: false,
  approvalWaiting: false,
  idleLockActive: false,
  hasRelayPort: false,
  hasInboxPort: false,
};

describe('periodic work', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('runs each job at its period, only while its condition holds, read at each tick', () => {
    const runs: string[] = [];
    let now: ShellSituation = { ...idle, idleLockActive: true };
    const stop = startPeriodicWork(
      {
        clock: () => runs.push('clock'),
        idleLock: () => runs.push('idle'),
        fireCourses: () => runs.push('fire'),
        printRelay: () => runs.push('relay'),
        inbox: () => runs.push('inbox'),
      },
      () => now,
    );
    vi.advanceTimersByTime(59_999);
    expect(runs).toEqual(Array(11).fill('idle'));
    runs.length = 0;
    now = { ...idle, signedIn: true, mayCreateOrders: true, hasRelayPort: true };
    vi.advanceTimersByTime(1);
    expect(runs).toEqual(['fire', 'relay', 'clock']);
    runs.length = 0;
    vi.advanceTimersByTime(2_000);
    expect(runs).toEqual(['fire', 'fire']);
    stop();
    vi.advanceTimersByTime(120_000);
    expect(runs).toEqual(['fire', 'fire']);
  });

  it('a signed-in person without order rights leaves the courses to the hub', () => {
    const fire = vi.fn();
    startPeriodicWork({ fireCourses: fire }, () => ({ ...idle, signedIn: true }));
    vi.advanceTimersByTime(10_000);
    expect(fire).not.toHaveBeenCalled();
  });
});

describe('phone wake lock', () => {
  it.each([
    ['phone', 'order', true, true],
    ['phone', 'order', false, false],
    ['phone', 'floor', true, false],
    ['tablet', 'order', true, false],
  ] as const)('%s on %s with an active order %s: %s', (form, screen, active, wanted) => {
    expect(wakeLockWanted(form, screen, active)).toBe(wanted);
  });

  it('is released when it ends, also before the platform granted it', async () => {
    const released: number[] = [];
    let n = 0;
    const platform = { request: async () => ({ id: ++n, release: async () => void released.push(n) }) };
    const early = holdWakeLock(platform);
    early();
    await Promise.resolve();
    await Promise.resolve();
    expect(released).toEqual([1]);
    const held = holdWakeLock(platform);
    await Promise.resolve();
    held();
    expect(released).toEqual([1, 2]);
  });

  it('fails silently without a platform or when refused', async () => {
    expect(() => holdWakeLock(undefined)()).not.toThrow();
    const release = holdWakeLock({ request: () => Promise.reject(new Error('NotAllowedError')) });
    await Promise.resolve();
    expect(() => release()).not.toThrow();
  });
});
