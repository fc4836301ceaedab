#!/usr/bin/env bash
# Renders one tune to a seamless MP3 loop.
#   render_music.sh TUNE.abc SOUNDFONT.sf2 OUT.mp3
# The score plays its body twice (a repeat around all of it) and names the
# body's length in a "% loop-seconds: N" line. The second pass is cut out
# sample-exact: its start rings with the tail of the first pass, which is
# the tail of its own end, so the loop joins without a click or a gap.
set -euo pipefail
score=$1 font=$2 out=$3
rate=44100
seconds=$(sed -n 's/^% *loop-seconds: *\([0-9][0-9]*\) *$/\1/p' "$score" | head -n 1)
[ -n "$seconds" ] || { echo "$score: no '% loop-seconds: N' line" >&2; exit 1; }
frames=$((seconds * rate))
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
abc2midi "$score" -o "$tmp/tune.mid" -silent >/dev/null
# Chorus off: its sweep does not repeat with the tune, so the two passes
# would differ and the cut would click. Reverb is steady and stays.
fluidsynth -ni -q -C0 -g 0.5 -r $rate -F "$tmp/tune.wav" "$font" "$tmp/tune.mid" >/dev/null 2>&1
rendered=$(soxi -s "$tmp/tune.wav")
if [ "$rendered" -lt $((2 * frames)) ]; then
  echo "$score: rendered $rendered frames, the two passes need $((2 * frames))" >&2
  exit 1
fi
sox "$tmp/tune.wav" -b 16 "$tmp/loop.wav" trim "${frames}s" "${frames}s" gain -n -1
mkdir -p "$(dirname "$out")"
lame --quiet -V 4 "$tmp/loop.wav" "$out.tmp"
mv "$out.tmp" "$out"
