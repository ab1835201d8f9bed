// The sync simulation: seeds of two or three terminals and the hub on one
// virtual clock through a network that loses, doubles, reorders and delays,
// with outages, clock skew, restarts and crashes. Every event is stored once
// and in order, nothing the queue took is lost, and once quiet every terminal
// shows the hub's open orders and totals.
//
//   KAVROL_SIM_SEED=S        replay one seed (prints its steps)
//   KAVROL_SIM_SEEDS=N       run seeds 1..N (default below)
//   KAVROL_SIM_FROM=F        first seed of the run (default 1)
//   KAVROL_SIM_STEPS=K       steps of one run before it is made calm
//   npm run soak -w web -- --seeds 10000   (the same, with seeds per second)
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { vi } from 'vitest';
import { useCore } from '../coreFixture';
import { type RunSummary, runSeed, SimulationFailure, START } from './simulation';

useCore();

const DEFAULT_SEEDS = 120;
// Wall time a whole soak may take before the test runner gives up.
const SOAK_TIMEOUT_MS = 24 * 3600_000;

function envNumber(name: string): number | null {
  const raw = process.env[name];
  if (raw === undefined || raw.trim() === '') return null;
  const n = Number(raw);
  if (!Number.isSafeInteger(n) || n < 0) throw new Error(`${name} must be a whole number, not "${raw}"`);
  return n;
}

const one = envNumber('KAVROL_SIM_SEED');
const from = envNumber('KAVROL_SIM_FROM') ?? 1;
const count = envNumber('KAVROL_SIM_SEEDS') ?? DEFAULT_SEEDS;
const seeds = one !== null ? [one] : Array.from({ length: count }, (_, i) => from + i);

beforeAll(() => {
  vi.useFakeTimers({
    toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date', 'performance'],
    now: START,
  });
});

afterAll(() => {
  vi.useRealTimers();
});

function explain(error: unknown): never {
  if (!(error instanceof SimulationFailure)) throw error;
  // A replay of one seed shows every step; a run of many the last ones.
  const tail = error.steps.slice(one !== null ? 0 : -40).join('\n');
  throw new Error(
    `sync simulation seed ${error.seed} failed: ${error.message}\n` +
      `replay: KAVROL_SIM_SEED=${error.seed} npx vitest run tests/sim/sync.test.ts (in web/)\n` +
      `last steps:\n${tail}`,
  );
}

describe('the sync simulation', () => {
  it(
    `${one !== null ? `seed ${one}` : `seeds ${from}..${from + count - 1}`}: once, in order, nothing lost, the same everywhere`,
    async () => {
      const totals = { seeds: 0, events: 0, stored: 0, duplicated: 0, lost: 0, lostInCrash: 0, lives: 0 };
      const wall = process.hrtime.bigint();
      let last: RunSummary | null = null;
      for (const seed of seeds) {
        try {
          last = await runSeed(seed);
        } catch (error) {
          explain(error);
        }
        totals.seeds += 1;
        totals.events += last.events;
        totals.stored += last.stored;
        totals.duplicated += last.duplicated;
        totals.lost += last.lost;
        totals.lostInCrash += last.lostInCrash;
        totals.lives += last.lives;
        if (one !== null) console.log(JSON.stringify(last));
      }
      const seconds = Number(process.hrtime.bigint() - wall) / 1e9;
      console.log(
        `sync simulation: ${totals.seeds} seeds in ${seconds.toFixed(1)} s (${(totals.seeds / seconds).toFixed(1)} seeds/s); ` +
          `${totals.events} events made, ${totals.stored} stored by the hub, ${totals.duplicated} duplicated, ` +
          `${totals.lost} lost; ${totals.lostInCrash} only in memory at a crash; ${totals.lives} terminal lives`,
      );
      expect({ duplicated: totals.duplicated, lost: totals.lost }).toEqual({ duplicated: 0, lost: 0 });
    },
    SOAK_TIMEOUT_MS,
  );
});
