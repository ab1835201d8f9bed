import { defineConfig } from 'vite';

// The service worker is one classic script at the root of the page's folder.
export default defineConfig({
  build: {
    target: 'es2022',
    outDir: 'dist',
    emptyOutDir: false,
    copyPublicDir: false,
    lib: { entry: 'src/sw/sw.ts', formats: ['iife'], name: 'kavrolSw', fileName: () => 'sw.js' },
  },
});
