// The shared rules (the core compiled to WebAssembly), loaded once and called
// by name with plain JSON values, exactly as the terminal calls them.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const DEFAULT_DIR = resolve(import.meta.dirname, '../../build/wasm/core/wasm');
const HOW_TO_BUILD =
  'the core WebAssembly module is missing or out of date: build it (cmake --build --preset wasm --target kavrol_core_wasm) or set KAVROL_WASM_DIR';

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
export async function loadCore(dir = process.env.KAVROL_WASM_DIR || DEFAULT_DIR, needed = []) {
  let m;
  try {
    const { default: create } = await import(pathToFileURL(resolve(dir, 'kavrol-core.mjs')).href);
    m = await create({ wasmBinary: await readFile(resolve(dir, 'kavrol-core.wasm')) });
  } catch (error) {
    throw new CoreError(`${HOW_TO_BUILD} (${dir}: ${error.message})`);
  }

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
  // An old build lacks newer rules: say so at start, not at the first request.
  const missing = needed.filter((name) => /^unknown function/.test(String(probe(call, name))));
  if (missing.length) throw new CoreError(`${HOW_TO_BUILD}: ${dir} has no ${missing.join(', ')}`);
  return { call, version: m.UTF8ToString(m._kavrol_version()) };
}

function probe(call, name) {
  try {
    call(name, []);
    return '';
  } catch (error) {
    return error.message;
  }
}
