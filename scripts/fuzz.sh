#!/usr/bin/env bash
# Builds the fuzzers (preset `fuzz`: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 120): the
# core's boundary (every registered function, any argument text) and the
# page's messages to the host (read and bound, never run). Prints each
# fuzzer's executions and coverage; exits non-zero when one found a crash.
#   scripts/fuzz.sh [SECONDS]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}

./scripts/setup.sh || exit 1
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "${KAVROL_JOBS:-2}" || exit 1

failed=0
for seeds in build/fuzz/seeds/*/; do
  name=$(basename "$seeds")
  fuzzer=$(find build/fuzz -name "$name" -type f -executable | head -n 1)
  scripts/fuzz-run.sh "$fuzzer" "$seeds" "$seconds" || failed=$((failed + 1))
done
[ $failed -eq 0 ] || echo "$failed fuzzer(s) found a crash"
exit $((failed > 0))
