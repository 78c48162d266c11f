#!/usr/bin/env bash
# Times `velnora --export` of ten years of long entries (the start-up benchmark's diary, 3,650
# entries) to each format, and its peak memory, as a user's script would run it: no display.
#
#   bash bench/export/measure.sh [path/to/velnora] [entries]
#
# Prints, per format, the median of three runs: wall-clock seconds, processor seconds and the
# peak resident memory; then the same for `velnora --version`, which is what the program costs
# before it reads anything.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
velnora=${1:-$here/../../build/release/src/velnora}
entries=${2:-3650}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/../startup/make-diary.py" --entries "$entries" --end 2026-12-12 --out "$work/Save.vnx"
size=$(stat -c %s "$work/Save.vnx")
printf 'diary: %d entries, %.1f MB\n' "$entries" "$(echo "$size / 1000000" | bc -l)"
printf '%-10s %10s %10s %12s %12s %10s\n' format wall_s cpu_s peak_MB output_MB x_diary

median() { sort -n | sed -n 2p; }

run() {
    local name=$1; shift
    local walls=() cpus=() peaks=()
    for _ in 1 2 3; do
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
            /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$velnora" "$@" >/dev/null
        read -r wall user sys peak < "$work/time"
        walls+=("$wall"); cpus+=("$(echo "$user + $sys" | bc -l)"); peaks+=("$peak")
    done
    local wall cpu peak out=0
    wall=$(printf '%s\n' "${walls[@]}" | median)
    cpu=$(printf '%s\n' "${cpus[@]}" | median)
    peak=$(printf '%s\n' "${peaks[@]}" | median)
    [ -f "$work/out.$name" ] && out=$(stat -c %s "$work/out.$name")
    printf '%-10s %10.2f %10.2f %12.1f %12.1f %10.2f\n' "$name" "$wall" "$cpu" \
        "$(echo "$peak / 1000" | bc -l)" "$(echo "$out / 1000000" | bc -l)" \
        "$(echo "$peak * 1000 / $size" | bc -l)"
}

run version --version
for format in html txt md pdf; do
    run "$format" --export "$work/out.$format" --diary "$work/Save.vnx"
done
