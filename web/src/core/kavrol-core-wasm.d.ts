// Declarations for the emscripten module built from core/wasm.
export interface KavrolCoreModule {
  _kavrol_call(name: number, argsJson: number): number;
  _kavrol_version(): number;
  _malloc(size: number): number;
  _free(ptr: number): void;
  UTF8ToString(ptr: number): string;
  stringToUTF8(text: string, ptr: number, maxBytes: number): void;
  lengthBytesUTF8(text: string): number;
}

export interface KavrolCoreOptions {
  wasmBinary?: ArrayBuffer | Uint8Array;
}

declare function createKavrolCore(options?: KavrolCoreOptions): Promise<KavrolCoreModule>;
export default createKavrolCore;
