import { afterEach, describe, expect, it, vi } from 'vitest';
import { isNewer } from '../src/core/appVersion';
import { EventQueue } from '../src/events/eventQueue';
import type { LogLevel } from '../src/hub/logSink';
import { hostUpdates, INSTALLED_BY_PACKAGE, updatesSupported } from '../src/updater/appUpdater';
import { installGuard, storedApprovals } from '../src/updater/installGuard';
import { PendingApprovals } from '../src/approvals/pendingApprovals';
import { memoryStore } from '../src/store/memoryStore';
import {
  CHECK_INTERVAL_MS,
  createUpdater,
  startUpdater,
  type UpdateHandle,
  type UpdaterDeps,
} from '../src/updater/updater';
import type { HostBridge } from '../src/host/bridge';
import { COMMANDS } from '../src/host/commands';
import { caseName, caseTable, expectCase, useCore } from './coreFixture';

useCore();

describe('isNewer', () => {
  for (const c of caseTable('app_version.json')) it(caseName(c), () => expectCase(c));
});

// A facility that offers `offered` (or nothing, or fails) and records installs.
function fixture(offered: string | null | Error, current: string | Error = '0.2.9') {
  const lines: [LogLevel, string][] = [];
  const installs: string[] = [];
  let installFailure: Error | null = null;
  const restart = vi.fn(async () => {});
  let offer: string | null | Error = offered;
  const deps: UpdaterDeps = {
    check: async (): Promise<UpdateHandle | null> => {
      if (offer instanceof Error) throw offer;
      if (offer === null) return null;
      const version = offer;
      return {
        version,
        downloadAndInstall: async () => {
          if (installFailure) throw installFailure;
          installs.push(version);
        },
      };
    },
    restart,
    appVersion: async () => {
      if (current instanceof Error) throw current;
      return current;
    },
    isNewer,
    packagedFailure: INSTALLED_BY_PACKAGE,
    log: (level, line) => lines.push([level, line]),
    describe: (e) => (e instanceof Error ? e.message : String(e)),
  };
  const updater = createUpdater(deps);
  return {
    updater,
    lines,
    installs,
    restart,
    offer: (next: string | null | Error) => (offer = next),
    failInstall: (e: Error | null) => (installFailure = e),
  };
}

describe('updater check', () => {
  it.each([
    ['0.2.10', '0.2.9', 'available'],
    ['0.3.15', '0.3.15', 'none'],
    ['1.0.0-beta', '0.9.9', 'available'],
    ['nightly', '0.3.15', 'available'],
  ])('offered %s with current %s: %s', async (offered, current, kind) => {
    const f = fixture(offered, current);
    await f.updater.check();
    expect(f.updater.get().kind).toBe(kind);
  });

  it('logs what it found, with the current version when known', async () => {
    const f = fixture('0.2.10', '0.2.9');
    await f.updater.check();
    expect(f.lines).toEqual([
      ['info', 'updater: tekshiruv boshlandi'],
      ['info', 'updater: topildi v0.2.10 (hozirgi v0.2.9)'],
    ]);
    const same = fixture('0.3.15', '0.3.15');
    await same.updater.check();
    expect(same.lines.at(-1)).toEqual(['info', 'updater: yangilanish yoʻq (manifest v0.3.15, hozirgi v0.3.15)']);
  });

  it('an unknown current version leaves the decision to the facility', async () => {
    const f = fixture('0.2.10', new Error('no version'));
    await f.updater.check();
    expect(f.updater.get()).toEqual({ kind: 'available', version: '0.2.10' });
    expect(f.lines.at(-1)).toEqual(['info', 'updater: topildi v0.2.10']);
  });

  it('a check that fails offline leaves an available banner as it was, and only logs', async () => {
    const f = fixture('0.2.10');
    await f.updater.check();
    f.offer(new Error("yuklab bo'lmadi: Could not resolve host"));
    await f.updater.check();
    expect(f.updater.get()).toEqual({ kind: 'available', version: '0.2.10' });
    expect(f.lines.at(-1)).toEqual(['warn', "updater: tekshiruv xatosi: yuklab bo'lmadi: Could not resolve host"]);
  });
});

describe('updater install', () => {
  it('installs the offered version and restarts', async () => {
    const f = fixture('0.2.10');
    await f.updater.check();
    const seen: string[] = [];
    f.updater.subscribe((s) => seen.push(s.kind));
    await f.updater.install();
    expect(f.installs).toEqual(['0.2.10']);
    expect(f.restart).toHaveBeenCalledOnce();
    expect(seen).toEqual(['installing']);
    expect(f.lines.slice(-2)).toEqual([
      ['info', 'updater: oʻrnatish boshlandi v0.2.10'],
      ['info', 'updater: oʻrnatildi v0.2.10, qayta ishga tushirilmoqda'],
    ]);
  });

  it('does nothing without an offer', async () => {
    const f = fixture(null);
    await f.updater.check();
    await f.updater.install();
    expect(f.updater.get().kind).toBe('none');
    expect(f.installs).toEqual([]);
  });

  it('a failure shows in the banner; retry installs, dismissing returns to the offer', async () => {
    const f = fixture('0.2.10');
    await f.updater.check();
    f.failInstall(new Error('imzo mos kelmadi'));
    await f.updater.install();
    expect(f.updater.get()).toEqual({ kind: 'failed', version: '0.2.10', why: 'failed' });
    expect(f.lines.at(-1)).toEqual(['error', 'updater: oʻrnatish xatosi v0.2.10: imzo mos kelmadi']);
    expect(f.restart).not.toHaveBeenCalled();

    f.updater.dismissFailure();
    expect(f.updater.get()).toEqual({ kind: 'available', version: '0.2.10' });
    f.failInstall(null);
    await f.updater.install();
    expect(f.installs).toEqual(['0.2.10']);
  });

  it('a program installed by the system package says so', async () => {
    const f = fixture('0.2.10');
    await f.updater.check();
    f.failInstall(new Error(INSTALLED_BY_PACKAGE));
    await f.updater.install();
    expect(f.updater.get()).toEqual({ kind: 'failed', version: '0.2.10', why: 'packaged' });
  });

  it('no check runs while installing', async () => {
    const f = fixture('0.2.10');
    await f.updater.check();
    let finish: () => void = () => {};
    f.updater.guardWith(() => new Promise((resolve) => (finish = () => resolve(null))));
    const installing = f.updater.install();
    f.offer('0.2.11');
    const before = f.lines.length;
    await f.updater.check();
    expect(f.lines.length).toBe(before);
    expect(f.updater.get()).toEqual({ kind: 'installing', version: '0.2.10' });
    finish();
    await installing;
    expect(f.installs).toEqual(['0.2.10']);
  });
});

describe('before installing', () => {
  const event = (id: string) => ({ id }) as never;

  it('writes the queue first, then installs', async () => {
    const written: string[] = [];
    const queue = new EventQueue({ enqueue: async (events) => void written.push(...events.map((e) => e.id)) }, 60_000);
    queue.push(event('e1'), event('e2'));
    const f = fixture('0.2.10');
    await f.updater.check();
    f.updater.guardWith(installGuard({ queue, approvalsWaiting: async () => 0 }));
    await f.updater.install();
    expect(written).toEqual(['e1', 'e2']);
    expect(f.installs).toEqual(['0.2.10']);
  });

  it.each([
    ['a queue the store refuses', false, 0, 'unsaved'],
    ['an approval waiting', true, 1, 'approval'],
  ] as const)('refuses with %s', async (_, storeWorks, waiting, why) => {
    const queue = new EventQueue(
      {
        enqueue: async () => {
          if (!storeWorks) throw new Error('baza band');
        },
      },
      60_000,
    );
    queue.push(event('e1'));
    const f = fixture('0.2.10');
    await f.updater.check();
    f.updater.guardWith(installGuard({ queue, approvalsWaiting: async () => waiting }));
    await f.updater.install();
    expect(f.updater.get()).toEqual({ kind: 'failed', version: '0.2.10', why });
    expect(f.installs).toEqual([]);
    expect(f.restart).not.toHaveBeenCalled();
  });

  it('counts the approvals waiting in the store, also those added by another holder', async () => {
    const store = memoryStore();
    await store.open();
    expect(await storedApprovals(store)).toBe(0);
    const list = new PendingApprovals(store);
    await list.load();
    await list.add({
      id: 'p1',
      permission: 'order.void_line_post',
      actorId: 'w1',
      label: 'Stol 5',
      events: [event('e1')],
      tokenIndexes: [0],
      createdAt: 0,
    });
    expect(await storedApprovals(store)).toBe(1);
  });
});

describe('where updates exist', () => {
  const bridge = {} as HostBridge;
  it.each([
    [bridge, 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', true],
    [null, 'Mozilla/5.0 (X11; Linux x86_64) Chrome/120', false],
    [bridge, 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36', false],
    [bridge, 'Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X)', false],
    [bridge, 'Mozilla/5.0 (IPHONE; CPU iPhone OS 17_0)', false],
  ])('bridge %#: %s → %s', (b, agent, supported) => {
    expect(updatesSupported(b, agent)).toBe(supported);
  });

  it('the host facility checks and installs the offered version by name', async () => {
    const calls: [string, unknown][] = [];
    const host: HostBridge = {
      invoke: async <T>(command: string, args?: unknown) => {
        calls.push([command, args]);
        return (command === COMMANDS.updateCheck ? { version: '0.3.16', notes: '', pubDate: '' } : null) as T;
      },
      invokeJson: async () => 'null',
    };
    const handle = await hostUpdates(host)();
    await handle?.downloadAndInstall();
    expect(calls).toEqual([
      [COMMANDS.updateCheck, undefined],
      [COMMANDS.updateInstall, { version: '0.3.16' }],
    ]);
  });
});

describe('schedule', () => {
  afterEach(() => vi.useRealTimers());
  it('checks at once and every six hours', () => {
    vi.useFakeTimers();
    const check = vi.fn(async () => {});
    const stop = startUpdater({ check });
    expect(check).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(CHECK_INTERVAL_MS);
    expect(check).toHaveBeenCalledTimes(2);
    stop();
    vi.advanceTimersByTime(CHECK_INTERVAL_MS);
    expect(check).toHaveBeenCalledTimes(2);
  });
});
