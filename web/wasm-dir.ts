import { resolve } from 'node:path';

// Where the wasm preset leaves kavrol-core.mjs and kavrol-core.wasm. Another
// build tree can be chosen with KAVROL_WASM_DIR.
export function wasmDir(): string {
  return process.env.KAVROL_WASM_DIR ?? resolve(import.meta.dirname, '../build/wasm/core/wasm');
}
