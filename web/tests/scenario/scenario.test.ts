// Two terminals and the hub through a seeded schedule of taps, hub outages,
// 5xx bursts, stalls, slow answers, page reloads and restarts in the middle of
// a push. At the end, with the hub healed and both queues drained, every
// event each terminal made is stored by the hub exactly once and in the
// terminal's order, and both terminals show the hub's open orders. On the
// way, no reload or restart may change what a terminal shows of its own orders.
//
//   KAVROL_SCENARIO_SEEDS=N   run seeds 1..N (default: a few)
//   KAVROL_SCENARIO_SEED=S    replay one seed
//   KAVROL_SCENARIO_STEPS=K   steps per seed
//   KAVROL_SCENARIO_LOG=1     print the steps of passing seeds too
import { describe, expect, it } from 'vitest';
import { useCore } from '../coreFixture';
import { Rng } from './prng';
import { chargedFor, CYCLE_MS, type PushCut, sleep, Terminal } from './terminal';
import { World } from './world';

useCore();

const DEFAULT_SEEDS = 3;
const DEFAULT_STEPS = 70;
const DRAIN_ROUNDS = 60;

function envNumber(name: string): number | null {
  const raw = process.env[name];
  if (raw === undefined || raw.trim() === '') return null;
  const n = Number(raw);
  if (!Number.isSafeInteger(n) || n < 1) throw new Error(`${name} must be a whole number above 0, not "${raw}"`);
  return n;
}

function seedsToRun(): number[] {
  const one = envNumber('KAVROL_SCENARIO_SEED');
  if (one !== null) return [one];
  const count = envNumber('KAVROL_SCENARIO_SEEDS') ?? DEFAULT_SEEDS;
  return Array.from({ length: count }, (_, i) => i + 1);
}

const STEPS = envNumber('KAVROL_SCENARIO_STEPS') ?? DEFAULT_STEPS;

const STEP_WEIGHTS = {
  tap: 40,
  wait: 16,
  outage: 4,
  burst5xx: 4,
  stall: 2,
  heal: 6,
  slow: 4,
  reload: 4,
  restart: 5,
  expireSessions: 2,
  tryAgain: 3,
  tenantChange: 2,
};

// One step of the schedule; answers what it did.
async function step(rng: Rng, world: World, terminals: Terminal[]): Promise<string> {
  const kind = rng.weighted(STEP_WEIGHTS);
  const t = rng.pick(terminals);
  switch (kind) {
    case 'tap': {
      const taps = rng.int(1, 4);
      const done: string[] = [];
      for (let i = 0; i < taps; i++) done.push(t.tap(rng) ?? 'nothing to tap');
      return `${t.name} taps: ${done.join('; ')}`;
    }
    case 'wait': {
      const ms = rng.int(5, 150);
      await sleep(ms);
      return `wait ${ms} ms`;
    }
    case 'outage':
      await world.setFault('offline');
      return 'hub outage';
    case 'burst5xx': {
      const status = rng.pick([500, 502, 503]);
      const errorBody = rng.next() < 0.5;
      const ms = rng.int(20, 300);
      await world.setFault('status5xx', { status, error_body: errorBody });
      await sleep(ms);
      await world.heal();
      return `${status} burst for ${ms} ms${errorBody ? ' (hub error body)' : ''}`;
    }
    case 'stall': {
      const ms = rng.int(20, 300);
      await world.setFault('stall');
      await sleep(ms);
      await world.heal();
      return `hub stalls ${ms} ms, then drops what it held`;
    }
    case 'heal':
      await world.heal();
      return 'hub healed';
    case 'slow': {
      const count = rng.int(1, 4);
      const ms = rng.int(20, 250);
      t.slowDown(count, ms);
      return `${t.name}: next ${count} answers ${ms} ms late`;
    }
    case 'reload': {
      if (rng.next() < 0.5) t.tap(rng);
      await t.reload();
      return `${t.name} page reload (life ${t.lives})`;
    }
    case 'restart': {
      if ((await t.queued()) === 0) t.tap(rng);
      const cut: PushCut = rng.pick(['before-send', 'after-answer']);
      const caught = await t.restartDuringPush(cut, 1_000);
      return `${t.name} restart with a push in flight, cut ${cut}${caught ? '' : ' (no push was on the way)'} (life ${t.lives})`;
    }
    case 'expireSessions':
      await world.expireSessions();
      return 'hub ends every access token';
    case 'tryAgain':
      await t.link.retrySync();
      return `${t.name}: "try again"`;
    case 'tenantChange': {
      // The owner changes the service charge at a quiet moment: what the
      // terminals took is with the hub, and each takes in the new settings
      // before anyone taps again. Later reloads and restarts must keep them.
      await world.heal();
      await drain(terminals);
      const rate = rng.pick([0, 500, 1000, 1500]);
      await world.setTenantSettings({ service_charge: { enabled: rate > 0, rate_bp: rate, takeaway_rate_bp: 0 } });
      for (const each of terminals) await each.link.refreshReference();
      return `the owner sets the service charge to ${rate / 100} %`;
    }
  }
}

// The hub healed: each terminal pushes until its queue is empty, then both
// pull once more so each has the other's last events.
async function drain(terminals: Terminal[]): Promise<void> {
  for (let round = 0; round < DRAIN_ROUNDS; round++) {
    for (const t of terminals) {
      if (!t.linked.sessions.present()) await t.signIn();
      t.link.push.retryNow();
      await t.link.sync();
    }
    const left = await Promise.all(terminals.map((t) => t.queued()));
    if (left.every((n) => n === 0)) {
      for (const t of terminals) await t.link.sync();
      return;
    }
    await sleep(CYCLE_MS);
  }
  const left = await Promise.all(
    terminals.map(async (t) => `${t.name}: ${await t.queued()} (${JSON.stringify(t.link.status)})`),
  );
  throw new Error(`the queues did not drain: ${left.join(', ')}`);
}

async function checkOutcome(world: World, terminals: Terminal[]): Promise<void> {
  for (const t of terminals) {
    const stored = (await world.storedEvents(t.deviceId)).map((e) => e.id);
    const made = t.made.map((e) => e.id);
    const storedSet = new Set(stored);
    const madeSet = new Set(made);
    expect(
      {
        twice: stored.filter((id, i) => stored.indexOf(id) !== i),
        missing: made.filter((id) => !storedSet.has(id)),
        unknown: stored.filter((id) => !madeSet.has(id)),
        rejected: t.link.rejectedArchive.map((r) => `${r.event.type} ${r.code}`),
      },
      `${t.name}: what the hub stored`,
    ).toEqual({ twice: [], missing: [], unknown: [], rejected: [] });
    expect(stored, `${t.name}: the hub's order of the terminal's events`).toEqual(made);
  }
  const hub = world.openOrders;
  for (const t of terminals) {
    expect(await t.rebuilt(), `${t.name}: base and queue`).toEqual(hub);
    expect(t.screen, `${t.name}: the screen`).toEqual(hub);
    expect(chargedFor(t.screen), `${t.name}: the money on the screen`).toEqual(world.openTotals);
  }
}

function summary(terminals: Terminal[]): string {
  return terminals.map((t) => `${t.name} made ${t.made.length} events in ${t.lives} lives`).join(', ');
}

async function runScenario(seed: number): Promise<void> {
  const rng = new Rng(seed);
  const world = await World.start();
  const terminals = [
    new Terminal('A', world.url, world.staff.waiter.pin, 0),
    new Terminal('B', world.url, world.staff.manager.pin, 1),
  ];
  const steps: string[] = [];
  try {
    for (const t of terminals) {
      await t.enroll(await world.enrollmentCode());
      await t.start();
      if (!(await t.sessionReady())) throw new Error(`${t.name}: no hub session after the first sign-in`);
    }
    for (let i = 1; i <= STEPS; i++) steps.push(`${i}. ${await step(rng, world, terminals)}`);
    steps.push('hub healed; both terminals drain');
    await world.heal();
    await drain(terminals);
    await checkOutcome(world, terminals);
    if (process.env.KAVROL_SCENARIO_LOG === '1')
      console.log(`seed ${seed}: ${summary(terminals)}\n${steps.join('\n')}`);
  } catch (error) {
    const text = `scenario seed ${seed} failed (replay with KAVROL_SCENARIO_SEED=${seed}); ${summary(terminals)}\nsteps:\n${steps.join('\n')}`;
    console.error(text);
    throw new Error(`${text}\n${error instanceof Error ? error.message : String(error)}`, { cause: error });
  } finally {
    for (const t of terminals) await t.shutdown().catch(() => {});
    await world.close();
  }
}

describe('offline/online scenario with two terminals and the hub', () => {
  it.each(seedsToRun())(
    'seed %i: every event stored once and in order, the same open orders everywhere',
    (seed) => runScenario(seed),
    120_000,
  );
});
