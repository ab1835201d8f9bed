// The core (WebAssembly) as the page sees it: load once, then call rules
// synchronously by name with plain JSON-shaped values. The module is loaded
// and called through coreModule.mjs, which the stand-in hub uses too.
import createKavrolCore from 'kavrol-core-wasm';
import { type CoreCalls, CoreError, loadCoreModule } from './coreModule.mjs';

export { CoreError };

let core: CoreCalls | null = null;

// Loads the module. The page fetches the .wasm next to the script; Node and
// test runners pass its bytes.
export async function loadCore(wasmBinary?: ArrayBuffer | Uint8Array): Promise<void> {
  if (core) return;
  core = await loadCoreModule(createKavrolCore, wasmBinary);
}

function loaded(): CoreCalls {
  if (!core) throw new CoreError('core not loaded');
  return core;
}

// Calls a rule with its raw JSON argument text and answers the raw JSON answer.
export function callCoreRaw(name: string, argsJson: string): string {
  return loaded().callRaw(name, argsJson);
}

export function callCore<T>(name: string, args: readonly unknown[]): T {
  return callCoreJson(name, JSON.stringify(args));
}

// A rule called with its arguments already as the JSON text of their list.
export function callCoreJson<T>(name: string, argsJson: string): T {
  return loaded().callJson(name, argsJson) as T;
}

export function coreVersion(): string {
  return loaded().version;
}
