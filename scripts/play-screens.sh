#!/usr/bin/env bash
# Plays a song in both programs headless, with SDL's disk audio driver and the scripted perfect
# player, and writes the frame each draws when the song reaches one chart row as PNG:
#   scripts/play-screens.sh [--song FOLDER] [--row N] [folder]
# The song defaults to the generated demo song (tests/gameplay/play_frames/demo_song.cpp), caught
# while its sustained chord is held; FOLDER is any song folder played on EXPERT, for example one
# under ../shared/fixtures/songs. The screenshots go to folder (default build/screens). The
# programs are built in build/, or in the folder STRUMDECK_BUILD_DIR names.
set -euo pipefail
cd "$(dirname "$0")/.."
options=()
out=build/screens
while [[ $# -gt 0 ]]; do
  case "$1" in
    --song | --row)
      [[ $# -ge 2 ]] || { echo "play-screens.sh: $1 needs a value" >&2; exit 2; }
      options+=("$1" "$2")
      shift 2
      ;;
    *)
      out="$1"
      shift
      ;;
  esac
done
mkdir -p "$out"
out="$(cd "$out" && pwd)"

./scripts/install-deps.sh
build="${STRUMDECK_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DSTRUMDECK_TESTS=ON >/dev/null
cmake --build "$build" -j4 --target play_frames_gl play_frames_d3d9

programs="$build/tests/gameplay"
for backend in gl d3d9; do
  ./scripts/headless.sh "$programs/play_frames_$backend" "$out/play_$backend.ppm" "${options[@]}" |
    grep '^play_frames:' || true
  [[ -s "$out/play_$backend.ppm" ]] || { echo "play-screens.sh: no frame from $backend" >&2; exit 1; }
  /usr/bin/convert "$out/play_$backend.ppm" "$out/play_$backend.png"
  rm "$out/play_$backend.ppm"
  echo "$out/play_$backend.png"
done
