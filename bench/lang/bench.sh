#!/usr/bin/env bash
# Loading one language of the shipped file, beside reading it and splitting it into lines.
set -u
bin=${GLANZER_BIN_DIR:?}
"$bin/bench/lang/bench_lang_file" --benchmark_format=json --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>/dev/null | /usr/bin/python3 -c '
import json, sys
runs = {b["run_name"]: b["real_time"] for b in json.load(sys.stdin)["benchmarks"] if b["aggregate_name"] == "median"}
ours, floor = runs["LoadOneLanguage"], runs["SplitLinesFloor"]
print(f"load one language of the shipped file  glanzer {ours / 1000:7.1f} us   read + split lines {floor / 1000:7.1f} us   ratio {ours / floor:.2f}")
'
