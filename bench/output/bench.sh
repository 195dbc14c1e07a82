#!/usr/bin/env bash
# Saving a 3840 × 2160 screenshot as JPEG, GIF and BMP, each beside its anchor in this run.
set -euo pipefail
bin="${GLANZER_BIN_DIR:?}/bench/output"
work=$(mktemp -d "${GLANZER_BIN_DIR}/bench-output.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work}"

"$bin/bench_output_make_screenshot" "${GLANZER_SOURCE_DIR:?}/tests/fixtures/output/screenshot.png" "$work/screen.png"

source "$(dirname "$0")/../timing.sh"

"$bin/bench_output" "$work/screen.png" "$work" --benchmark_format=csv 2>/dev/null >"$work/results.csv"
# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,…
ms() { awk -F, -v n="\"$1/" 'index($1, n) == 1 { printf "%.1f", $3 }' "$work/results.csv"; }

jpeg=$(ms JpegSave)
jpeg_anchor=$(ms JpegAnchorBareTurboJpeg)
bmp=$(ms BmpSave)
bmp_anchor=$(ms BmpAnchorPlainWrite)
bmp_ready=$(ms BmpReadyBufferWrite)
gif=$(ms GifSave)
im_jpeg=$(best_ms convert "$work/screen.png" -quality 90 -sampling-factor 4:2:0 "$work/im.jpg")
im_gif=$(best_ms convert "$work/screen.png" -dither None "$work/im.gif")

psnr() { compare -metric PSNR "$work/screen.png" "$1" null: 2>&1 | awk '{ print $1 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%s processors, load average %s\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %10s   %-40s %10s   %s\n' "measure (3840x2160 screenshot)" "ms" "anchor" "ms" "ratio"
printf '%-44s %10s   %-40s %10s   %sx (goal <= 0.8)\n' "JPEG save: strips on every core + write" "$jpeg" \
  "bare TurboJPEG BGRX compress + write" "$jpeg_anchor" "$(ratio "$jpeg" "$jpeg_anchor")"
printf '%-44s %10s   %-40s %10s   %sx faster (goal >= 3)\n' "JPEG save" "$jpeg" \
  "convert -quality 90 -sampling-factor 4:2:0" "$im_jpeg" "$(ratio "$im_jpeg" "$jpeg")"
printf '%-44s %10s   %-40s %10s   %sx faster (goal >= 3)\n' "GIF save: BMP + GIF" "$gif" \
  "convert -dither None" "$im_gif" "$(ratio "$im_gif" "$gif")"
printf '%-44s %10s   %-40s %10s   %sx (goal <= 1.2)\n' "BMP save: rows streamed + write" "$bmp" \
  "plain write of the same bytes" "$bmp_anchor" \
  "$(ratio "$bmp" "$bmp_anchor")"
printf '%-44s %10s   %-40s %10s   %sx\n' "  (beside it)" "$bmp" "write of a buffer made once" "$bmp_ready" \
  "$(ratio "$bmp" "$bmp_ready")"
printf 'GIF PSNR: ours %s dB, ImageMagick -dither None %s dB (goal: within 1 dB or better)\n' \
  "$(psnr "$work/ours.gif")" "$(psnr "$work/im.gif")"
printf 'JPEG PSNR: ours %s dB, ImageMagick %s dB\n' "$(psnr "$work/ours.jpg")" "$(psnr "$work/im.jpg")"
