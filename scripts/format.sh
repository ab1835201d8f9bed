#!/usr/bin/env bash
# Formats the tree: clang-format over the C++ of core/, host/, cli/ and tools/,
# Prettier over the TypeScript, JavaScript and JSON (.prettierignore keeps out
# the generated folders and the hand-laid-out tables).
#   ./scripts/format.sh           rewrites what is not formatted
#   ./scripts/format.sh --check   changes nothing; lists what is not formatted and fails
#   ./scripts/format.sh [--check] cpp|web   only the C++, or only the TypeScript side
set -uo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = --check ]; then check=1; shift; fi
part=${1:-all}
case $part in
  all | cpp | web) ;;
  *) echo "usage: $0 [--check] [cpp|web]" >&2; exit 2 ;;
esac

failed=0

if [ "$part" != web ]; then
  # Tracked and new (not ignored) files; a file deleted but not yet committed is skipped.
  mapfile -t sources < <(git ls-files --cached --others --exclude-standard -- \
    'core/*.cpp' 'core/*.hpp' 'host/*.cpp' 'host/*.hpp' 'cli/*.cpp' 'cli/*.hpp' 'tools/*.cpp' 'tools/*.hpp' |
    sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
  if [ "$check" = 1 ]; then
    # One clang-format for all files; each place that differs is reported as FILE:LINE:COL: error.
    report=$(clang-format --dry-run -Werror "${sources[@]}" 2>&1)
    status=$?
    mapfile -t unformatted < <(grep -oE '^[^:]+:[0-9]+:[0-9]+: error' <<<"$report" | cut -d: -f1 | sort -u)
    if [ ${#unformatted[@]} -gt 0 ]; then
      printf 'not formatted: %s\n' "${unformatted[@]}"
      echo "C++ format check failed: ${#unformatted[@]} file(s) differ from .clang-format; run: npm run format"
      failed=1
    elif [ $status -ne 0 ]; then
      echo "$report"
      echo "C++ format check failed: clang-format did not run (installed by ./scripts/setup.sh)"
      failed=1
    else
      echo "C++ format check: ${#sources[@]} files formatted"
    fi
  else
    clang-format -i "${sources[@]}" || failed=1
  fi
fi

if [ "$part" != cpp ]; then
  patterns='**/*.{ts,tsx,js,mjs,json}'
  if [ "$check" = 1 ]; then
    if npx --no-install prettier --check --log-level warn "$patterns"; then
      echo "TypeScript/JavaScript format check: formatted"
    else
      echo "TypeScript/JavaScript format check failed: the files above differ from .prettierrc; run: npm run format"
      failed=1
    fi
  else
    npx --no-install prettier --write --log-level warn "$patterns" || failed=1
  fi
fi

exit $failed
