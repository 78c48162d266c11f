#!/bin/sh
# Runs a command under a session bus of its own, with a runtime folder and home of their own: the
# accessibility bus that the session starts puts its socket there, so that two of these tests run
# at once (ctest -j) never share one, and none replaces the desktop's own accessibility bus.
#
#   private_session.sh DBUS_RUN_SESSION COMMAND [ARGS...]
set -e
run_session=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
XDG_RUNTIME_DIR=$dir HOME=$dir "$run_session" -- "$@"
