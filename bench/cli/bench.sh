#!/usr/bin/env bash
# The whole program from the command line, `glanzer --screen --output x.png`, beside scrot and
# maim writing the same screen in the same run, at 1920x1080 and 3840x2160: wall time (best of
# seven) and file size, each beside its anchor (scrot's whole process) and goal. Then the peak
# memory of the capture at each size against the picture's bytes, and the PNG settings measured
# on the same screens.
set -euo pipefail
bin=${GLANZER_BIN_DIR:?}
work=$(mktemp -d "$bin/bench-cli.XXXXXX")
runs=${RUNS:-7}
export XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Screen content: windows of a real screenshot over a desktop gradient, as the root background.
QT_QPA_PLATFORM=offscreen "$bin/bench/output/bench_output_make_screenshot" \
  "${GLANZER_SOURCE_DIR:?}/tests/fixtures/output/screenshot.png" "$work/4k.png"
convert "$work/4k.png" -crop 1920x1080+0+0 +repage "$work/hd.png"

source "$(dirname "$0")/../timing.sh"
size() { stat -c %s "$1"; }
# The lowest peak resident set of ${runs} runs of a command, in KiB.
best_peak_kib() {
  local best=999999999
  for _ in $(seq "$runs"); do
    local kib
    kib=$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
    [ "$kib" -lt "$best" ] && best=$kib
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

measure() {
  local label=$1 picture=$2
  display -window root "$picture" >/dev/null 2>&1 || true
  local g s m
  g=$(best_ms "$bin/app/glanzer" --screen --output "$work/g.png")
  s=$(best_ms scrot --overwrite "$work/s.png")
  m=$(best_ms maim "$work/m.png")
  printf '%-10s glanzer --screen -o x.png %5d ms | anchor: scrot %5d ms | ratio %sx | goal <= 0.5x   (maim %d ms)\n' \
    "$label" "$g" "$s" "$(ratio "$g" "$s")" "$m"
  printf '%-10s file size %9d B | anchor: scrot %9d B | ratio %sx | goal <= 1.1x   (maim %d B)\n' \
    "$label" "$(size "$work/g.png")" "$(size "$work/s.png")" \
    "$(ratio "$(size "$work/g.png")" "$(size "$work/s.png")")" "$(size "$work/m.png")"
  # Peak resident memory (best of the runs), less what the program holds before it captures
  # anything (its libraries: the peak of --version), against the picture's 4 bytes a pixel.
  local peak start pixels
  peak=$(best_peak_kib "$bin/app/glanzer" --screen --output "$work/g.png")
  start=$(best_peak_kib "$bin/app/glanzer" --version)
  pixels=$(identify -format '%w %h' "$picture" | awk '{ print $1 * $2 * 4 / 1024 }')
  printf '%-10s peak memory %6d KiB (%d KiB at start) | picture %6d KiB | capture %sx the picture | goal <= 1.2x plus the encoder'"'"'s buffers (zlib: a deflate state per core and the compressed strips)\n' \
    "$label" "$peak" "$start" "$pixels" "$(ratio "$((peak - start))" "$pixels")"
  if ! compare -metric AE "$work/g.png" "$picture" null: 2>/dev/null; then
    echo "  (glanzer's file differs from the screen)"
  fi
}

measure 1920x1080 "$work/hd.png"

# A second server of the larger size, on a free display.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 3840x2160x24 -nolisten tcp -noreset </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(tr -d '\n' <"$work/display")" measure 3840x2160 "$work/4k.png"

echo "PNG settings (one libspng stream; the writer deflates the same rows in strips), on the same screens:"
"$bin/bench/cli/bench_png_settings" "$work/hd.png" "$work/4k.png"
