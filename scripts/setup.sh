#!/usr/bin/env bash
# Installs everything the build, the tests and the run need. Idempotent: a second
# run with nothing missing finishes in a few seconds. The only place that installs.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git curl ca-certificates openssl clang-format
  libssl-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  emscripten
  chromium
  libwebkit2gtk-4.1-dev libgtk-3-dev libbrotli-dev brotli
  xvfb xauth webkit2gtk-driver imagemagick libgl1-mesa-dri matchbox-window-manager
  pcscd libpcsclite-dev vsmartcard-vpcd
  libsodium-dev libcurl4-openssl-dev minisign
  libsecret-1-dev gnome-keyring dbus-daemon libglib2.0-bin
  zbar-tools qrencode libqrencode-dev zlib1g-dev
  clang libclang-rt-14-dev
)

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! as_root apt-get install -y --no-install-recommends "${missing[@]}"; then
    as_root apt-get update
    as_root apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# npm workspaces (web, hub-dev); skipped when the lock file has not changed.
stamp=node_modules/.kavrol-lock.sha1
want=$(sha1sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund
  echo "$want" > "$stamp"
fi

# SQLCipher 4.6.0 community (SQLite 3.45.3), as source from a pinned npm tarball.
"$ROOT/scripts/fetch-sqlcipher.sh"
