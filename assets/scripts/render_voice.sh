#!/usr/bin/env bash
# Renders one voice or effect clip from its recipe.
#   render_voice.sh CLIPS.txt NAME OUT.wav
set -euo pipefail
table=$1 name=$2 out=$3
line=$(awk -F'|' -v n="$name" '!/^#/ && NF >= 3 { k = $1; gsub(/ /, "", k); if (k == n) print }' "$table")
[ -n "$line" ] || { echo "clip $name missing from $table" >&2; exit 1; }
IFS='|' read -r _ source effects <<<"$line"
read -r -a src <<<"$source"
read -r -a fx <<<"$effects"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case ${src[0]} in
  speak)
    espeak-ng -v "${src[1]}" -s "${src[2]}" -p "${src[3]}" -w "$tmp/raw.wav" "${src[*]:4}"
    sox "$tmp/raw.wav" -r 44100 "$tmp/shaped.wav" "${fx[@]}" ;;
  synth)
    sox -n -r 44100 -b 16 -c "${src[1]}" "$tmp/shaped.wav" synth "${src[@]:2}" "${fx[@]}" ;;
  *) echo "clip $name: unknown source ${src[0]}" >&2; exit 1 ;;
esac
mkdir -p "$(dirname "$out")"
sox "$tmp/shaped.wav" -r 44100 -b 16 -c 1 "$out.tmp.wav" norm -1
mv "$out.tmp.wav" "$out"
