#!/usr/bin/env bash
# Builds the two reference screen programs and writes the reference scene from both builds as
# PNG files: scripts/reference-screens.sh [--screens] [folder] (default build/screens).
# --screens also runs the screen comparison (tests/render/screens, about 75 s) and copies every
# screen it captured from both programs into <folder>/<program>/.
set -euo pipefail
cd "$(dirname "$0")/.."
screens=0
if [[ "${1:-}" == "--screens" ]]; then
  screens=1
  shift
fi
out="${1:-build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake -S . -B build -G Ninja >/dev/null
targets=(reference_screen_gl reference_screen_d3d9)
[[ $screens == 1 ]] && targets+=(screen_compare_test)
cmake --build build -j4 --target "${targets[@]}"

programs=build/tests/render/backends
for backend in gl d3d9; do
  ./scripts/headless.sh "$programs/reference_screen_$backend" "$out/reference_$backend.ppm"
  /usr/bin/convert "$out/reference_$backend.ppm" "$out/reference_$backend.png"
  rm "$out/reference_$backend.ppm"
  echo "$out/reference_$backend.png"
done

if [[ $screens == 1 ]]; then
  # Each program runs on an Xvfb of its own; the test prints the differing pixels per screen.
  status=0
  (cd build/tests/render/screens && ./screen_compare_test) | grep 'differing pixels' || status=1
  for program in strumdeck-gl strumdeck-d3d; do
    mkdir -p "$out/$program"
    cp build/tests/render/screens/screen_compare_output/$program/*.png "$out/$program/"
    echo "$out/$program/"
  done
  exit $status
fi
