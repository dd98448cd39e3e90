#!/bin/sh
# Renders every SVG in assets/images/src/ to a PNG of the same name in assets/images/,
# at the size the SVG declares. Needs rsvg-convert (Debian: librsvg2-bin).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
src="$root/assets/images/src"
out="$root/assets/images"
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }
for svg in "$src"/*.svg; do
    png="$out/$(basename "$svg" .svg).png"
    rsvg-convert --format=png --output="$png" "$svg"
    echo "$png"
done
