#!/usr/bin/env bash
# The main job: sets up what is missing, builds the core as WebAssembly and the
# page (each only when something went into it changed) and serves the page
# from hub-dev, printing the addresses to open.
#
#   ./scripts/run.sh           hub-dev keeps its state in data/hub-dev/: linked terminals stay linked
#   ./scripts/run.sh --fresh   forgets that state and starts afresh
#   ./scripts/run.sh --https   also serves https (port 8443, or KAVROL_HUB_HTTPS_PORT) for phones on the network
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: ./scripts/run.sh [--fresh] [--https]"; }
hub_args=()
for arg in "$@"; do
  case "$arg" in
    --fresh) hub_args+=(--fresh) ;;
    --https) export KAVROL_HUB_HTTPS_PORT=${KAVROL_HUB_HTTPS_PORT:-8443} ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown argument $arg" >&2; usage >&2; exit 2 ;;
  esac
done

./scripts/setup.sh
export NODE_PATH=/usr/share/nodejs
JOBS=${KAVROL_JOBS:-2}
# Configured once (and again when the presets change); the build itself
# re-runs cmake whenever a CMakeLists.txt changed.
if [ ! -f build/wasm/build.ninja ] || [ CMakePresets.json -nt build/wasm/CMakeCache.txt ]; then
  cmake --preset wasm >/dev/null
fi
cmake --build --preset wasm -j "$JOBS" --target kavrol_core_wasm

# The page is built again only when one of its inputs changed since the last
# build: its sources and settings, the core module, the lock file, and the
# variables the build reads.
wasm_dir=${KAVROL_WASM_DIR:-build/wasm/core/wasm}
page_stamp=web/dist/.inputs.sha1
page_inputs() {
  {
    printf 'KAVROL_APP_VERSION=%s KAVROL_WASM_DIR=%s\n' "${KAVROL_APP_VERSION:-}" "${KAVROL_WASM_DIR:-}"
    find web/src web/public web/index.html web/package.json web/tsconfig.json web/vite.config.ts web/vite.sw.config.ts \
      web/wasm-dir.ts package-lock.json "$wasm_dir/kavrol-core.mjs" "$wasm_dir/kavrol-core.wasm" -type f -print0 |
      sort -z | xargs -0 sha1sum
  } | sha1sum | cut -d' ' -f1
}
want=$(page_inputs)
if [ -f "$page_stamp" ] && [ "$(cat "$page_stamp")" = "$want" ]; then
  echo "run: the page is up to date (web/dist)"
else
  npm run build -w web
  echo "$want" > "$page_stamp"
fi

# hub-dev's state (and its https certificate) stay in data/hub-dev/.
export KAVROL_HUB_STATE=${KAVROL_HUB_STATE:-$PWD/data/hub-dev/state.json}
mkdir -p "$(dirname "$KAVROL_HUB_STATE")"

# The demo restaurant's printers are virtual printers on this machine: what
# they would have printed is kept in data/virtual-printers/<printer>/ and
# listed at the control address. Pictures of the paper need kavrol-cli.
base=${KAVROL_VPRINTER_BASE_PORT:-9101}
printer_args=(--out data/virtual-printers --control "${KAVROL_VPRINTER_CONTROL_PORT:-9199}"
  --printer "kassa=$base" --printer "oshxona=$((base + 1))" --printer "bar=$((base + 2)),58")
cli=${KAVROL_CLI:-build/native/cli/kavrol-cli}
if [ -x "$cli" ]; then
  printer_args+=(--cli "$cli")
else
  echo "run: no $cli, so the virtual printers keep bytes without pictures (cmake --build --preset native --target kavrol_cli)"
fi
node tools/virtual-printer/virtual-printer.mjs "${printer_args[@]}" </dev/null &
printers_pid=$!
trap 'kill "$printers_pid" 2>/dev/null' EXIT
node hub-dev/src/server.mjs "${hub_args[@]}"
