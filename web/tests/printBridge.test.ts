import { describe, expect, it } from 'vitest';
import type { HubCallOptions } from '../src/device/hubCall';
import { ApiError, OfflineError } from '../src/hub/call';
import { groupByPrinter, printerKey } from '../src/print/bridgeRules';
import type { PrintTcp } from '../src/print/localWrite';
import { PrintBridge } from '../src/print/printBridge';
import type { LocalResult, StuckJob } from '../src/print/stuckRules';
import { memoryStore } from '../src/store/memoryStore';
import { META_BRIDGE_WRITTEN, META_LOCAL_PRINTS, type Store } from '../src/store/store';
import { useCore } from './coreFixture';

useCore();

const BYTES = btoa('\x1b@ticket');

function job(id: string, host: string | null, port: number | null = 9100, printerId = `p-${host}`): StuckJob {
  return {
    id,
    kind: 'kitchen',
    printer: { id: printerId, name: printerId, address: host },
    attempts: 0,
    error: null,
    created_at: '2026-12-14T10:00:00Z',
    age_sec: 10,
    table: '5',
    order_number: '12',
    source_ref: 'o-1',
    host,
    port,
    bytes_b64: '',
  };
}

// The hub's side of the bridge: the pending list, claims and results.
class FakeHub {
  jobs: StuckJob[] = [];
  claims: string[] = [];
  results: { id: string; result: LocalResult }[] = [];
  refuse = new Map<string, string>();
  pendingFailure: Error | null = null;
  polls = 0;

  call = async (_base: string, path: string, options: HubCallOptions = {}): Promise<unknown> => {
    expect(options.auth).toEqual({ device: 'dev-token' });
    if (path === '/print-jobs/pending') {
      this.polls++;
      if (this.pendingFailure) throw this.pendingFailure;
      return { role: 'primary', delivery: 'pos', primary_online: true, jobs: this.jobs };
    }
    const [, , id, step] = path.split('/');
    if (step === 'claim-local') {
      this.claims.push(id);
      const code = this.refuse.get(id);
      if (code) throw new ApiError(409, code, code);
      const j = this.jobs.find((x) => x.id === id)!;
      return { claimed: true, job: { ...j, bytes_b64: BYTES } };
    }
    if (step === 'local-result') {
      this.results.push({ id, result: options.body as LocalResult });
      return {};
    }
    throw new Error(`unexpected ${path}`);
  };
}

// A printer line whose writes finish when the test says so.
class Printers {
  started: string[] = [];
  private waiting = new Map<string, { ok: () => void; fail: (text: string) => void }>();

  tcp: PrintTcp = (host, port) =>
    new Promise<void>((ok, no) => {
      const key = `${host}:${port}#${this.started.filter((s) => s.startsWith(`${host}:${port}`)).length}`;
      this.started.push(key);
      this.waiting.set(key, { ok, fail: (text) => no(new Error(text)) });
    });

  finish(key: string, failure?: string) {
    const w = this.waiting.get(key)!;
    this.waiting.delete(key);
    if (failure) w.fail(failure);
    else w.ok();
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function bridgeOn(hub: FakeHub, printers: Printers, store: Store = memoryStore(), clock = { t: 1_000_000 }) {
  return new PrintBridge({
    call: hub.call,
    baseUrl: 'http://hub',
    deviceToken: 'dev-token',
    printTcp: printers.tcp,
    store,
    now: () => clock.t,
  });
}

describe('print bridge: printers', () => {
  it.each([
    [job('a', '10.0.0.5', 9100), '10.0.0.5:9100'],
    [job('b', null, null, 'kitchen-1'), 'id:kitchen-1'],
    [job('c', '10.0.0.5', null, 'kitchen-2'), 'id:kitchen-2'],
  ])('the printer key of %#', (j, key) => expect(printerKey(j)).toBe(key));

  it('groups jobs per printer in list order', () => {
    const groups = groupByPrinter([job('1', 'a'), job('2', 'b'), job('3', 'a')]);
    expect([...groups].map(([k, js]) => [k, js.map((j) => j.id)])).toEqual([
      ['a:9100', ['1', '3']],
      ['b:9100', ['2']],
    ]);
  });

  it("writes another printer's job while one printer's jobs go one by one", async () => {
    const hub = new FakeHub();
    hub.jobs = [job('a1', 'a'), job('a2', 'a'), job('b1', 'b')];
    const printers = new Printers();
    const bridge = bridgeOn(hub, printers);
    await bridge.tick();
    await settle();
    expect(printers.started).toEqual(['a:9100#0', 'b:9100#0']);
    printers.finish('b:9100#0');
    await settle();
    expect(printers.started).toEqual(['a:9100#0', 'b:9100#0']);
    printers.finish('a:9100#0');
    await settle();
    expect(printers.started).toEqual(['a:9100#0', 'b:9100#0', 'a:9100#1']);
    printers.finish('a:9100#1');
    await bridge.settled();
    expect(hub.results.map((r) => [r.id, r.result.ok])).toEqual([
      ['b1', true],
      ['a1', true],
      ['a2', true],
    ]);
    expect(bridge.stats).toMatchObject({ printed: 3, unreachable: 0, uncertain: 0, lastError: null });
    expect(bridge.state).toEqual({ kind: 'active', role: 'primary' });
  });

  it('a printer still busy from an earlier tick gets no second run', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('a1', 'a')];
    const printers = new Printers();
    const clock = { t: 0 };
    const bridge = bridgeOn(hub, printers, memoryStore(), clock);
    await bridge.tick();
    await settle();
    clock.t += 2_000;
    await bridge.tick();
    await settle();
    expect(hub.polls).toBe(2);
    expect(printers.started).toEqual(['a:9100#0']);
    printers.finish('a:9100#0');
    await bridge.settled();
  });

  it('after a connect failure the printer waits 10 s and its other jobs stay', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('a1', 'a'), job('a2', 'a'), job('a3', 'a')];
    const printers = new Printers();
    const clock = { t: 0 };
    const bridge = bridgeOn(hub, printers, memoryStore(), clock);
    await bridge.tick();
    await settle();
    printers.finish('a:9100#0', "printerga ulanib bo'lmadi: Connection refused");
    await bridge.settled();
    expect(printers.started).toEqual(['a:9100#0']);
    expect(hub.results).toEqual([
      { id: 'a1', result: { ok: false, phase: 'connect', error: "printerga ulanib bo'lmadi: Connection refused" } },
    ]);
    expect(bridge.stats).toMatchObject({ unreachable: 1, lastError: "printerga ulanib bo'lmadi: Connection refused" });

    clock.t = 9_999;
    await bridge.tick();
    await bridge.settled();
    expect(printers.started).toHaveLength(1);

    // The hub queued a1 again: nothing reached the paper, so it may be written.
    clock.t = 10_001;
    await bridge.tick();
    await settle();
    expect(printers.started).toEqual(['a:9100#0', 'a:9100#1']);
    printers.finish('a:9100#1');
    await settle();
    printers.finish('a:9100#2');
    await settle();
    printers.finish('a:9100#3');
    await bridge.settled();
    expect(hub.results.slice(1).map((r) => r.id)).toEqual(['a1', 'a2', 'a3']);
  });

  it('a job without an address is not written and counts as unreachable', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('x', null, null, 'usb-1')];
    const printers = new Printers();
    const bridge = bridgeOn(hub, printers);
    await bridge.tick();
    await bridge.settled();
    expect(printers.started).toEqual([]);
    expect(hub.results[0].result).toEqual({
      ok: false,
      phase: 'connect',
      error: 'printer manzili yoki baytlar yoʻq: ulanib boʻlmadi',
    });
  });
});

describe('print bridge: claims', () => {
  it.each(['RELAY_PRINTING', 'ALREADY_PRINTED', 'CLAIMED_BY_OTHER', 'NOT_CLAIMABLE'])(
    'a claim refused with %s writes nothing and shows no error',
    async (code) => {
      const hub = new FakeHub();
      hub.jobs = [job('r', 'a')];
      hub.refuse.set('r', code);
      const printers = new Printers();
      const bridge = bridgeOn(hub, printers);
      await bridge.tick();
      await bridge.settled();
      expect(printers.started).toEqual([]);
      expect(hub.results).toEqual([]);
      expect(bridge.stats.lastError).toBeNull();
    },
  );

  it('a job this device printed and has not reported is claimed, reported ok and not written', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('mine', 'a')];
    const store = memoryStore();
    await store.setMeta(META_LOCAL_PRINTS, JSON.stringify([{ jobId: 'mine', printerId: 'p', kind: 'kitchen' }]));
    const printers = new Printers();
    const bridge = bridgeOn(hub, printers, store);
    await bridge.tick();
    await bridge.settled();
    expect(hub.claims).toEqual(['mine']);
    expect(printers.started).toEqual([]);
    expect(hub.results).toEqual([{ id: 'mine', result: { ok: true } }]);
  });
});

describe('print bridge: polling', () => {
  it.each([
    ['forbidden (no bridge permission)', new ApiError(403, 'FORBIDDEN', 'no'), 'not-bridge', 30_000],
    ['no answer', new OfflineError(), 'unreachable', 4_000],
    ['a server error', new ApiError(500, 'INTERNAL', 'boom'), 'unreachable', 4_000],
  ])('after %s the state is %s and the next poll waits %i ms', async (_what, failure, state, waitMs) => {
    const hub = new FakeHub();
    hub.pendingFailure = failure;
    const clock = { t: 0 };
    const bridge = bridgeOn(hub, new Printers(), memoryStore(), clock);
    await bridge.tick();
    expect(bridge.state.kind).toBe(state);
    clock.t = waitMs - 1;
    await bridge.tick();
    expect(hub.polls).toBe(1);
    clock.t = waitMs;
    await bridge.tick();
    expect(hub.polls).toBe(2);
  });

  it('remembers the error text of an answer, not of no answer', async () => {
    const hub = new FakeHub();
    hub.pendingFailure = new OfflineError();
    const bridge = bridgeOn(hub, new Printers());
    await bridge.tick();
    expect(bridge.stats.lastError).toBeNull();
  });
});

describe('print bridge: never the same job twice on its own', () => {
  it('a written job is not written again after a restart, even when the hub still lists it', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('w', 'a')];
    const store = memoryStore();
    const printers = new Printers();
    const first = bridgeOn(hub, printers, store);
    await first.tick();
    await settle();
    printers.finish('a:9100#0');
    await first.settled();

    const again = bridgeOn(hub, printers, store);
    await again.tick();
    await again.settled();
    expect(printers.started).toEqual(['a:9100#0']);
    expect(hub.claims).toEqual(['w']);
  });

  it('a job whose write never ended (the app died mid-write) is not written after a restart', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('lost', 'a')];
    const store = memoryStore();
    const printers = new Printers();
    const first = bridgeOn(hub, printers, store);
    await first.tick();
    await settle();
    expect(printers.started).toEqual(['a:9100#0']);
    // The write is left hanging: the app is gone before it answers.
    expect(JSON.parse((await store.getMeta(META_BRIDGE_WRITTEN))!)).toEqual(['lost']);

    const restarted = bridgeOn(hub, new Printers(), store);
    await restarted.tick();
    await restarted.settled();
    expect(hub.claims).toEqual(['lost']);
  });

  it('a job that failed while writing is uncertain and never written again by the bridge', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('u', 'a')];
    const printers = new Printers();
    const clock = { t: 0 };
    const bridge = bridgeOn(hub, printers, memoryStore(), clock);
    await bridge.tick();
    await settle();
    printers.finish('a:9100#0', "printerga yozib bo'lmadi: Broken pipe");
    await bridge.settled();
    expect(hub.results[0].result).toMatchObject({ ok: false, phase: 'write' });
    expect(bridge.stats).toMatchObject({ uncertain: 1, printed: 0 });
    clock.t = 60_000;
    await bridge.tick();
    await bridge.settled();
    expect(printers.started).toEqual(['a:9100#0']);
  });

  it('writes nothing when the memory of written jobs cannot be stored', async () => {
    const hub = new FakeHub();
    hub.jobs = [job('s', 'a')];
    const store = memoryStore();
    const failing: Store = {
      ...store,
      getMeta: (key) => store.getMeta(key),
      setMeta: async () => {
        throw new Error('disk full');
      },
    };
    const printers = new Printers();
    const bridge = bridgeOn(hub, printers, failing);
    await bridge.tick();
    await bridge.settled();
    expect(printers.started).toEqual([]);
    expect(hub.results[0].result).toMatchObject({ ok: false, phase: 'connect' });
  });

  it('keeps the last 500 written ids', async () => {
    const hub = new FakeHub();
    hub.jobs = Array.from({ length: 501 }, (_, i) => job(`j${i}`, 'a'));
    const store = memoryStore();
    const bridge = bridgeOn(hub, { tcp: async () => {} } as unknown as Printers, store);
    await bridge.tick();
    await bridge.settled();
    const kept = JSON.parse((await store.getMeta(META_BRIDGE_WRITTEN))!) as string[];
    expect(kept).toHaveLength(500);
    expect(kept[0]).toBe('j1');
    expect(kept.at(-1)).toBe('j500');
  });
});
