#!/usr/bin/env bash
# Region capture on a 3840x2160 screen: time from the delay tick to the overlay's first paint,
# beside the screen grab's own time in the same run. Uses an X server of its own at that size.
set -u
bin=${GLANZER_BIN_DIR:?}
tmp=$(mktemp -d)
xvfb_pid=
openbox_pid=
cleanup() {
  for pid in $openbox_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$tmp"
}
trap cleanup EXIT

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp </dev/null >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
if [ ! -s "$tmp/display" ]; then
  echo "Xvfb 3840x2160 did not start"; cat "$tmp/xvfb.log"; exit 1
fi
mkdir -m 700 "$tmp/runtime"
export DISPLAY=":$(tr -d '\n' <"$tmp/display")" XDG_RUNTIME_DIR=$tmp/runtime XDG_CONFIG_HOME=$tmp/config
export QT_QPA_PLATFORM=xcb
openbox --sm-disable </dev/null >"$tmp/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$bin/bench/region/bench_region" "${RUNS:-15}"
