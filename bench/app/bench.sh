#!/usr/bin/env bash
# Start-up: time from process start to the main window's first painted pixels, and the idle
# resident memory, beside a bare Qt window with the same widgets (the floor). Then the start
# over a settings file of 100,000 values and none of Glanzer's defaults (another version's file,
# or one edited by hand), which the first start completes.
set -u
bin=${GLANZER_BIN_DIR:?}
probe=$bin/bench/app/bench_startup_probe
runs=${RUNS:-7}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for i in $(seq "$runs"); do
  "$probe" Glanzer 2 "$bin/app/glanzer" >>"$tmp/glanzer"
  "$probe" Bare 2 "$bin/bench/app/bench_bare_window" >>"$tmp/bare"
done
awk 'BEGIN { print "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]"
             for (i = 0; i < 100000; i++) print "v" i "=texte " i }' >"$tmp/many.ini"
for i in $(seq "$runs"); do
  rm -rf "$tmp/many"
  mkdir -p "$tmp/many/glanzer"
  cp "$tmp/many.ini" "$tmp/many/glanzer/registry.ini"
  XDG_CONFIG_HOME=$tmp/many "$probe" Glanzer 0 "$bin/app/glanzer" >>"$tmp/glanzer-many"
done
m_ms=$(cut -d' ' -f1 "$tmp/glanzer-many" | median)
g_ms=$(cut -d' ' -f1 "$tmp/glanzer" | median); b_ms=$(cut -d' ' -f1 "$tmp/bare" | median)
g_kb=$(cut -d' ' -f2 "$tmp/glanzer" | median); b_kb=$(cut -d' ' -f2 "$tmp/bare" | median)
awk -v g="$g_ms" -v b="$b_ms" \
  'BEGIN { printf "start to first paint  glanzer %7.1f ms   bare window %7.1f ms   ratio %.2f (goal <= 1.3)\n", g, b, g / b }'
awk -v g="$g_kb" -v b="$b_kb" \
  'BEGIN { printf "idle resident memory  glanzer %7d KiB  bare window %7d KiB  ratio %.2f (goal <= 1.3)\n", g, b, g / b }'
awk -v m="$m_ms" -v b="$b_ms" \
  'BEGIN { printf "start, 100,000 values and no defaults  glanzer %7.1f ms   bare window %7.1f ms   ratio %.2f (goal < 1000 ms)\n", m, b, m / b }'
