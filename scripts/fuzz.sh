#!/usr/bin/env bash
# Builds and runs the libFuzzer harnesses of every reader of outside input:
#   scripts/fuzz.sh [seconds] [harness...]
# seconds (default 60) is each harness's run; no names runs them all. Builds with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer under build-fuzz/<harness>/, runs up to
# FUZZ_JOBS harnesses at once (default: the processor count), prints one line per harness and
# exits non-zero when any build fails or any harness finds a crash, a hang (an input that takes
# more than 2 s is a time-out) or a memory blow-up;
# the input that did it stays in build-fuzz/<harness>/. Each harness keeps the corpus it grew
# in build-fuzz/<harness>/corpus and starts from it and from tests/fuzz_seeds/<harness>/.
# Harnesses: midi_notes song_ini title_txt bmp sprite_pack save_files options_file replay_file server_reply
# client_reply game_state. CI runs `scripts/fuzz.sh 60`; a longer local search is for example
# `scripts/fuzz.sh 3600`, or `scripts/fuzz.sh 600 bmp sprite_pack` for some of them. A found
# input replays with `build-fuzz/<harness>/fuzz_<harness> <input>`.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-fuzz
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ && $seconds -gt 0 ]] || { echo "usage: $0 [seconds] [harness...]" >&2; exit 2; }
shift $(($# > 0 ? 1 : 0))
harnesses=(midi_notes song_ini title_txt bmp sprite_pack save_files options_file replay_file server_reply client_reply game_state)
(($# == 0)) || harnesses=("$@")
parallel=${FUZZ_JOBS:-$(nproc)}
fixtures=$root/../shared/fixtures/songs
# The library harnesses write each input to a file in a temporary folder: a memory file system
# makes that about seven times faster.
scratch=/dev/shm
[[ -d $scratch && -w $scratch ]] || scratch=${TMPDIR:-/tmp}

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=all -I"$root")
# The link's pacing sleeps (5 to 500 ms a reply) are routed to a no-op in the link harnesses.
link=(-Wl,--wrap=_Z5Sleepj tests/online/fuzz_link_support.cpp online/link_state.cpp
      online/link_packets.cpp platform/os_sockets.cpp platform/os_threads.cpp -lpthread)

# Builds build-fuzz/$1/fuzz_$1 from the harness and the code it reads with; the compiler's
# messages go to build-fuzz/$1/build.log.
build() {
  local name=$1 dir=$out/$1
  compile "$name" "$dir" "$dir/fuzz_$name" >"$dir/build.log" 2>&1 || {
    echo "$name: build failed:" >&2
    cat "$dir/build.log" >&2
    return 1
  }
}

compile() {
  local name=$1 dir=$2 binary=$3
  case $name in
    midi_notes)
      # The builder walks up to 131072 rows per chart: comparison tracing there would slow
      # every run threefold for no guidance, so it keeps only edge coverage.
      clang++ "${flags[@]}" -fsanitize=fuzzer-no-link -fno-sanitize-coverage=trace-cmp \
        -c chart/chart_builder.cpp -o "$dir/chart_builder.o" &&
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/chart/fuzz_midi_notes.cpp chart/midi_reader.cpp core/file_reading.cpp platform/os_files.cpp \
        core/game_state.cpp "$dir/chart_builder.o" -o "$binary" ;;
    song_ini | title_txt)
      clang++ "${flags[@]}" -fsanitize=fuzzer "tests/library/fuzz_$name.cpp" library/song_library.cpp platform/folder_listing.cpp core/file_reading.cpp platform/os_files.cpp \
        core/game_state.cpp -o "$binary" ;;
    save_files)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/library/fuzz_save_files.cpp library/save_files.cpp \
        library/settings_image.cpp library/options_file.cpp library/crc32.cpp core/file_reading.cpp platform/os_files.cpp core/game_state.cpp -o "$binary" ;;
    options_file)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/library/fuzz_options_file.cpp library/options_file.cpp library/crc32.cpp \
        library/save_files.cpp library/settings_image.cpp core/file_reading.cpp platform/os_files.cpp core/game_state.cpp -o "$binary" ;;
    replay_file)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/library/fuzz_replay_file.cpp library/replay_file.cpp \
        library/crc32.cpp library/save_files.cpp library/settings_image.cpp library/options_file.cpp \
        core/file_reading.cpp platform/os_files.cpp core/game_state.cpp -o "$binary" ;;
    bmp)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/render/fuzz_bmp.cpp render/bmp_decoder.cpp -o "$binary" ;;
    sprite_pack)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/render/fuzz_sprite_pack.cpp render/sprite_pack.cpp \
        -o "$binary" ;;
    server_reply)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/online/fuzz_server_reply.cpp "${link[@]}" -o "$binary" ;;
    client_reply)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/online/fuzz_client_reply.cpp library/song_library.cpp platform/folder_listing.cpp core/file_reading.cpp platform/os_files.cpp \
        core/game_state.cpp "${link[@]}" -o "$binary" ;;
    game_state)
      clang++ "${flags[@]}" -fsanitize=fuzzer tests/online/fuzz_game_state.cpp online/game_state_exchange.cpp \
        online/net_link.cpp online/link_server.cpp online/link_client.cpp library/song_library.cpp platform/folder_listing.cpp core/file_reading.cpp platform/os_files.cpp \
        core/game_state.cpp gameplay/scoring.cpp gameplay/play_requests.cpp input/controller_words.cpp \
        chart/chart_builder.cpp "${link[@]}" -o "$binary" ;;
    *) echo "no such harness" ; return 1 ;;
  esac
}

# Longest input each harness is given: past every field its reader looks at, short enough to
# keep runs fast (-max_len 8192 cuts the fixture charts to their first 8 KB).
max_len() {
  case $1 in
    midi_notes) echo 8192 ;;
    song_ini) echo 6144 ;;     # three of the reader's 2048-byte blocks
    title_txt) echo 256 ;;
    bmp | sprite_pack) echo 20000 ;;
    save_files) echo 2600 ;;   # the online file whole; the longer scores file comes zero-padded
    options_file) echo 4200 ;; # past the loader's 4 KB limit
    replay_file) echo 4096 ;;  # the header, the results and 74 frames, or an online run of a few
    *) echo 520 ;;             # two 256-byte game-state rings and the setup byte
  esac
}

# Seeds from the fixture songs, when present: each chart under a few part, style and
# difficulty bytes (see the harness), and each song.ini and title.txt as it is.
fixture_seeds() {
  local name=$1 dir=$out/$1/fixtures n=0 file mode
  rm -rf "$dir"
  mkdir -p "$dir"
  [[ -d $fixtures ]] || return 0
  case $name in
    midi_notes)
      while IFS= read -r -d '' file; do
        for mode in 00 31 26 3f; do { printf "\\x$mode"; cat "$file"; } >"$dir/seed-$n-$mode"; done
        n=$((n + 1))
      done < <(find "$fixtures" -name notes.mid -print0) ;;
    song_ini | title_txt)
      while IFS= read -r -d '' file; do cp "$file" "$dir/seed-$n"; n=$((n + 1)); done \
        < <(find "$fixtures" -name "${name/_/.}" -print0) ;;
  esac
}

# Runs one built harness for $seconds; its output goes to build-fuzz/<harness>/fuzz.log. Its
# temporary files go in a folder of its own, removed afterwards even when the harness crashed.
run() {
  local name=$1 dir=$out/$1 temporary code=0
  mkdir -p "$dir/corpus"
  fixture_seeds "$name"
  rm -f "$dir"/crash-* "$dir"/timeout-* "$dir"/oom-* "$dir"/leak-*
  temporary=$(mktemp -d "$scratch/strumdeck-fuzz-$name-XXXXXX")
  TMPDIR=$temporary "$dir/fuzz_$name" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
    -timeout=2 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" \
    "$root/tests/fuzz_seeds/$name" "$dir/fixtures" >"$dir/fuzz.log" 2>&1 || code=$?
  rm -rf "$temporary"
  return $code
}

# One line: runs and coverage from the log, and what the run left.
summary() {
  local name=$1 status=$2 dir=$out/$1 log=$out/$1/fuzz.log
  local runs cov artifact result
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)  # none when a seed crashed
  artifact=$(ls "$dir"/crash-* "$dir"/timeout-* "$dir"/oom-* "$dir"/leak-* 2>/dev/null | head -1 || true)
  if [[ $status -eq 0 ]]; then result=ok
  elif [[ -n $artifact ]]; then result="FAILED: ${artifact#"$root"/} (see ${log#"$root"/})"
  else result="FAILED: exit $status (see ${log#"$root"/})"
  fi
  printf '%-13s runs %-9s %-22s %s\n' "$name" "${runs:-?}" "${cov:-cov: ?}" "$result"
}

# Runs "$1 name" for every harness, at most $parallel at once; prints "ok name" or
# "failed:<status> name" as each ends.
for_each() {
  local step=$1 name
  for name in "${harnesses[@]}"; do
    while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
    (if "$step" "$name"; then echo "ok $name"; else echo "failed:$? $name"; fi) &
  done
  wait
}

for name in "${harnesses[@]}"; do mkdir -p "$out/$name"; done
status=0
built=()
while read -r result name; do
  if [[ $result == ok ]]; then built+=("$name")
  else status=1
  fi
done < <(for_each build)
harnesses=("${built[@]}")
((${#harnesses[@]} > 0)) || exit 1

echo "fuzzing ${harnesses[*]} for $seconds s each, $parallel at once"
while read -r result name; do
  code=0
  [[ $result == ok ]] || code=${result#failed:}
  summary "$name" "$code"
  ((code == 0)) || status=1
done < <(for_each run)
exit $status
