// Loads the real WebAssembly core for tests under Node, and reads the case
// tables shared with the native tests (core/tests/cases).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, expect } from 'vitest';
import { callCoreRaw, loadCore } from '../src/core/core';
import { wasmDir } from '../wasm-dir.ts';

export function useCore(): void {
  beforeAll(async () => {
    await loadCore(readFileSync(resolve(wasmDir(), 'kavrol-core.wasm')));
  });
}

export interface Case {
  fn: string;
  args: unknown[];
  ok?: unknown;
  error?: string;
  why?: string;
}

export function caseTable(file: string): Case[] {
  return JSON.parse(readFileSync(resolve(import.meta.dirname, '../../core/tests/cases', file), 'utf8')) as Case[];
}

export function caseName(c: Case): string {
  return `${c.fn}(${JSON.stringify(c.args).slice(1, -1)})${c.why ? ` — ${c.why}` : ''}`;
}

// Runs one case through the module exactly as the page's wrappers do.
export function expectCase(c: Case): void {
  const answer = JSON.parse(callCoreRaw(c.fn, JSON.stringify(c.args)));
  if (c.error !== undefined) expect(answer).toEqual({ error: c.error });
  else expect(answer).toEqual({ ok: c.ok });
}
