// Sums the results of every suite into one line: "N passed, N failed".
// Reads the checks' results (format, lint, typecheck: one each), ctest JUnit
// files, hub-dev's TAP output, the vitest JSON report and the Playwright JSON
// report.
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const [dir, brokenSteps = '0'] = process.argv.slice(2);
let passed = 0;
let failed = Number(brokenSteps);
const rows = [];

function add(suite, p, f) {
  passed += p;
  failed += f;
  rows.push(`${suite}: ${p} passed, ${f} failed`);
}

const checkFailures = [];
for (const file of readdirSync(dir)
  .filter((f) => /^check-.*\.json$/.test(f))
  .sort()) {
  const { check, ok, fix } = JSON.parse(readFileSync(join(dir, file), 'utf8'));
  add(`check ${check}`, ok ? 1 : 0, ok ? 0 : 1);
  if (!ok) checkFailures.push(`check ${check} failed: ${fix} (its output: ${join(dir, `check-${check}.log`)})`);
}

for (const file of readdirSync(dir)
  .filter((f) => /^ctest-.*\.xml$/.test(f))
  .sort()) {
  const xml = readFileSync(join(dir, file), 'utf8');
  const head = xml.match(/<testsuite\b[^>]*>/)?.[0] ?? '';
  const num = (name) => Number(head.match(new RegExp(`\\b${name}="(\\d+)"`))?.[1] ?? 0);
  const total = num('tests');
  const bad = num('failures') + num('errors');
  add(file.replace(/\.xml$/, ''), total - bad - num('skipped') - num('disabled'), bad);
}

const hub = join(dir, 'hub-dev.tap');
if (existsSync(hub)) {
  const tap = readFileSync(hub, 'utf8');
  const count = (name) => Number(tap.match(new RegExp(`^# ${name} (\\d+)$`, 'm'))?.[1] ?? 0);
  // A run that ended before its summary counts as one failure.
  const summarised = /^# tests \d+$/m.test(tap);
  add('hub-dev', count('pass'), count('fail') + count('cancelled') + (summarised ? 0 : 1));
}

const vitest = join(dir, 'vitest.json');
if (existsSync(vitest)) {
  const r = JSON.parse(readFileSync(vitest, 'utf8'));
  add('vitest', r.numPassedTests, r.numFailedTests + (r.success === false && r.numFailedTests === 0 ? 1 : 0));
}

const pw = join(dir, 'playwright.json');
if (existsSync(pw)) {
  const s = JSON.parse(readFileSync(pw, 'utf8')).stats ?? {};
  add('playwright', (s.expected ?? 0) + (s.flaky ?? 0), s.unexpected ?? 0);
}

for (const row of rows) console.log(row);
for (const line of checkFailures) console.log(line);
if (Number(brokenSteps) > 0) console.log(`build steps failed: ${brokenSteps}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed > 0 ? 1 : 0);
