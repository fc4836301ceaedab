#!/usr/bin/env bash
# Renders one stage of the play background from the shared drawing.
#   render_background.sh TEMPLATE.svg.in STAGES.txt STAGE OUT.png
set -euo pipefail
template=$1 table=$2 stage=$3 out=$4
fields=(SKY_TOP SKY_BOTTOM SUN SUN_X SUN_Y SUN_R GLOW_R STARS CLOUDS FAR SNOW MID NEAR WATER ACCENT)
row=$(awk -v s="$stage" '!/^#/ && $1 == s { $1 = ""; print }' "$table")
[ -n "$row" ] || { echo "stage $stage missing from $table" >&2; exit 1; }
read -r -a values <<<"$row"
[ ${#values[@]} -eq ${#fields[@]} ] || { echo "stage $stage: ${#values[@]} values, ${#fields[@]} wanted" >&2; exit 1; }
script=()
for i in "${!fields[@]}"; do script+=(-e "s|@${fields[$i]}@|${values[$i]}|g"); done
mkdir -p "$(dirname "$out")"
sed "${script[@]}" "$template" | rsvg-convert --format png --output "$out.tmp"
mv "$out.tmp" "$out"
