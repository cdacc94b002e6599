#!/usr/bin/env bash
# Fuzzes the MIDI note reader and chart builder with libFuzzer: scripts/fuzz-midi.sh [seconds]
# (default 300). Builds build-fuzz/fuzz_midi_notes with clang and AddressSanitizer, seeds the
# corpus from the fixture songs when present, and leaves any crashing input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
out=build-fuzz
mkdir -p "$out/corpus"

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=undefined -I.)
# The builder walks up to 131072 rows per chart: comparison tracing there would slow every run
# threefold for no guidance, so it keeps only edge coverage.
clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp \
  -c chart/chart_builder.cpp -o "$out/chart_builder.o"
clang++ "${flags[@]}" -fsanitize=fuzzer \
  tests/chart/fuzz_midi_notes.cpp chart/midi_reader.cpp core/game_state.cpp \
  "$out/chart_builder.o" -o "$out/fuzz_midi_notes"

# Seeds: each fixture chart under a few part, style and difficulty bytes (see the harness).
fixtures=../shared/fixtures/songs
if [[ -d "$fixtures" ]]; then
  n=0
  while IFS= read -r -d '' chart; do
    for mode in 00 31 26 3f; do
      { printf "\\x$mode"; cat "$chart"; } >"$out/corpus/seed-$n-$mode"
    done
    n=$((n + 1))
  done < <(find "$fixtures" -name notes.mid -print0)
fi
printf '\x00MThd\x00\x00\x00\x06\x00\x01\x00\x03\x01\xe0' >"$out/corpus/seed-header"

# -max_len 8192 cuts the fixture seeds to their first 8 KB and keeps each run short.
"$out/fuzz_midi_notes" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus"
