#!/usr/bin/env bash
# Takes the README's screenshots on a private X server with openbox: the main window, and the
# viewer tab after a capture of the screen by the key combination.
# Usage: docs/screenshots.sh [build folder]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build/release}/app/glanzer"
work=$(mktemp -d)
pids=()
cleanup() {
  xdotool keyup ctrl shift r 2>/dev/null || true
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$work/runtime"
openbox &
pids+=($!)
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; do sleep 0.1; done

# Something in the top-left corner for the viewer to show.
xterm -geometry 44x14+0+0 -bg '#fdf6e3' -fg '#073642' -T terminal \
  -e sh -c 'printf "Glanzer\\n\\n"; ls /usr/share | head -n 9; sleep 600' &
pids+=($!)
xclock -geometry 110x110+290+10 -update 1 &
pids+=($!)

"$bin" &
pids+=($!)
until window=$(xdotool search --onlyvisible --name '^Glanzer$' 2>/dev/null | head -1) && [ -n "$window" ]; do
  sleep 0.2
done
sleep 1
shoot() { import -window "$window" -frame -strip "$work/shot.png" && convert "$work/shot.png" -colors 256 "PNG8:$1"; }
shoot docs/main-window.png

# Capture the screen with the key combination, then open the viewer tab.
xdotool windowactivate --sync "$window"
xdotool keydown ctrl shift r
sleep 0.3
xdotool keyup ctrl shift r
sleep 2
window=$(xdotool search --onlyvisible --name '^Glanzer$' | head -1)
xdotool windowactivate --sync "$window"
xdotool mousemove --window "$window" 260 "${TAB_Y:-70}" click 1
sleep 1
shoot docs/viewer.png
