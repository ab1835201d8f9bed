#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time and prints its figures:
#   scripts/fuzz-run.sh FUZZER SEEDS SECONDS
# Starts from the seeds and from the corpus earlier runs grew (FUZZER.corpus,
# kept for the next run). A crash, a sanitizer report, an input slower than
# 10 s or one needing more than 2 GB fails the run; the input that did it is
# saved in FUZZER.crashes/ and its report is printed.
set -uo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 FUZZER SEEDS SECONDS" >&2
  exit 2
fi
fuzzer=$1 seeds=$2 seconds=$3
name=$(basename "$fuzzer")
corpus=$fuzzer.corpus
crashes=$fuzzer.crashes
log=$fuzzer.log
mkdir -p "$corpus" "$crashes"

started=$SECONDS
UBSAN_OPTIONS=print_stacktrace=1 "$fuzzer" "$corpus" "$seeds" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" -print_final_stats=1 >"$log" 2>&1
status=$?
took=$((SECONDS - started))

# The last status line ("#N ... cov: C ft: F corp: K/...") and the final stats.
last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1)
field() { sed -nE "s/.*\b$1: ([0-9]+).*/\1/p" <<<"$last"; }
stat() { sed -nE "s/^stat::$1: *([0-9]+).*/\1/p" "$log" | tail -n 1; }
echo "$name: $(stat number_of_executed_units) executions in $took s ($(stat average_exec_per_sec)/s)," \
  "coverage $(field cov) edges, $(field ft) features, corpus $(field corp) inputs"

if [ $status -ne 0 ]; then
  echo "!! $name failed (exit $status); the whole report is in $log"
  grep -m 1 -A 12 -E '^==[0-9]+==ERROR|runtime error|deadly signal|uncaught exception' "$log"
  grep -E 'Test unit written' "$log"
  exit 1
fi
