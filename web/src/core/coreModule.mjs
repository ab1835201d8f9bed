// The core's WebAssembly module, loaded once and called by name with the JSON
// text of the arguments. The page (core.ts) and the stand-in hub
// (hub-dev/src/core.mjs) both load the module through here; they differ only
// in how they find it (the page lets the bundler place the .wasm, Node passes
// its bytes).

// A rule refused its arguments: the text is the rule's own fixed text, or a
// description of the bad input.
export class CoreError extends Error {
  /** @param {string} message */
  constructor(message) {
    super(message);
    this.name = 'CoreError';
  }
}

/**
 * @typedef {object} KavrolCoreModule
 * @property {(name: number, argsJson: number) => number} _kavrol_call
 * @property {() => number} _kavrol_version
 * @property {(size: number) => number} _malloc
 * @property {(ptr: number) => void} _free
 * @property {Uint8Array} HEAPU8 replaced when the memory grows
 * @property {(ptr: number) => string} UTF8ToString
 */

/**
 * @typedef {object} CoreCalls
 * @property {(name: string, argsJson: string) => string} callRaw the raw JSON answer
 * @property {(name: string, argsJson: string) => any} callJson the value, or a CoreError
 * @property {(name: string, args: readonly unknown[]) => any} call
 * @property {string} version
 */

const encoder = new TextEncoder();

/**
 * Creates the module with `create` (the emscripten factory) and answers its calls.
 * @param {(options: {wasmBinary?: ArrayBuffer | Uint8Array}) => Promise<KavrolCoreModule>} create
 * @param {ArrayBuffer | Uint8Array} [wasmBinary] the .wasm bytes where the module cannot fetch them
 * @returns {Promise<CoreCalls>}
 */
export async function loadCoreModule(create, wasmBinary) {
  const m = await create(wasmBinary ? { wasmBinary } : {});

  // The text as a NUL-terminated UTF-8 string in the module's memory, for the
  // time of `use`. Encoded in place: at boot the argument is the whole event
  // queue, and measuring and copying it character by character costs more than
  // the rule itself.
  /**
   * @template T
   * @param {string} text
   * @param {(ptr: number) => T} use
   * @returns {T}
   */
  const withCString = (text, use) => {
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
  };

  /** @type {CoreCalls['callRaw']} */
  const callRaw = (name, argsJson) =>
    withCString(name, (namePtr) =>
      withCString(argsJson, (argsPtr) => m.UTF8ToString(m._kavrol_call(namePtr, argsPtr))),
    );
  /** @type {CoreCalls['callJson']} */
  const callJson = (name, argsJson) => {
    const answer = JSON.parse(callRaw(name, argsJson));
    if ('error' in answer) throw new CoreError(answer.error);
    return answer.ok;
  };
  return {
    callRaw,
    callJson,
    call: (name, args) => callJson(name, JSON.stringify(args)),
    version: m.UTF8ToString(m._kavrol_version()),
  };
}

/**
 * The names of `needed` that the loaded module lacks (an older build).
 * @param {CoreCalls} core
 * @param {readonly string[]} needed
 * @returns {string[]}
 */
export function missingFunctions(core, needed) {
  let names;
  try {
    names = new Set(core.call('functionNames', []));
  } catch {
    return [...needed]; // a build older than the list of names
  }
  return needed.filter((name) => !names.has(name));
}
