#!/usr/bin/env bash
# Sets up, checks, builds everything and runs every suite: the linters and the
# type-check, the native C++ tests (plain and with AddressSanitizer +
# UndefinedBehaviorSanitizer), the same core tests as WebAssembly under Node,
# hub-dev's tests, vitest, and Playwright in Chromium. Ends with one line
# "N passed, N failed" over all suites; exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

./scripts/setup.sh || { echo "setup failed"; echo "0 passed, 1 failed"; exit 1; }

export NODE_PATH=/usr/share/nodejs
RESULTS=$ROOT/build/test-results
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
JOBS=${KAVROL_JOBS:-2}
broken=0   # steps that failed before their suite could run

step() {  # step NAME COMMAND...: runs a build step, counting a failure
  local name=$1; shift
  echo "== $name"
  if ! "$@"; then
    echo "!! $name failed"
    broken=$((broken + 1))
    return 1
  fi
}

build_tree() {  # build_tree PRESET
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$JOBS"
}

run_ctest() {  # run_ctest PRESET
  ctest --preset "$1" -j "$JOBS" --output-junit "$RESULTS/ctest-$1.xml" ||
    [ -f "$RESULTS/ctest-$1.xml" ] || broken=$((broken + 1))
}

check() {  # check SCRIPT: `npm run SCRIPT` as a suite of one, its output kept
  local name=${1%:check} ok=true fix="fix what npm run $1 lists"
  [ "$name" = format ] && fix='run npm run format'
  npm run --silent "$1" >"$RESULTS/check-$name.log" 2>&1 || ok=false
  [ $ok = true ] || echo "!! check $name failed: $fix" >>"$RESULTS/check-$name.log"
  printf '{"check": "%s", "ok": %s, "fix": "%s"}\n' "$name" "$ok" "$fix" >"$RESULTS/check-$name.json"
}

# The checks first: they are quick, and side by side they share the two cores.
CHECKS=(lint typecheck format:check)
echo "== checks: ${CHECKS[*]}"
for name in "${CHECKS[@]}"; do check "$name" & done
wait
for name in "${CHECKS[@]}"; do
  echo "-- ${name%:check}"
  cat "$RESULTS/check-${name%:check}.log"
done

# The core as WebAssembly comes first: the page is built on it.
if step "build wasm" build_tree wasm; then
  step "build page" npm run build -w web
fi
step "build native" build_tree native && run_ctest native
step "build asan" build_tree asan && run_ctest asan
# The fuzzers, each for a short run from its seeds: a crash fails a test.
step "build fuzz" build_tree fuzz && run_ctest fuzz
[ -f build/wasm/core/core_tests.js ] && run_ctest wasm

if [ -f build/wasm/core/wasm/kavrol-core.wasm ]; then
  echo "== hub-dev"
  (cd hub-dev && KAVROL_WASM_DIR=$ROOT/build/wasm/core/wasm node --test --test-timeout=60000 \
      --test-reporter=spec --test-reporter-destination=stdout \
      --test-reporter=tap --test-reporter-destination="$RESULTS/hub-dev.tap" test/) ||
    [ -s "$RESULTS/hub-dev.tap" ] || broken=$((broken + 1))
fi

echo "== vitest"
npx -w web vitest run --reporter=default --reporter=json --outputFile="$RESULTS/vitest.json" ||
  [ -f "$RESULTS/vitest.json" ] || broken=$((broken + 1))

if [ -f web/dist/index.html ]; then
  echo "== playwright"
  PLAYWRIGHT_JSON_OUTPUT_NAME="$RESULTS/playwright.json" \
    npx -w web playwright test --reporter=list,json ||
    [ -f "$RESULTS/playwright.json" ] || broken=$((broken + 1))
fi

node scripts/summarize-tests.mjs "$RESULTS" "$broken"
