#!/usr/bin/env bash
# Puts the SQLCipher 4.6.0 amalgamation into third_party/sqlcipher (git-ignored).
# The source ships inside a pinned npm tarball whose checksum is verified; that
# package renamed the public sqlite3_ symbols, which we rename back.
set -euo pipefail
cd "$(dirname "$0")/.."
DEST=third_party/sqlcipher
PKG=expo-sqlite@15.0.6
SHA1=8d8256a69c114aaaef3210ba40cea015f8ac5da1

[ -f "$DEST/sqlite3.c" ] && [ -f "$DEST/sqlite3.h" ] && [ -f "$DEST/.sha1" ] \
  && [ "$(cat "$DEST/.sha1")" = "$SHA1" ] && exit 0

echo "setup: fetching SQLCipher source from $PKG"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$tmp" && npm pack "$PKG" --ignore-scripts --silent >/dev/null)
tgz=$(ls "$tmp"/*.tgz)
got=$(sha1sum "$tgz" | cut -d' ' -f1)
if [ "$got" != "$SHA1" ]; then
  echo "setup: checksum mismatch for $PKG (got $got, want $SHA1)" >&2
  exit 1
fi
tar -xzf "$tgz" -C "$tmp" package/vendor/sqlcipher/sqlite3.c package/vendor/sqlcipher/sqlite3.h
mkdir -p "$DEST"
for f in sqlite3.c sqlite3.h; do
  sed -E 's/\bexsqlite3_/sqlite3_/g' "$tmp/package/vendor/sqlcipher/$f" > "$DEST/$f"
done
echo "$SHA1" > "$DEST/.sha1"
