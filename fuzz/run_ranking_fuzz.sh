#!/usr/bin/env bash
# Builds the ranking file's fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs it for a bounded time.
# Usage: fuzz/run_ranking_fuzz.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build-fuzz}
clang=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$clang" ]; then
  echo "fuzz: clang++ not found (scripts/deps --test installs it)" >&2
  exit 1
fi
mkdir -p "$out/corpus"
"$clang" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I. $(pkg-config --cflags sdl2) \
  fuzz/ranking_fuzz.cpp fuzz/recording_platform.cpp \
  shell/ranking.cpp shell/ranking_screen.cpp shell/palette.cpp platform/text_encoding.cpp \
  -o "$out/ranking_fuzz"
# Seeds: no bytes, the default table's first entry and a whole table of zeros.
: > "$out/corpus/empty"
printf '\x42\x30\x00\x00\x44\x30\x00\x00\x46\x30\x00\x00\x88\x13\x00\x00\xb8\x0b\x00\x00\x2c\x01\x00\x00' > "$out/corpus/first-entry"
head -c 120 /dev/zero > "$out/corpus/zeros"
"$out/ranking_fuzz" -max_total_time="$seconds" -max_len=512 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus" 2>&1 | grep -E "^(stat::|Done|INFO: Seed|==|SUMMARY|ranking fuzz)|ERROR|runtime error" || true
# grep hides libFuzzer's progress lines; the fuzzer's own status decides.
exit "${PIPESTATUS[0]}"
