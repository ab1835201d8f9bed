// Declarations for the emscripten module built from core/wasm.
export interface KavrolCoreModule {
  _kavrol_call(name: number, argsJson: number): number;
  _kavrol_version(): number;
  _malloc(size: number): number;
  _free(ptr: number): void;
  // The module's memory; replaced when the memory grows.
  readonly HEAPU8: Uint8Array;
  UTF8ToString(ptr: number): string;
}

export interface KavrolCoreOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
}

declare function createKavrolCore(options?: KavrolCoreOptions): Promise<KavrolCoreModule>;
export default createKavrolCore;
