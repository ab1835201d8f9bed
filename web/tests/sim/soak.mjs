// The sync simulation over as many seeds as asked, with seeds per second:
//   npm run soak -w web -- --seeds 10000 [--from 1]
//   npm run soak -w web -- --seed 1234      (replays one seed and prints its steps)
import { spawnSync } from 'node:child_process';
import { resolve } from 'node:path';

const NAMES = { '--seeds': 'KAVROL_SIM_SEEDS', '--from': 'KAVROL_SIM_FROM', '--seed': 'KAVROL_SIM_SEED' };
const env = { ...process.env };
const args = process.argv.slice(2);
for (let i = 0; i < args.length; i += 2) {
  const name = NAMES[args[i]];
  const value = args[i + 1];
  if (!name || !/^\d+$/.test(value ?? '')) {
    console.error('usage: npm run soak -w web -- [--seeds N] [--from F] | [--seed S]');
    process.exit(2);
  }
  env[name] = value;
}
const web = resolve(import.meta.dirname, '../..');
const run = spawnSync('npx', ['vitest', 'run', 'tests/sim/sync.test.ts'], { cwd: web, env, stdio: 'inherit' });
process.exit(run.status ?? 1);
