#!/usr/bin/env bash
# Builds in release mode and prints the benchmark figures: the core natively
# (Google Benchmark), the same rules through the WebAssembly module in Node, the
# page's boot and tap-to-frame in Chromium (the hall, and dishes on the order
# screen), and the host's store and window.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
JOBS=${KAVROL_JOBS:-2}

cmake --preset release >/dev/null
cmake --build --preset release -j "$JOBS" --target core_bench
echo "== core, native"
./build/release/core/core_bench --benchmark_min_time=0.2 "$@"

cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$JOBS" --target kavrol_core_wasm
echo "== core, WebAssembly under Node"
node web/bench/core-wasm.bench.mjs
echo "== ESC/POS text mode: our core against an npm encoder"
node web/bench/escpos-compare.bench.mjs

echo "== page boot, in-memory store"
npx -w web vitest bench --run bench/boot.bench.ts

npm run build -w web >/dev/null
echo "== page in Chromium"
node web/bench/page.bench.mjs
node web/bench/orderTaps.bench.mjs

cmake --build --preset release -j "$JOBS" --target host_bench kavrol_pos
echo "== host"
./build/release/host/host_bench --benchmark_min_time=0.2
echo "== staff card: a blank NTAG215 written, protected and verified through pcscd"
cmake --build --preset release -j "$JOBS" --target host_card_pcsc_tests
./scripts/card-fixture.sh ./build/release/host/host_card_pcsc_tests --gtest_filter=CardPcsc.WritesABlankNtag215Directly |
  grep "card write"
echo "== host window: bridge round trips, boot from the encrypted store, taps on the order screen"
cmake --build --preset release --target host_bench_bridge
