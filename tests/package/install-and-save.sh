#!/usr/bin/env bash
# Installs the Debian package with apt, starts /usr/bin/velnora under its own Xvfb as a throw-away
# unprivileged user with a fresh home, saves an entry through the accessibility bus and finds it in
# ~/.local/share/velnora/Save.vnx. The package, the user and the home are removed afterwards,
# whether the test passed or not. Needs root; exits 77 (skipped) otherwise.
#
# Usage: bash tests/package/install-and-save.sh build/release/velnora_<version>_amd64.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deb=$(realpath "$1")

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: the package test installs a package and makes a user, which needs root"
    exit 77
fi

user=velnora-test-$$
home=$(mktemp -d /tmp/velnora-home.XXXXXX)
cleanup() {
    status=$?
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq velnora >/dev/null 2>&1 || true
    if [ -e /usr/bin/velnora ]; then
        echo "FAIL: /usr/bin/velnora is still there after the package was removed"
        status=1
    fi
    pkill -u "$user" 2>/dev/null || true # the Xvfb and buses of a run cut short
    userdel "$user" 2>/dev/null || true
    rm -rf "$home"
    exit $status
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --reinstall "$deb"
test -x /usr/bin/velnora

useradd --system --user-group --no-create-home --home-dir "$home" --shell /usr/sbin/nologin "$user"
# The user reads the driving scripts from its own home: the checkout may be closed to others.
mkdir "$home/scripts"
cp "$here/save_entry.py" "$here/../accessibility/atspi_session.py" "$home/scripts/"
chown -R "$user:$user" "$home"
chmod 0700 "$home"

runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$home" LC_ALL=C.UTF-8 TZ=UTC \
    dbus-run-session -- /usr/bin/python3 "$home/scripts/save_entry.py" /usr/bin/velnora
