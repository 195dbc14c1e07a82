#!/usr/bin/env bash
# The soak: ROUNDS (default 1000) rounds of grab, save JPEG, save GIF, mail and erase in one
# Release process, on an X server of its own with a terminal and a clock on it, mailing to a
# local server that discards what it receives. Prints memory every 100 rounds, then what is
# left open or behind; the goal: memory flat after round 100 (growth under 5 %), no descriptor
# or file left. Then as many runs of the command line, each a process of its own (their peak
# memory, the X server's descriptors, files and processes left). Needs a Release build
# (GLANZER_BIN_DIR, default build/release).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
bin="${GLANZER_BIN_DIR:-$source_dir/build/release}/bench/soak/bench_soak"
rounds=${1:-1000}
if [ ! -x "$bin" ]; then
  echo "bench/soak/run.sh: $bin is missing; build the release preset first (scripts/bench does)" >&2
  exit 1
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ -n "${sink_pid:-}" ] && { exec 3>&-; wait "$sink_pid" 2>/dev/null || true; }
  [ -n "${tls_sink_pid:-}" ] && { exec 4>&-; wait "$tls_sink_pid" 2>/dev/null || true; }
  "$source_dir/tests/system/x_fixture.sh" stop "$work/x" >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$source_dir/tests/system/x_fixture.sh" start "$work/x" >/dev/null
export DISPLAY=":$(cat "$work/x/display")" XDG_RUNTIME_DIR="$work/x/runtime"
# Something on the screen that changes from one round to the next.
xterm -geometry 150x50+0+0 -e sh -c 'while :; do ls -l --color=always /usr/bin | shuf -n 48; sleep 1; done' 2>/dev/null &
pids+=($!)
xclock -update 1 -geometry 500x500+1300+200 2>/dev/null &
pids+=($!)

exec 3> >(/usr/bin/python3 "$source_dir/bench/mail/discard_sink.py" >"$work/port")
sink_pid=$!
for _ in $(seq 100); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.05; done
port=$(awk '{print $2}' "$work/port")

# Every tenth round also mails over STARTTLS with a login, to the recipes' TLS sink.
sh "$source_dir/tests/system/mail/make_certs.sh" "$work/certs" >/dev/null
exec 4> >(/usr/bin/python3 "$source_dir/bench/mail/smtp_tls_sink.py" --mode starttls \
  --cert "$work/certs/server.pem" --key "$work/certs/server.key" >"$work/tls-port")
tls_sink_pid=$!
for _ in $(seq 100); do grep -q READY "$work/tls-port" 2>/dev/null && break; sleep 0.05; done
export GLANZER_SOAK_TLS_PORT=$(awk '/READY/ {print $2}' "$work/tls-port") GLANZER_SOAK_TLS_CERT="$work/certs/server.pem"

mkdir "$work/saved" "$work/tmp"
echo "Soak: $rounds rounds of grab 1920x1080, save JPEG, save GIF, mail, erase; every tenth also mailed over STARTTLS with AUTH"
TMPDIR="$work/tmp" "$bin" "$port" "$work/saved" "$rounds"

echo "Soak: $rounds rounds of glanzer --screen -o x.png, one process each"
/usr/bin/python3 "$here/command_line_rounds.py" "$(dirname "$bin")/../../app/glanzer" "$work/cli" \
  "$(cat "$work/x/xvfb.pid")" "$rounds"
