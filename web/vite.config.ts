import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';
import { wasmDir } from './wasm-dir.ts';
import { themePlugin } from './src/theme/themePlugin.ts';

// The core arrives as an emscripten ES module built by the wasm preset; the
// page imports it under one name wherever the build tree is.
// The version compiled into the page; a page built without one says "0.0.0-dev".
const appVersion = process.env.KAVROL_APP_VERSION || null;

export default defineConfig({
  plugins: [themePlugin()],
  define: { __KAVROL_APP_VERSION__: JSON.stringify(appVersion) },
  resolve: {
    alias: { 'kavrol-core-wasm': resolve(wasmDir(), 'kavrol-core.mjs') },
  },
  build: { target: 'es2022', outDir: 'dist', emptyOutDir: true },
  server: { fs: { allow: [resolve(import.meta.dirname, '..')] } },
  test: {
    include: ['tests/**/*.test.ts'],
    environment: 'node',
  },
});
