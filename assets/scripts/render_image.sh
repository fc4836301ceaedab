#!/usr/bin/env bash
# Renders one SVG source to a PNG with its alpha channel.
#   render_image.sh SOURCE.svg OUT.png [WIDTH HEIGHT]
# With a size the drawing is scaled to it (the window icon's four sizes).
set -euo pipefail
source=$1 out=$2
mkdir -p "$(dirname "$out")"
if [ $# -ge 4 ]; then
  rsvg-convert --width "$3" --height "$4" --format png --output "$out.tmp" "$source"
else
  rsvg-convert --format png --output "$out.tmp" "$source"
fi
mv "$out.tmp" "$out"
