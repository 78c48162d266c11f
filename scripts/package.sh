#!/usr/bin/env bash
# Builds the Debian package from the release build, build/release/velnora_<version>_amd64.deb, and
# checks it as Debian's own tools would: the menu entry, the software-centre description, lintian.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# Debian's build flags, hardening included (fortify, stack protector, relro and -z now), for the
# program and its modules as for any package of the distribution.
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake --preset release -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build --preset release --target velnora velnora_docs
rm -f build/release/velnora_*.deb
(cd build/release && cpack)
deb=$(echo build/release/velnora_*_amd64.deb)

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree/usr/share/applications/velnora.desktop"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml
# Not a word from lintian, pedantic notes and information included. It says once that it would
# rather not run as root; that is all it may say about it.
report=$(lintian --pedantic --display-info "$deb" 2> >(grep -v 'running with root privileges' >&2))
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
if readelf -d "$tree/usr/bin/velnora" | grep -q -E 'RUNPATH|RPATH'; then
    echo "usr/bin/velnora has a RUNPATH" >&2
    exit 1
fi
echo "$deb: $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends
