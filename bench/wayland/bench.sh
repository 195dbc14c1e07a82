#!/usr/bin/env bash
# On a headless Wayland desktop of its own (sway and its Screenshot portal): the main window's
# capture through the portal, from its tick to the picture shown (best of seven), beside grim's
# whole process writing the same screen as PNG, in the same run; and the portal's own round trip
# in a client that waits for nothing else (the floor: the desktop's portal runs grim itself).
set -euo pipefail
bin=${GLANZER_BIN_DIR:?}
src=${GLANZER_SOURCE_DIR:?}
work=$(mktemp -d "$bin/bench-wayland.XXXXXX")
# sway runs as its own user when we are root: it must reach its folder.
chmod 755 "$work"
runs=${RUNS:-7}
cleanup() {
  "$src/tests/system/wayland_fixture.sh" stop "$work/desktop" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$src/tests/system/wayland_fixture.sh" start "$work/desktop" "$bin/app/glanzer" >/dev/null
# shellcheck disable=SC1091
. "$work/desktop/env"
export XDG_CONFIG_HOME=$work/config HOME=$work

source "$(dirname "$0")/../timing.sh"
g=$("$bin/bench/wayland/bench_portal_tick" "$runs")
r=$(best_ms grim "$work/grim.png")
p=$(/usr/bin/python3 "$(dirname "$0")/portal_round_trip.py" --repeat "$runs" | awk '{ print int($3 * 1000) }' | sort -n | head -n1)
o=$("$bin/bench/wayland/bench_portal_tick" "$runs" region)
t=$("$bin/bench/wayland/bench_portal_tick" "$runs" region-now)
awk -v o="$o" -v t="$t" -v r="$r" -v size="$WLS_SIZE" \
  'BEGIN { printf "%s  region: click to overlays shown %5d ms | grim writing the PNG %5d ms | ratio %.2f (goal <= 1.5) | from the tick, no delay %5d ms (%.2f x grim)\n", size, o, r, o / r, t, t / r }'
awk -v g="$g" -v r="$r" -v p="$p" -v size="$WLS_SIZE" \
  'BEGIN { printf "%s  portal tick to picture shown %5d ms | grim writing the PNG %5d ms | ratio %.2f (goal <= 1.3) | bare portal round trip %5d ms (%.2f x grim)\n", size, g, r, g / r, p, p / r }'
