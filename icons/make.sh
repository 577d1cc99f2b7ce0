#!/usr/bin/env bash
# Renders the program's icons from icon.mvg (ImageMagick's vector format). Run by hand after
# changing the drawing; the results are committed.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

convert -background none -size 1024x1024 mvg:icon.mvg "$tmp/drawing.png"
png() { convert "$tmp/drawing.png" -filter Lanczos -resize "$1x$1" -strip -define png:exclude-chunks=date,time "PNG32:$2"; }
for s in 16 24 32 48 64 128 256 512 1024; do png "$s" "$tmp/$s.png"; done

cp "$tmp/32.png" 32x32.png
cp "$tmp/128.png" 128x128.png
cp "$tmp/256.png" 128x128@2x.png
convert "$tmp"/{16,24,32,48,64,256}.png -strip icon.ico

# icns: "icns", total length, then per image a type, its length (with the 8-byte head) and a PNG.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
body="$tmp/icns-body"
: >"$body"
for pair in ic07:128 ic08:256 ic09:512 ic10:1024; do
  type=${pair%%:*} file="$tmp/${pair##*:}.png"
  { printf '%s' "$type"; be32 $(($(stat -c %s "$file") + 8)); cat "$file"; } >>"$body"
done
{ printf 'icns'; be32 $(($(stat -c %s "$body") + 8)); cat "$body"; } >icon.icns
