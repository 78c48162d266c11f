#!/usr/bin/env bash
# Installs what building, running and testing the diary needs on Debian 12, skipping what is
# already there. Runs as root, or through sudo otherwise.
set -euo pipefail

packages=(
    cmake ninja-build g++ clang clang-format pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    fonts-liberation2 fonts-paratype
    xvfb xauth x11-utils libx11-dev
    libbenchmark-dev
    libstemmer-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-translations-l10n
    poppler-utils fonts-dejavu-core
    dbus-daemon at-spi2-core python3-pyatspi imagemagick
    dpkg-dev file desktop-file-utils appstream lintian
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
