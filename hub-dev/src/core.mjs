// The shared rules (the core compiled to WebAssembly), loaded once and called
// by name with plain JSON values, exactly as the terminal calls them: through
// the page's own loader, given the module's bytes.
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { CoreError, loadCoreModule, missingFunctions } from '../../web/src/core/coreModule.mjs';

export { CoreError };

const DEFAULT_DIR = resolve(import.meta.dirname, '../../build/wasm/core/wasm');
const HOW_TO_BUILD =
  'the core WebAssembly module is missing or out of date: build it (cmake --build --preset wasm --target kavrol_core_wasm) or set KAVROL_WASM_DIR';

/**
 * Loads the module from `dir` (default $KAVROL_WASM_DIR, else the shared wasm
 * build) and answers `call(name, args)`. `needed` are the rules the caller
 * uses: an old build that lacks one is refused at start, not at the first request.
 * @param {string} [dir]
 * @param {readonly string[]} [needed]
 * @returns {Promise<{call: (name: string, args: readonly unknown[]) => any, version: string}>}
 */
export async function loadCore(dir = process.env.KAVROL_WASM_DIR || DEFAULT_DIR, needed = []) {
  let core;
  try {
    const { default: create } = await import(pathToFileURL(resolve(dir, 'kavrol-core.mjs')).href);
    core = await loadCoreModule(create, await readFile(resolve(dir, 'kavrol-core.wasm')));
  } catch (error) {
    throw new CoreError(`${HOW_TO_BUILD} (${dir}: ${error.message})`);
  }
  const missing = missingFunctions(core, needed);
  if (missing.length) throw new CoreError(`${HOW_TO_BUILD}: ${dir} has no ${missing.join(', ')}`);
  return { call: core.call, version: core.version };
}
