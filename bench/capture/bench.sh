#!/usr/bin/env bash
# Capture benchmarks, each figure beside its anchor measured in the same run:
#  (a) GrabScreen at 1920x1080 and 3840x2160 against a bare MIT-SHM GetImage plus a copy, and a
#      whole process grabbing the screen into a BMP file against scrot doing the same;
#  (b) idle CPU of the running program plus the X server over 20 s, against a process that
#      reads the whole keymap every millisecond;
#  (c) delay tick to picture shown in the viewer, against the bare grab of the same screen; and a
#      3 s delay set in the window, from the click to the picture taken.
# Needs DISPLAY (a 1920x1080 server) and GLANZER_BIN_DIR; starts its own 3840x2160 server.
set -euo pipefail

bin="$GLANZER_BIN_DIR/bench/capture"
glanzer="$GLANZER_BIN_DIR/app/glanzer"
py=/usr/bin/python3
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A second server at 4K, on a free display.
exec 3>"$work/display4k"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp </dev/null >"$work/xvfb4k.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display4k" ] && break; sleep 0.1; done
display4k=":$(tr -d '\n' <"$work/display4k")"
display1080="$DISPLAY"

echo "(a) GrabScreen into a new picture; anchor: bare MIT-SHM GetImage + copy into a new buffer (goal: ratio <= 1.2)"
echo "    and the running program's grab written to a BMP file; anchor: scrot's whole process writing the same BMP (goal: ratio < 1)"
for d in "$display1080" "$display4k"; do
  DISPLAY=$d "$bin/bench_capture_grab" --benchmark_format=json 2>/dev/null >"$work/grab.json"
  scrot_ms=$("$py" - "$d" "$work" <<'PY'
import os, statistics, subprocess, sys, time
env = dict(os.environ, DISPLAY=sys.argv[1])
times = []
for _ in range(9):
    start = time.perf_counter()
    subprocess.run(["scrot", "-o", f"{sys.argv[2]}/scrot.bmp"], env=env, check=True)
    times.append((time.perf_counter() - start) * 1000)
print(statistics.median(times))
PY
)
  "$py" - "$work/grab.json" "$scrot_ms" "$(DISPLAY=$d xdpyinfo | awk '/dimensions:/ {print $2}')" <<'PY'
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
scrot, size = float(sys.argv[2]), sys.argv[3]
g, f = runs["GrabScreenBesideFloor"]["grab_ms"], runs["GrabScreenBesideFloor"]["floor_ms"]
w = runs["GrabScreenToBmpFile"]["real_time"]
print(f"    {size}: GrabScreen {g:.2f} ms; anchor {f:.2f} ms (medians, taken in turns); ratio {g / f:.2f}")
print(f"    {size}: grab to BMP file {w:.1f} ms; anchor scrot {scrot:.1f} ms; ratio {w / scrot:.2f}")
PY
done

echo "(b) idle CPU over 20 s, program + X server; anchor: a 1 ms keymap poll (goal: ours < 0.5 % of a core)"
xpid=$(cat "$GLANZER_X_DIR/xvfb.pid")
cpu_ns() { # CPU time of every thread of a process, in nanoseconds
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'
}
idle_share() { # CPU share (percent of one core) of process $1 plus the X server over 20 s
  local a0 x0 a1 x1
  a0=$(cpu_ns "$1"); x0=$(cpu_ns "$xpid")
  sleep 20
  a1=$(cpu_ns "$1"); x1=$(cpu_ns "$xpid")
  awk -v a0="$a0" -v a1="$a1" -v x0="$x0" -v x1="$x1" 'BEGIN {printf "%.3f", (a1 - a0 + x1 - x0) / 20e9 * 100}'
}
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" "$glanzer" >/dev/null 2>&1 &
gpid=$!
pids+=("$gpid")
sleep 3
ours=$(idle_share "$gpid")
kill "$gpid"; wait "$gpid" 2>/dev/null || true
"$bin/bench_capture_keymap_poll" 25 &
kpid=$!
pids+=("$kpid")
sleep 2
anchor=$(idle_share "$kpid")
wait "$kpid" 2>/dev/null || true
echo "    ours ${ours} %; anchor ${anchor} %"

echo "(c) delay tick to picture shown in the viewer; anchor: bare MIT-SHM grab + copy (goal: ratio <= 3)"
for d in "$display4k" "$display1080"; do
  printf '    '
  DISPLAY=$d XDG_CONFIG_HOME="$work/config" "$bin/bench_capture_tick" 2>/dev/null || echo "failed on $d"
done
