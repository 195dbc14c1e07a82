#!/usr/bin/env bash
# Starts (or stops) the tests' own X server, 1920x1080x24 on a free display, with the
# openbox window manager. The display number goes to DIR/display; logs stay in DIR. With DPI,
# the desktop asks programs for that many dots per inch (Xft.dpi), as a high-resolution one does.
set -u
action=$1
dir=$2
dpi=${3:-}

stop() {
  for name in openbox xvfb; do
    if [ -f "$dir/$name.pid" ]; then
      pid=$(cat "$dir/$name.pid")
      kill "$pid" 2>/dev/null
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null
      rm -f "$dir/$name.pid"
    fi
  done
  rm -f "$dir/display"
}

case "$action" in
start)
  stop
  mkdir -p "$dir/runtime"
  chmod 700 "$dir/runtime"
  # -displayfd picks a free display and writes its number once the server listens.
  exec 3>"$dir/display.tmp"
  setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  exec 3>&-
  for _ in $(seq 100); do [ -s "$dir/display.tmp" ] && break; sleep 0.1; done
  number=$(tr -d '\n' <"$dir/display.tmp")
  rm -f "$dir/display.tmp"
  if [ -z "$number" ]; then
    echo "Xvfb did not start:"; cat "$dir/xvfb.log"; stop; exit 1
  fi
  export DISPLAY=":$number" XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir"
  setsid openbox --sm-disable </dev/null >"$dir/openbox.log" 2>&1 &
  echo $! >"$dir/openbox.pid"
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "openbox did not start:"; cat "$dir/openbox.log"; stop; exit 1
  fi
  if [ -n "$dpi" ]; then
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$dpi
"
  fi
  echo "$number" >"$dir/display"
  echo "X server on :$number with openbox${dpi:+ at $dpi DPI}"
  ;;
stop)
  stop
  echo "X server stopped"
  ;;
*)
  echo "usage: $0 start|stop DIR [DPI]" >&2
  exit 2
  ;;
esac
