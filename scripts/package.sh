#!/usr/bin/env bash
# Builds the Debian package from the release build, build/release/velnora_<version>_amd64.deb, and
# checks it as Debian's own tools would: the menu entry, the software-centre description, lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release --target velnora velnora_docs
rm -f build/release/velnora_*.deb
(cd build/release && cpack)
deb=$(echo build/release/velnora_*_amd64.deb)

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/velnora.desktop"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
# lintian says once that it would rather not run as root; that is all it says about it.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2)
echo "$deb: $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends
