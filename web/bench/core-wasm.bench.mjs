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
function checkWith(lines) {
  return JSON.stringify([
    {
      lines: Array.from({ length: lines }, (_, i) => ({ qty: 1 + (i % 3), unit_price: 1_500_000 + i * 10_000 })),
      check_discount: { type: 'percent', value_bp: 1000 },
      service_charge_bp: 1000,
      tax: { rate_bp: 1200, inclusive: true },
      payment: { tender: 'cash', rounding_unit: 100000 },
    },
  ]);
}

const CASES = [
  ['pct', '[12500000, 1200]'],
  ['mulQty', '[1.1, 1500000]'],
  ['calcCheck 5 lines', checkWith(5), 'calcCheck'],
  ['calcCheck 100 lines', checkWith(100), 'calcCheck'],
  ['levelFor', '["waiter", "order.comp", {}]'],
];

for (const [label, args, fn = label] of CASES) {
  const first = JSON.parse(call(fn, args));
  if ('error' in first) throw new Error(`${label}: ${first.error}`);
  for (let i = 0; i < 2000; i++) call(fn, args); // warm up
  const rounds = 20_000;
  const start = process.hrtime.bigint();
  for (let i = 0; i < rounds; i++) call(fn, args);
  const ns = Number(process.hrtime.bigint() - start) / rounds;
  console.log(`${label.padEnd(24)} ${(ns / 1000).toFixed(2).padStart(8)} µs per call`);
}
