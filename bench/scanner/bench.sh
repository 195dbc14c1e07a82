#!/usr/bin/env bash
# Scanner: one A4 colour page at 300 dpi from SANE's test backend, acquired through the
# program's scanner worker and written by the program's own BMP writer, beside scanimage
# writing the same page as PNM. Wall time (scanimage: its whole run; glanzer: from opening the
# device to the page in memory, and to the file written) and peak resident memory of the whole
# process (GNU time), medians of several runs.
set -u
bin=${GLANZER_BIN_DIR:?}
acquire=$bin/bench/scanner/bench_scanner_acquire
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir "$tmp/conf"
echo test >"$tmp/conf/dll.conf"
cat >"$tmp/conf/test.conf" <<'CONF'
number_of_devices 1
mode Color
depth 8
resolution 300.0
test-picture "Color pattern"
geometry_max 300.0
tl_x 0.0
tl_y 0.0
br_x 210.0
br_y 297.0
CONF
export SANE_CONFIG_DIR=$tmp/conf QT_QPA_PLATFORM=offscreen

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for i in $(seq "$runs"); do
  # The program's own figure leaves out Qt's start, which the running program has behind it.
  /usr/bin/time -f '%M' -o "$tmp/rss" "$acquire" "$tmp/page.bmp" "$bin/app/glanzer-scanner" >"$tmp/ms" 2>/dev/null ||
    { echo "bench_scanner_acquire failed" >&2; exit 1; }
  # Milliseconds to the page in memory and to the file written, then KiB.
  echo "$(cat "$tmp/ms") $(cat "$tmp/rss")" >>"$tmp/glanzer"
  /usr/bin/time -f '%e %M' -o "$tmp/time" sh -c "scanimage -d test:0 --format=pnm >'$tmp/page.pnm'" 2>/dev/null ||
    { echo "scanimage failed" >&2; exit 1; }
  awk '{printf "%d %d\n", $1 * 1000, $2}' "$tmp/time" >>"$tmp/scanimage"
done
size=$(identify -format '%w %h' "$tmp/page.bmp")
page_kb=$(echo "$size" | awk '{printf "%d", $1 * $2 * 3 / 1024}')
g_mem_ms=$(cut -d' ' -f1 "$tmp/glanzer" | median)
g_ms=$(cut -d' ' -f2 "$tmp/glanzer" | median); s_ms=$(cut -d' ' -f1 "$tmp/scanimage" | median)
g_kb=$(cut -d' ' -f3 "$tmp/glanzer" | median); s_kb=$(cut -d' ' -f2 "$tmp/scanimage" | median)
echo "page: $size pixels, $page_kb KiB of colour samples"
awk -v g="$g_ms" -v s="$s_ms" \
  'BEGIN { printf "A4 300 dpi to file     glanzer %6d ms    scanimage %6d ms    ratio %.2f (goal <= 1.1)\n", g, s, g / s }'
echo "  (glanzer's page in memory at $g_mem_ms ms)"
awk -v g="$g_kb" -v s="$s_kb" -v p="$page_kb" \
  'BEGIN { printf "peak resident memory   glanzer %6d KiB   scanimage %6d KiB   page x %.2f (goal < 3)\n", g, s, g / p }'
