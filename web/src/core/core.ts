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

const encoder = new TextEncoder();

// The text as a NUL-terminated UTF-8 string in the module's memory, for the
// time of `use`. Encoded in place: at boot the argument is the whole event
// queue, and measuring and copying it character by character costs more than
// the rule itself.
function withCString<T>(m: KavrolCoreModule, text: string, use: (ptr: number) => T): T {
  const room = text.length * 3 + 1; // UTF-8 takes at most 3 bytes per UTF-16 unit
  const ptr = m._malloc(room);
  if (ptr === 0) throw new CoreError('core out of memory');
  try {
    const heap = m.HEAPU8; // read after _malloc: a growing memory replaces the view
    const { written } = encoder.encodeInto(text, heap.subarray(ptr, ptr + room - 1));
    heap[ptr + written] = 0;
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
  return callCoreJson(name, JSON.stringify(args));
}

// A rule called with its arguments already as the JSON text of their list.
export function callCoreJson<T>(name: string, argsJson: string): T {
  const answer = JSON.parse(callCoreRaw(name, argsJson)) as Answer<T>;
  if ('error' in answer) throw new CoreError(answer.error);
  return answer.ok;
}

export function coreVersion(): string {
  const m = loaded();
  return m.UTF8ToString(m._kavrol_version());
}
