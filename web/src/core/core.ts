// The core (WebAssembly) as the page sees it: load once, then call rules
// synchronously by name with plain JSON-shaped values.
import createKavrolCore, { type KavrolCoreModule } from 'kavrol-core-wasm';

// A rule refused its arguments: the text is the rule's own fixed text, or a
// description of the bad input.
export class CoreError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'CoreError';
  }
}

let module: KavrolCoreModule | null = null;

// Loads the module. The page fetches the .wasm next to the script; Node and
// test runners pass its bytes.
export async function loadCore(wasmBinary?: ArrayBuffer | Uint8Array): Promise<void> {
  if (module) return;
  module = await createKavrolCore(wasmBinary ? { wasmBinary } : {});
}

function loaded(): KavrolCoreModule {
  if (!module) throw new CoreError('core not loaded');
  return module;
}

function withCString<T>(m: KavrolCoreModule, text: string, use: (ptr: number) => T): T {
  const size = m.lengthBytesUTF8(text) + 1;
  const ptr = m._malloc(size);
  try {
    m.stringToUTF8(text, ptr, size);
    return use(ptr);
  } finally {
    m._free(ptr);
  }
}

// Calls a rule with its raw JSON argument text and answers the raw JSON answer.
export function callCoreRaw(name: string, argsJson: string): string {
  const m = loaded();
  return withCString(m, name, (namePtr) =>
    withCString(m, argsJson, (argsPtr) => m.UTF8ToString(m._kavrol_call(namePtr, argsPtr))),
  );
}

type Answer<T> = { ok: T } | { error: string };

export function callCore<T>(name: string, args: readonly unknown[]): T {
  const answer = JSON.parse(callCoreRaw(name, JSON.stringify(args))) as Answer<T>;
  if ('error' in answer) throw new CoreError(answer.error);
  return answer.ok;
}

export function coreVersion(): string {
  const m = loaded();
  return m.UTF8ToString(m._kavrol_version());
}
