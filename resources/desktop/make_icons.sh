#!/usr/bin/env bash
# Draws the application icon at 512 px with ImageMagick and writes the hicolor sizes the
# desktop entry uses. The PNGs are committed; run this only to change the drawing.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

convert -size 512x512 xc:none \
  \( -size 448x448 gradient:'#4f9cf9-#1d4ed8' \
     \( -size 448x448 xc:none -fill white -draw "roundrectangle 0,0 447,447 96,96" \) \
     -compose DstIn -composite \) -geometry +32+32 -compose Over -composite \
  -fill white \
  -draw "rectangle 100,100 196,126" -draw "rectangle 100,100 126,196" \
  -draw "rectangle 316,100 412,126" -draw "rectangle 386,100 412,196" \
  -draw "rectangle 100,386 196,412" -draw "rectangle 100,316 126,412" \
  -draw "rectangle 316,386 412,412" -draw "rectangle 386,316 412,412" \
  -draw "circle 256,256 256,166" -fill '#1d4ed8' -draw "circle 256,256 256,196" \
  -fill white -draw "circle 284,228 284,212" "$work/master.png"

for size in 16 24 32 48 64 128 256; do
  mkdir -p "icons/${size}x${size}"
  convert "$work/master.png" -filter Lanczos -resize "${size}x${size}" -depth 8 -strip "icons/${size}x${size}/glanzer.png"
done
