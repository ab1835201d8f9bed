// The core is called by name (about three hundred of them) from the page's
// wrappers and from the stand-in hub. The core answers its own list of names;
// this test reads every call in those sources and fails when a call names a
// function the core does not have, or when the core has a function nobody
// calls (unless it is one of the few used only outside the page and the hub).
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { callCore } from '../src/core/core';
import { useCore } from './coreFixture';

useCore();

const ROOT = resolve(import.meta.dirname, '../..');

// Functions of the core that neither the page nor the stand-in hub calls.
const OUTSIDE_ONLY = new Set<string>([
  'functionNames', // this test
  // Parts of a larger rule, run on their own by the shared case tables:
  'backoffMs', // of pushFailure
  'courseOf', // of sendToKitchen and the course views
  'listPrice', // of menuFromSnapshot
  'names', // of every snapshot conversion that reads a name
  'ordersFromSnapshot', // of snapshotIngestPlan
  'reservationsFromSnapshot', // of snapshotIngestPlan
  'terminalFromSnapshot', // of snapshotIngestPlan
]);

// Where the core is called, and how a call there is spelled. The loaders
// themselves pass a name through and are not scanned.
const CALLERS = [
  { dir: 'web/src', file: /\.tsx?$/, call: /\bcallCore(?:Json|Raw)?\b/g, loader: 'web/src/core/core.ts' },
  { dir: 'hub-dev/src', file: /\.mjs$/, call: /(?:\bcore\.|(?<![\w.]))call\b/g, loader: 'hub-dev/src/core.mjs' },
];

interface Call {
  at: string;
  name: string | null; // null: the name is not a string literal
}

function filesUnder(dir: string, file: RegExp): string[] {
  return readdirSync(resolve(ROOT, dir), { recursive: true, encoding: 'utf8' })
    .filter((f) => file.test(f))
    .map((f) => `${dir}/${f}`);
}

const lineOf = (text: string, index: number) => text.slice(0, index).split('\n').length;

// Skips balanced type arguments `<…>` starting at `i`.
function afterTypeArguments(text: string, i: number): number {
  if (text[i] !== '<') return i;
  let depth = 0;
  for (; i < text.length; i += 1) {
    if (text[i] === '<') depth += 1;
    else if (text[i] === '>' && --depth === 0) return i + 1;
  }
  return i;
}

// Comments blanked out, line breaks kept.
const withoutComments = (text: string) =>
  text.replace(/\/\*[\s\S]*?\*\/|(?<![:'"`\\])\/\/[^\n]*/g, (c) => c.replace(/[^\n]/g, ' '));

// Every call in `text`, with its first argument when that is a string
// literal. A mention that is not a call (an import, handing the function on)
// is not a call; whoever receives it calls it by the same name.
function callsIn(text: string, call: RegExp, file: string): Call[] {
  const code = withoutComments(text);
  const calls: Call[] = [];
  for (const m of code.matchAll(call)) {
    let i = afterTypeArguments(code, m.index + m[0].length);
    while (/\s/.test(code[i] ?? '')) i += 1;
    if (code[i] !== '(') continue;
    const literal = /^\(\s*(['"])([\w.]+)\1\s*[,)]/.exec(code.slice(i));
    calls.push({ at: `${file}:${lineOf(code, m.index)}`, name: literal ? literal[2] : null });
  }
  return calls;
}

function allCalls(): Call[] {
  return CALLERS.flatMap(({ dir, file, call, loader }) =>
    filesUnder(dir, file)
      .filter((f) => f !== loader)
      .flatMap((f) => callsIn(readFileSync(resolve(ROOT, f), 'utf8'), call, f)),
  );
}

describe('the core is called by its own names', () => {
  const calls = allCalls();
  const core = () => new Set(callCore<string[]>('functionNames', []));

  it('every call names its function with a string literal', () => {
    expect(calls.filter((c) => c.name === null).map((c) => c.at)).toEqual([]);
    expect(calls.length).toBeGreaterThan(250);
  });

  it('every called name is a function of the core', () => {
    const names = core();
    expect(calls.filter((c) => c.name !== null && !names.has(c.name)).map((c) => `${c.at} ${c.name}`)).toEqual([]);
  });

  it('every function of the core is called, or listed as used elsewhere', () => {
    const called = new Set(calls.map((c) => c.name));
    const names = core();
    expect([...names].filter((n) => !called.has(n) && !OUTSIDE_ONLY.has(n))).toEqual([]);
    expect([...OUTSIDE_ONLY].filter((n) => !names.has(n) || called.has(n))).toEqual([]);
  });

  it.each([
    ["callCore<X<Y>>('a.b', [1])", [{ name: 'a.b' }]],
    ['callCoreJson("plain", text)', [{ name: 'plain' }]],
    ['callCore(fn, [1])', [{ name: null }]],
    ['callCore(`x${y}`, [])', [{ name: null }]],
    ["import { callCore, callCoreJson } from './core';", []],
    ["// callCore(name, args) in a comment\ncallCore('x', [])", [{ name: 'x' }]],
  ])('reads %s', (text, expected) => {
    expect(callsIn(text, CALLERS[0].call, 'f').map(({ name }) => ({ name }))).toEqual(expected);
  });
});
