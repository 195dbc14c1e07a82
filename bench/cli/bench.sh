#!/usr/bin/env bash
# The whole program from the command line, `glanzer --screen --output x.png`, beside scrot and
# maim writing the same screen in the same run, at 1920x1080 and 3840x2160: wall time (best of
# seven) and file size. Then the PNG settings measured on the same screens.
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
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

measure() {
  local label=$1 picture=$2
  display -window root "$picture" >/dev/null 2>&1 || true
  local g s m
  g=$(best_ms "$bin/app/glanzer" --screen --output "$work/g.png")
  s=$(best_ms scrot --overwrite "$work/s.png")
  m=$(best_ms maim "$work/m.png")
  printf '%-10s glanzer %5d ms %9d B | scrot %5d ms %9d B | maim %5d ms %9d B | vs scrot: time %sx (goal <= 0.5), size %sx (goal <= 1.1)\n' \
    "$label" "$g" "$(size "$work/g.png")" "$s" "$(size "$work/s.png")" "$m" "$(size "$work/m.png")" \
    "$(ratio "$g" "$s")" "$(ratio "$(size "$work/g.png")" "$(size "$work/s.png")")"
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

echo "PNG settings (libspng), on the same screens:"
"$bin/bench/cli/bench_png_settings" "$work/hd.png" "$work/4k.png"
