#!/usr/bin/env bash
# The main job: sets up what is missing, builds the page (with the core as
# WebAssembly) and serves it from hub-dev, printing the address to open.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
JOBS=${KAVROL_JOBS:-2}
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$JOBS" --target kavrol_core_wasm
npm run build -w web
exec node hub-dev/src/server.mjs
