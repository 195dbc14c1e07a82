#!/usr/bin/env bash
# Base64 against coreutils, and a whole send against curl, each pair measured in this run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
bin="$GLANZER_BIN_DIR/bench/mail"
work="$(mktemp -d)"
sink_pid=""
cleanup() {
  if [ -n "$sink_pid" ]; then
    exec 3>&-
    wait "$sink_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# best_of N wall|cpu command…: the shortest time of N runs in seconds, wall-clock or the
# command's own processor time (user + system), which other loads on the machine disturb less.
best_of() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys, time
n, kind, command = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
best = None
for _ in range(n):
    before, start = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    after, wall = resource.getrusage(resource.RUSAGE_CHILDREN), time.perf_counter() - start
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    t = wall if kind == "wall" else cpu
    best = t if best is None else min(best, t)
print(best)
PY
}

# --- EncodeBase64 on 50 MB against base64 -w 40 ---
head -c 50000000 /dev/urandom >"$work/input"
coreutils=$(best_of 5 cpu sh -c "base64 -w 40 <'$work/input' >/dev/null")
# Google Benchmark's rate is per processor second too.
"$bin/mail_base64_bench" --benchmark_format=json --benchmark_out="$work/b64.json" >/dev/null
ours=$(/usr/bin/python3 -c "import json; b=json.load(open('$work/b64.json'))['benchmarks'][0]; print(b['bytes_per_second'])")
/usr/bin/python3 - "$coreutils" "$ours" <<'PY'
import sys
coreutils_s, ours_bps = float(sys.argv[1]), float(sys.argv[2])
c = 50e6 / coreutils_s / 1e6
o = ours_bps / 1e6
print(f"EncodeBase64, 50 MB:        {o:8.0f} MB/s   coreutils base64 -w 40: {c:6.0f} MB/s (processor time)   ratio {o / c:.2f}x (goal >= 1.5x)")
PY

# --- Whole send of a 3840x2160 capture against curl, same sink ---
# Plain: our send against a bare TurboJPEG encode of the same picture plus curl's upload.
exec 3> >(/usr/bin/python3 "$here/discard_sink.py" >"$work/port")
sink_pid=$!
for _ in $(seq 100); do grep -q PORT "$work/port" 2>/dev/null && break; sleep 0.05; done
port=$(awk '{print $2}' "$work/port")
read -r send jpeg bare size < <("$bin/mail_send_bench" "$port" "$work/message.eml")
curl_s=$(best_of 5 wall curl -s "smtp://127.0.0.1:$port" --mail-from moi@example.org --mail-rcpt ami@example.net \
  -T "$work/message.eml")
/usr/bin/python3 - "$send" "$jpeg" "$bare" "$size" "$curl_s" <<'PY'
import sys
send, jpeg, bare, size, curl = (float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]),
                                float(sys.argv[5]))
print(f"Plain send of a 3840x2160 capture ({size / 1e6:.1f} MB message): {send * 1000:7.1f} ms "
      f"(of which JPEG {jpeg * 1000:.1f} ms)   bare TurboJPEG {bare * 1000:.1f} ms + curl {curl * 1000:.1f} ms "
      f"= {(bare + curl) * 1000:.1f} ms   ratio {send / (bare + curl):.2f}x (goal <= 1.0x)")
PY

# STARTTLS with AUTH: the recipes' threaded sink, its certificate from a private authority
# trusted for the send's process tree only.
mail_tests="$GLANZER_SOURCE_DIR/tests/system/mail"
sh "$mail_tests/make_certs.sh" "$work/certs" >/dev/null
/usr/bin/python3 "$here/smtp_tls_sink.py" --mode starttls --cert "$work/certs/server.pem" \
  --key "$work/certs/server.key" >"$work/tls-port" &
tls_pid=$!
trap 'kill "$tls_pid" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do grep -q READY "$work/tls-port" 2>/dev/null && break; sleep 0.05; done
tls_port=$(awk '/READY/{print $2}' "$work/tls-port")
read -r tls_send tls_jpeg tls_bare tls_size < <(sh "$mail_tests/with_test_ca.sh" "$work/certs/ca.pem" \
  "$bin/mail_send_bench" "$tls_port" "$work/tls-message.eml" starttls)
tls_curl=$(best_of 5 wall curl -s "smtp://127.0.0.1:$tls_port" --ssl-reqd --cacert "$work/certs/ca.pem" \
  --user tester:s3cret-Pa55 --mail-from moi@example.org --mail-rcpt ami@example.net -T "$work/tls-message.eml")
/usr/bin/python3 - "$tls_send" "$tls_bare" "$tls_size" "$tls_curl" <<'PY'
import sys
send, bare, size, curl = float(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
print(f"STARTTLS + AUTH send ({size / 1e6:.1f} MB message): {send * 1000:7.1f} ms   "
      f"curl --ssl-reqd {curl * 1000:.1f} ms + bare TurboJPEG {bare * 1000:.1f} ms = {(curl + bare) * 1000:.1f} ms   "
      f"ratio {send / (curl + bare):.2f}x (goal <= 1.2x)")
PY
