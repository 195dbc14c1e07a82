#!/usr/bin/env bash
# Start-up's settings lookups and one write in a file of 100,000 values, beside reading the
# same file and splitting it into lines; the 10,000-value figures show the growth is linear.
set -u
bin=${GLANZER_BIN_DIR:?}
"$bin/bench/platform/bench_settings_store" --benchmark_format=json --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | /usr/bin/python3 -c '
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(sys.stdin)["benchmarks"] if b["aggregate_name"] == "median"}
for n in (10000, 100000):
    floor = runs[f"SplitLinesFloor/{n}"]
    startup, write = runs[f"StartUpLookups/{n}"], runs[f"WriteOneValue/{n}"]
    # Start-up makes 7 lookups, each reading the whole file.
    print(f"settings, {n:>6} values  start-up lookups {startup:7.1f} ms   one write {write:7.1f} ms   "
          f"read + split lines {floor:6.2f} ms   ratio per lookup {startup / 7 / floor:.2f}, write {write / floor:.1f}"
          + (" (goal: write <= 3)" if n == 100000 else ""))
'
