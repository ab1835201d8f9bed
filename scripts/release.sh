#!/usr/bin/env bash
# Builds what a restaurant installs on a Linux terminal, into dist/:
#   kavrol-pos_<version>_amd64.deb            the Debian package (page compiled in)
#   kavrol-pos-<version>-linux-x86_64.tar.gz  the update bundle, with its .minisig
#   latest.json                               the release manifest for the bundle
#
#   KAVROL_SIGNING_KEY=~/keys/kavrol.key scripts/release.sh [notes]
#
# KAVROL_SIGNING_KEY  minisign secret key that signs the bundle (required; never
#                     kept in the repository). Its public key is compiled into
#                     the program, so the program accepts only bundles signed
#                     by this key. minisign asks for the key's password, if any.
# KAVROL_RELEASE_BASE where the bundle and latest.json will be served
#                     (default https://updates.kavrol.uz/pos)
# KAVROL_RELEASE_DIST output folder (default dist)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PLATFORM=linux-x86_64
: "${KAVROL_SIGNING_KEY:?set KAVROL_SIGNING_KEY to the minisign secret key file}"
BASE=${KAVROL_RELEASE_BASE:-https://updates.kavrol.uz/pos}
DIST=$(realpath -m "${KAVROL_RELEASE_DIST:-dist}")
NOTES=${1:-}
BUILD=$ROOT/build/package
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

./scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The public key the program will trust, from the signing key itself.
minisign -R -s "$KAVROL_SIGNING_KEY" -p "$work/release.pub" >/dev/null
PUBLIC_KEY=$(base64 -w0 "$work/release.pub")

echo "release: building the core for the page and the page"
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j 2 --target kavrol_core_wasm
npm run build -w web

echo "release: building kavrol-pos"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKAVROL_UPDATE_URL="$BASE/latest.json" -DKAVROL_UPDATE_PUBLIC_KEY="$PUBLIC_KEY" >/dev/null
cmake --build "$BUILD" -j 2 --target kavrol_pos
PROGRAM=$BUILD/host/kavrol-pos
VERSION=$("$PROGRAM" --version)
strip -o "$work/kavrol-pos" "$PROGRAM"

mkdir -p "$DIST"

echo "release: Debian package $VERSION"
pkg=$work/deb
install -D -m 0755 "$work/kavrol-pos" "$pkg/usr/bin/kavrol-pos"
install -D -m 0644 packaging/kavrol-pos.desktop "$pkg/usr/share/applications/uz.kavrol.pos.desktop"
install -D -m 0644 web/public/icons/icon-512.png "$pkg/usr/share/icons/hicolor/512x512/apps/uz.kavrol.pos.png"
install -D -m 0644 web/public/icons/icon-192.png "$pkg/usr/share/icons/hicolor/192x192/apps/uz.kavrol.pos.png"
# The libraries the program links, as dpkg-shlibdeps finds their packages.
mkdir -p "$work/shlibs/debian"
printf 'Source: kavrol-pos\n\nPackage: kavrol-pos\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$pkg/usr/bin/kavrol-pos" | sed -n 's/^shlibs:Depends=//p')
# tar unpacks updates; a keyring keeps the database key where there is one.
depends="$depends, tar"
mkdir -p "$pkg/DEBIAN"
cat >"$pkg/DEBIAN/control" <<CONTROL
Package: kavrol-pos
Version: $VERSION
Architecture: amd64
Maintainer: Kavrol <dev@kavrol.uz>
Section: misc
Priority: optional
Installed-Size: $(du -sk "$pkg/usr" | cut -f1)
Depends: $depends
Recommends: gnome-keyring
Description: Kavrol POS restaurant terminal
 The point-of-sale terminal of a Kavrol restaurant: orders by table and
 course, kitchen tickets, payments and the cash desk, working offline first.
CONTROL
DEB=$DIST/kavrol-pos_${VERSION}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$pkg" "$DEB" >/dev/null

echo "release: signed update bundle $VERSION"
BUNDLE_NAME=kavrol-pos-$VERSION-$PLATFORM.tar.gz
BUNDLE=$DIST/$BUNDLE_NAME
tar --owner=0 --group=0 --numeric-owner -czf "$BUNDLE" -C "$work" kavrol-pos
# The trusted comment ties the signature to this version and platform.
minisign -S -s "$KAVROL_SIGNING_KEY" -m "$BUNDLE" -x "$BUNDLE.minisig" -t "kavrol-pos $VERSION $PLATFORM" >/dev/null
node -e '
  const [version, notes, url, signature] = process.argv.slice(1);
  const manifest = { version, notes, pub_date: new Date().toISOString().replace(/\.\d+Z$/, "Z"),
    platforms: { "'$PLATFORM'": { url, signature } } };
  process.stdout.write(JSON.stringify(manifest, null, 2) + "\n");
' "$VERSION" "$NOTES" "$BASE/$BUNDLE_NAME" "$(base64 -w0 "$BUNDLE.minisig")" >"$DIST/latest.json"

echo "release: $DEB"
echo "release: $BUNDLE (+ .minisig)"
echo "release: $DIST/latest.json"
