// Times calls into the WebAssembly core under Node, through the same boundary
// the page uses (name + JSON arguments in, JSON answer out).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';

const dir = process.env.KAVROL_WASM_DIR ?? resolve(import.meta.dirname, '../../build/wasm/core/wasm');
const { default: createKavrolCore } = await import(resolve(dir, 'kavrol-core.mjs'));
const m = await createKavrolCore({ wasmBinary: readFileSync(resolve(dir, 'kavrol-core.wasm')) });

function cString(text) {
  const size = m.lengthBytesUTF8(text) + 1;
  const ptr = m._malloc(size);
  m.stringToUTF8(text, ptr, size);
  return ptr;
}

function call(name, argsJson) {
  const n = cString(name);
  const a = cString(argsJson);
  const out = m.UTF8ToString(m._kavrol_call(n, a));
  m._free(n);
  m._free(a);
  return out;
}

// Each case: a name and a JSON argument text. Rule modules add their cases here.
const CASES = [
  ['pct', '[12500000, 1200]'],
  ['mulQty', '[1.1, 1500000]'],
];

for (const [name, args] of CASES) {
  for (let i = 0; i < 2000; i++) call(name, args); // warm up
  const rounds = 50_000;
  const start = process.hrtime.bigint();
  for (let i = 0; i < rounds; i++) call(name, args);
  const ns = Number(process.hrtime.bigint() - start) / rounds;
  console.log(`${name.padEnd(24)} ${(ns / 1000).toFixed(2).padStart(8)} µs per call`);
}
