// The shared rules (the core compiled to WebAssembly), loaded once and called
// by name with plain JSON values, exactly as the terminal calls them.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const DEFAULT_DIR = resolve(import.meta.dirname, '../../build/wasm/core/wasm');

export class CoreError extends Error {
  constructor(message) {
    super(message);
    this.name = 'CoreError';
  }
}

/**
 * Loads the module from `dir` (default $KAVROL_WASM_DIR, else the shared wasm
 * build) and answers `call(name, args)`.
 * @param {string} [dir]
 * @returns {Promise<{call: (name: string, args: unknown[]) => any, version: string}>}
 */
export async function loadCore(dir = process.env.KAVROL_WASM_DIR || DEFAULT_DIR) {
  const { default: create } = await import(pathToFileURL(resolve(dir, 'kavrol-core.mjs')).href);
  const wasmBinary = await readFile(resolve(dir, 'kavrol-core.wasm'));
  const m = await create({ wasmBinary });

  const withText = (text, use) => {
    const size = m.lengthBytesUTF8(text) + 1;
    const ptr = m._malloc(size);
    try {
      m.stringToUTF8(text, ptr, size);
      return use(ptr);
    } finally {
      m._free(ptr);
    }
  };
  const call = (name, args) => {
    const raw = withText(name, (n) => withText(JSON.stringify(args), (a) => m.UTF8ToString(m._kavrol_call(n, a))));
    const answer = JSON.parse(raw);
    if ('error' in answer) throw new CoreError(answer.error);
    return answer.ok;
  };
  return { call, version: m.UTF8ToString(m._kavrol_version()) };
}
