// Declarations for the emscripten module built from core/wasm; its shape is
// described once, in coreModule.mjs.
import type { KavrolCoreModule } from './coreModule.mjs';

export type { KavrolCoreModule };

export interface KavrolCoreOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
}

declare function createKavrolCore(options?: KavrolCoreOptions): Promise<KavrolCoreModule>;
export default createKavrolCore;
