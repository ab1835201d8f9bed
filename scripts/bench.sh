#!/usr/bin/env bash
# Builds in release mode and prints the benchmark figures: the core natively
# (Google Benchmark) and the same rules through the WebAssembly module in Node.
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
