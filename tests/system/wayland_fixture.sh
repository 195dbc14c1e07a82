#!/usr/bin/env bash
# Starts (or stops) the tests' own headless Wayland desktop in DIR: sway with the Screenshot
# portal on a private session bus (wayland_session.sh), and ctrl+shift+r bound to
# `GLANZER --capture` as a desktop shortcut. Tests source DIR/env.
#
# As root, sway runs as another user, who may not enter DIR (a build tree inside a private
# home): what sway must reach (its configuration and runtime folders, the session bus, the
# program its shortcut starts) lies in a folder of the fixture's own under /tmp, named in
# DIR/shared and removed on stop.
set -euo pipefail
action=$1
dir=$2
glanzer=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd -P)

stop_session() {
  "$here/wayland_session.sh" stop "$dir"
  if [[ -f $dir/shared ]]; then
    local shared
    shared=$(cat "$dir/shared")
    [[ $shared == /tmp/glanzer-wayland.* ]] && rm -rf "$shared"
    rm -f "$dir/shared"
  fi
}

case "$action" in
start)
  stop_session
  shared=$(mktemp -d /tmp/glanzer-wayland.XXXXXX)
  echo "$shared" >"$dir/shared"
  chmod 755 "$shared"
  mkdir -m 755 "$shared/bin"
  # The shortcut's command runs as sway's user, with its own environment.
  if [[ -n $glanzer ]]; then
    cp "$glanzer" "$shared/bin/glanzer"
    # With the window's module it loads from beside itself.
    cp "$(dirname "$glanzer")/glanzer-window.so" "$shared/bin/"
    chmod 755 "$shared/bin/glanzer" "$shared/bin/glanzer-window.so"
  fi
  printf 'bindsym ctrl+shift+r exec env DBUS_SESSION_BUS_ADDRESS=unix:path=%s/bus %s/bin/glanzer --capture\n' \
    "$shared" "$shared" >"$dir/shortcut.conf"
  WLS_SHARED_DIR="$shared" WLS_SWAY_EXTRA="$dir/shortcut.conf" "$here/wayland_session.sh" start "$dir"
  echo "Wayland desktop in $dir"
  ;;
stop)
  stop_session
  echo "Wayland desktop stopped"
  ;;
*)
  echo "usage: $0 start|stop DIR [GLANZER]" >&2
  exit 2
  ;;
esac
