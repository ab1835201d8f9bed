#!/usr/bin/env bash
# The update from the banner in the real window (host/tests/gui/update.test.mjs).
# It needs the program built a second time as the next version, trusting the
# native tree's throw-away update key: build/update-next. That build takes
# minutes, so this test is not part of scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

cmake --preset native >/dev/null
cmake --build --preset native --target kavrol_pos
current=$(build/native/host/kavrol-pos --version)
next=$(awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }' <<<"$current")
cmake -S . -B build/update-next -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVROL_TEST_VERSION="$next" \
  -DKAVROL_UPDATE_PUBLIC_KEY="$(base64 -w0 build/native/update-test-key/test.pub)" >/dev/null
cmake --build build/update-next --target kavrol_pos
KAVROL_POS_PROGRAM=build/native/host/kavrol-pos KAVROL_POS_NEXT_PROGRAM=build/update-next/host/kavrol-pos \
  node --test --test-reporter=spec host/tests/gui/update.test.mjs
