// One run of the sync simulation: the hub and two or three terminals on one
// virtual clock (the test's fake timers) and the simulated network. The seed's
// generator chooses every step: which request travels or is answered, when
// the host runs a store call, when time moves, taps, outages, lost and
// doubled messages, clock skew, restarts and crashes. After every step the
// invariants are checked; at the end the world is made calm and the queues
// drain, and every terminal must show what the hub has.
import { vi } from 'vitest';
import { linkConstants } from '../../src/hub/syncRules';
import { chargedFor, describeOrders } from '../scenario/terminal';
import { Rng } from '../scenario/prng';
import { CALM, Network, type NetworkCounts } from './network';
import { SimTerminal } from './simTerminal';
import { tap } from './taps';
import { VirtualHub } from './virtualHub';

export const START = Date.parse('2026-12-14T09:00:00.000Z');
const HUB_URL = 'http://hub.sim';
const PINS = ['2222', '1111', '5555'];
// Steps of one run before the world is made calm.
const STEPS = Number(process.env.KAVROL_SIM_STEPS ?? 500);
const DRAIN_STEPS = 20_000;
// Skews stay within what the hub tolerates; an unusable clock is another story.
const SKEWS_MS = [0, 0, 0, -1_500, 2_500, -40_000, 90_000];

export interface RunSummary {
  seed: number;
  terminals: number;
  events: number; // made and kept (not lost in a crash)
  stored: number; // events the hub stored
  duplicated: number; // events the hub stored more than once
  lost: number; // events the queue accepted that reached neither the hub nor stayed queued
  lostInCrash: number; // events only in a page's memory when it crashed (allowed)
  lives: number;
  network: NetworkCounts;
}

export class SimulationFailure extends Error {
  constructor(
    readonly seed: number,
    message: string,
    readonly steps: string[],
  ) {
    super(message);
    this.name = 'SimulationFailure';
  }
}

// Lets every promise that can run, run (no real I/O is waiting here).
const settle = (): Promise<void> => new Promise((resolve) => setImmediate(resolve));

// One public key for every terminal (the hub checks only its form).
let sharedKey: Promise<string> | null = null;
async function makeKey(): Promise<string> {
  const pair = await crypto.subtle.generateKey({ name: 'ECDSA', namedCurve: 'P-256' }, true, ['sign', 'verify']);
  return Buffer.from(await crypto.subtle.exportKey('spki', pair.publicKey)).toString('base64');
}

type Action = { weight: number; run: () => Promise<string> | string };

class Simulation {
  readonly steps: string[] = [];
  private readonly rng: Rng;
  private readonly network: Network;
  readonly terminals: SimTerminal[] = [];
  private checkedUpTo = 0;
  private readonly hubIds = new Set<string>();
  private readonly lastPosition = new Map<string, number>();
  private duplicated = 0;

  constructor(
    readonly seed: number,
    private readonly hub: VirtualHub,
    key: string,
  ) {
    this.rng = new Rng(seed);
    this.network = new Network(hub, this.rng);
    const count = this.rng.int(2, 3);
    for (let i = 0; i < count; i++) {
      this.terminals.push(
        new SimTerminal(String.fromCharCode(65 + i), this.network, HUB_URL, PINS[i], i, count, () =>
          Promise.resolve(key),
        ),
      );
    }
  }

  private fail(message: string): never {
    throw new SimulationFailure(this.seed, message, this.steps);
  }

  // Runs steps until `done` holds, calm actions only, in a fixed order.
  private async calmUntil(done: () => boolean, what: string): Promise<void> {
    for (let i = 0; i < DRAIN_STEPS; i++) {
      this.raiseFailures();
      if (done()) return;
      const busy = this.terminals.find((t) => t.bridge.waiting > 0);
      if (busy) await busy.bridge.runOne();
      else if (this.network.canDeliver) this.steps.push(`calm: ${await this.network.deliver()}`);
      else if (this.network.canAnswer) this.steps.push(`calm: ${this.network.answerOne()}`);
      else vi.advanceTimersToNextTimer();
      await settle();
      this.check();
    }
    this.fail(`${what}: not reached in ${DRAIN_STEPS} calm steps; ${this.describe()}`);
  }

  async setUp(): Promise<void> {
    for (const t of this.terminals) {
      const linking = t.enroll(this.hub.enrollmentCode());
      let linked = false;
      void linking.then(() => (linked = true));
      await this.calmUntil(() => linked, `${t.name} linking`);
      await linking;
      t.begin();
      await this.calmUntil(() => t.up && t.linked.sessions.present(), `${t.name} first start`);
    }
    this.steps.push(`${this.terminals.length} terminals linked and signed in`);
  }

  private actions(): Action[] {
    const list: Action[] = [];
    const net = this.network;
    list.push({ weight: 20, run: () => this.time() });
    if (net.canDeliver) list.push({ weight: 14, run: () => net.deliver() });
    if (net.canAnswer) list.push({ weight: 14, run: () => net.answerOne() });
    for (const t of this.terminals) {
      if (t.bridge.waiting > 0)
        list.push({ weight: 8, run: async () => `${t.name} host runs ${await t.bridge.runOne()}` });
      if (t.up) {
        list.push({ weight: 6, run: () => this.taps(t) });
        list.push({ weight: 0.4, run: () => `${t.name} restarts`.concat(this.restart(t)) });
        list.push({ weight: 0.4, run: () => `${t.name} crashes: ${t.crash()}; starts again`.concat(this.begin(t)) });
        if (!t.linked.sessions.present()) list.push({ weight: 1, run: () => this.signIn(t) });
        list.push({ weight: 0.5, run: () => this.tryAgain(t) });
      }
      if (t.phase === 'starting' || t.phase === 'stopping')
        list.push({
          weight: 0.02,
          run: () => `${t.name} crashes while ${t.phase}: ${t.crash()}`.concat(this.begin(t)),
        });
      list.push({ weight: 0.3, run: () => this.skew(t) });
    }
    list.push({ weight: 1.5, run: () => this.weather() });
    list.push({ weight: 0.2, run: () => this.hubSkew() });
    return list;
  }

  private begin(t: SimTerminal): string {
    t.begin();
    return ` (life ${t.lives})`;
  }

  private restart(t: SimTerminal): string {
    if (this.rng.next() < 0.5) tap(t, this.rng);
    t.end();
    return '';
  }

  private time(): string {
    if (this.rng.next() < 0.8) {
      const before = Date.now();
      vi.advanceTimersToNextTimer();
      return `time +${Date.now() - before} ms (next timer)`;
    }
    const ms = this.rng.int(1, linkConstants().LINK_INTERVAL_MS * 4);
    vi.advanceTimersByTime(ms);
    return `time +${ms} ms`;
  }

  private taps(t: SimTerminal): string {
    const count = this.rng.int(1, 4);
    const done: string[] = [];
    for (let i = 0; i < count; i++) done.push(tap(t, this.rng) ?? 'nothing to tap');
    return `${t.name} taps: ${done.join('; ')}`;
  }

  private async signIn(t: SimTerminal): Promise<string> {
    await t.signIn();
    return `${t.name}: the waiter signs in again`;
  }

  private tryAgain(t: SimTerminal): string {
    void t.link.retrySync();
    return `${t.name}: "try again"`;
  }

  private skew(t: SimTerminal): string {
    t.skewMs = this.rng.pick(SKEWS_MS);
    return `${t.name}'s clock runs ${t.skewMs} ms off`;
  }

  private hubSkew(): string {
    this.hub.skewMs = this.rng.pick(SKEWS_MS);
    return `the hub's clock runs ${this.hub.skewMs} ms off`;
  }

  private weather(): string {
    const w = this.network.weather;
    const change = this.rng.weighted({ down: 2, up: 3, gateway: 1, loss: 2, dup: 2, calm: 2 });
    switch (change) {
      case 'down':
        w.down = true;
        return 'the hub goes down';
      case 'up':
        w.down = false;
        w.gateway5xx = false;
        return 'the hub is back';
      case 'gateway':
        w.gateway5xx = !w.gateway5xx;
        return w.gateway5xx ? 'a gateway answers 502/503' : 'the gateway passes requests again';
      case 'loss':
        w.lossP = this.rng.pick([0, 0.1, 0.3]);
        w.answerLossP = this.rng.pick([0, 0.1, 0.3]);
        return `loss: requests ${w.lossP}, answers ${w.answerLossP}`;
      case 'dup':
        w.duplicateP = this.rng.pick([0, 0.2, 0.5]);
        return `doubled requests: ${w.duplicateP}`;
      case 'calm':
        this.network.weather = { ...CALM };
        return 'the network is calm';
    }
  }

  // Where each terminal stands, for a failure's message.
  private describe(): string {
    return this.terminals
      .map((t) => {
        const link = t.up ? ` ${JSON.stringify(t.link.status)}, stuck ${t.link.push.stuck}` : '';
        return `${t.name}: ${t.phase}, ${t.unsent} unsent, ${t.bridge.waiting} store calls waiting${link}`;
      })
      .join('; ');
  }

  private raiseFailures(): void {
    for (const t of this.terminals) {
      if (t.failure) this.fail(`${t.name}: ${t.failure.message}`);
    }
  }

  // The invariants, after every step.
  check(): void {
    const stored = this.hub.stored;
    const terminalOf = new Map(this.terminals.map((t) => [t.deviceIdIfLinked, t]));
    for (; this.checkedUpTo < stored.length; this.checkedUpTo++) {
      const record = stored[this.checkedUpTo];
      if (this.hubIds.has(record.id)) {
        this.duplicated += 1;
        this.fail(`the hub stored event ${record.id} twice`);
      }
      this.hubIds.add(record.id);
      const t = terminalOf.get(record.device_id);
      if (!t) continue;
      if (!t.bridge.accepted.has(record.id))
        this.fail(`the hub stored ${record.id}, which ${t.name}'s queue never took`);
      const position = t.position.get(record.id)!;
      const last = this.lastPosition.get(t.name) ?? -1;
      if (position < last) this.fail(`the hub stored ${t.name}'s events out of order (${record.id})`);
      this.lastPosition.set(t.name, position);
    }
    for (const t of this.terminals) {
      for (const id of t.bridge.accepted) {
        if (t.bridge.queued.has(id) || this.hubIds.has(id)) continue;
        const rejected = t.up ? t.link.rejectedArchive.find((r) => r.event.id === id) : undefined;
        this.fail(
          rejected
            ? `${t.name}: the hub rejected ${rejected.event.type} ${id}: ${rejected.code} ${rejected.message}`
            : `${t.name}: event ${id} left the queue but the hub does not have it`,
        );
      }
    }
  }

  async run(): Promise<void> {
    for (let i = 1; i <= STEPS; i++) {
      this.raiseFailures();
      const actions = this.actions();
      let r = this.rng.next() * actions.reduce((sum, a) => sum + a.weight, 0);
      const action = actions.find((a) => (r -= a.weight) < 0) ?? actions[actions.length - 1];
      const line = await action.run();
      this.steps.push(`${i}. ${line}`);
      await settle();
      this.check();
    }
  }

  // Calm world: the hub up, clocks right, every terminal running and signed
  // in; the queues drain and two more cycles bring everyone's events home.
  async quiet(): Promise<void> {
    this.steps.push('calm: network healed, clocks set right, every terminal up and signed in');
    this.network.weather = { ...CALM };
    this.hub.skewMs = 0;
    for (const t of this.terminals) t.skewMs = 0;
    for (const t of this.terminals) {
      await this.calmUntil(() => t.phase === 'up' || t.phase === 'down', `${t.name} settles`);
      if (t.phase === 'down') t.begin();
      await this.calmUntil(() => t.up, `${t.name} starts`);
      if (!t.linked.sessions.present()) {
        await t.signIn();
        await this.calmUntil(() => t.linked.sessions.present(), `${t.name} session`);
      }
    }
    await this.calmUntil(() => this.terminals.every((t) => t.unsent === 0), 'the queues drain');
    const until = Date.now() + linkConstants().LINK_INTERVAL_MS * 3;
    await this.calmUntil(() => Date.now() >= until && this.network.inFlight === 0, 'the last pulls');
  }

  async outcome(): Promise<RunSummary> {
    const stored = this.hub.stored;
    const hubOrders = this.hub.openOrders;
    for (const t of this.terminals) {
      const mine = stored.filter((r) => r.device_id === t.deviceId).map((r) => r.id);
      const made = t.made.map((e) => e.id);
      if (mine.join() !== made.join()) {
        const have = new Set(mine);
        const missing = made.filter((id) => !have.has(id));
        this.fail(
          `${t.name}: the hub has ${mine.length} of its ${made.length} events (${missing.length} missing)` +
            `${t.link.rejectedArchive.length ? `, rejected: ${t.link.rejectedArchive.map((r) => `${r.event.type} ${r.code}`).join(', ')}` : ''}` +
            (missing.length === 0 ? ', in another order' : ''),
        );
      }
      const same = (a: unknown, b: unknown) => JSON.stringify(sorted(a)) === JSON.stringify(sorted(b));
      if (!same(await t.rebuilt(), hubOrders))
        this.fail(
          `${t.name}: base and queue differ from the hub\n${t.name}: ${describeOrders(await t.rebuilt())}\nhub: ${describeOrders(hubOrders as never)}`,
        );
      // An own order opened before the clock was measured keeps the terminal's
      // time on its screen; the hub records its own time of receipt then,
      // and own events pulled back are not announced to the screen.
      if (!same(withoutOpenedAt(t.screen), withoutOpenedAt(hubOrders)))
        this.fail(
          `${t.name}: the screen differs from the hub at ${firstDifference(withoutOpenedAt(t.screen), withoutOpenedAt(hubOrders))}\n${t.name}: ${describeOrders(t.screen)}\nhub: ${describeOrders(hubOrders as never)}`,
        );
      if (!same(chargedFor(t.screen), this.hub.openTotals))
        this.fail(`${t.name}: the money on the screen differs from the hub`);
    }
    return {
      seed: this.seed,
      terminals: this.terminals.length,
      events: this.terminals.reduce((n, t) => n + t.made.length, 0),
      stored: stored.length,
      duplicated: this.duplicated,
      lost: 0,
      lostInCrash: this.terminals.reduce((n, t) => n + t.lostInCrash, 0),
      lives: this.terminals.reduce((n, t) => n + t.lives, 0),
      network: { ...this.network.counts },
    };
  }
}

const withoutOpenedAt = (orders: Record<string, unknown>): Record<string, unknown> =>
  Object.fromEntries(
    Object.entries(orders).map(([id, o]) => [id, { ...(o as Record<string, unknown>), openedAt: null }]),
  );

// Where two JSON values first differ, for a failure's message.
function firstDifference(a: unknown, b: unknown, path = ''): string | null {
  if (JSON.stringify(sorted(a)) === JSON.stringify(sorted(b))) return null;
  if (a && b && typeof a === 'object' && typeof b === 'object') {
    const keys = [...new Set([...Object.keys(a), ...Object.keys(b)])];
    for (const key of keys) {
      const found = firstDifference(
        (a as Record<string, unknown>)[key],
        (b as Record<string, unknown>)[key],
        `${path}.${key}`,
      );
      if (found) return found;
    }
  }
  return `${path || '(top)'}: ${JSON.stringify(a)?.slice(0, 200)} here, ${JSON.stringify(b)?.slice(0, 200)} at the hub`;
}

// JSON with the keys of every object in order: equal states give equal texts.
function sorted(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(sorted);
  if (value && typeof value === 'object')
    return Object.fromEntries(
      Object.entries(value as Record<string, unknown>)
        .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
        .map(([k, v]) => [k, sorted(v)]),
    );
  return value;
}

// One seed, start to end. Fake timers must be on (see `withVirtualClock`).
export async function runSeed(seed: number): Promise<RunSummary> {
  sharedKey ??= makeKey();
  const key = await sharedKey;
  vi.setSystemTime(START);
  const hub = await VirtualHub.start(() => Date.now());
  const sim = new Simulation(seed, hub, key);
  try {
    await sim.setUp();
    await sim.run();
    await sim.quiet();
    return await sim.outcome();
  } catch (error) {
    if (error instanceof SimulationFailure) throw error;
    throw new SimulationFailure(
      seed,
      error instanceof Error ? (error.stack ?? error.message) : String(error),
      sim.steps,
    );
  } finally {
    for (const t of sim.terminals) if (t.phase !== 'down') t.crash();
    vi.clearAllTimers();
    await hub.close();
  }
}
