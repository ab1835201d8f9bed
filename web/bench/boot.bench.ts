// Boot from the in-memory store: 1,000 dishes, 60 tables and 2,500 queued
// events over 60 open orders (the page's budget for the whole boot is 30 ms).
//   npx vitest bench --run bench/boot.bench.ts
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, bench, describe } from 'vitest';
import { boot } from '../src/boot/boot';
import { loadCore } from '../src/core/core';
import type { PosEvent } from '../src/events/envelope';
import { memoryStore } from '../src/store/memoryStore';
import type { MenuSnapshot, Store } from '../src/store/store';
import { wasmDir } from '../wasm-dir.ts';
import { benchEvents, benchFloor, benchMenu } from './benchData.mjs';

let store: Store;
let empty: Store;

beforeAll(async () => {
  await loadCore(readFileSync(resolve(wasmDir(), 'kavrol-core.wasm')));
  store = memoryStore();
  const floor = benchFloor();
  await store.saveMenu(benchMenu() as MenuSnapshot);
  await store.saveFloor(floor.areas, floor.tables);
  await store.enqueue(benchEvents() as PosEvent[]);
  empty = memoryStore();
});

describe('boot', () => {
  bench('in-memory store: 1,000 dishes, 2,500 queued events', async () => {
    await boot(store);
  });
  bench('in-memory store: empty (cold start)', async () => {
    await boot(empty);
  });
});
