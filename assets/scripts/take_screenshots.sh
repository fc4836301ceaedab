#!/usr/bin/env bash
# Takes the README's screenshots with the replay tool, in a scratch folder
# that borrows the game's assets and dictionary, so the game folder's
# ranking is left as it is.
#   take_screenshots.sh REPLAY GAME_DIR PLAY_INPUT OUT_DIR
set -euo pipefail
replay=$1 game=$2 input=$3 out=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ln -s "$(cd "$game" && pwd)/Assets" "$scratch/Assets"
ln -s "$(cd "$game" && pwd)/Orvalis.db" "$scratch/Orvalis.db"
mkdir -p "$out"
# Play with a word shown (the play input above).
"$replay" --dir "$scratch" --frames 3701 --input "$input" --shot "3700=$out/play.png"
# The attract cycle's ranking, with the default table, on a frame of the
# blinking prompt (its 20th): the table reads through it.
rm -f "$scratch/savedata"
"$replay" --dir "$scratch" --frames 1315 --shot "1314=$out/ranking.png"
