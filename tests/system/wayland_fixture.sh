#!/usr/bin/env bash
# Starts (or stops) the tests' own headless Wayland desktop in DIR: sway with the Screenshot
# portal on a private session bus (wayland_session.sh), and ctrl+shift+r bound to
# `GLANZER --capture` as a desktop shortcut. Tests source DIR/env.
set -euo pipefail
action=$1
dir=$2
glanzer=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd -P)

case "$action" in
start)
  "$here/wayland_session.sh" stop "$dir"
  # sway runs the shortcut's command as its own user, with its own environment.
  printf 'bindsym ctrl+shift+r exec env DBUS_SESSION_BUS_ADDRESS=unix:path=%s/bus %s --capture\n' \
    "$dir" "$glanzer" >"$dir/shortcut.conf"
  WLS_SWAY_EXTRA="$dir/shortcut.conf" "$here/wayland_session.sh" start "$dir"
  echo "Wayland desktop in $dir"
  ;;
stop)
  "$here/wayland_session.sh" stop "$dir"
  echo "Wayland desktop stopped"
  ;;
*)
  echo "usage: $0 start|stop DIR [GLANZER]" >&2
  exit 2
  ;;
esac
