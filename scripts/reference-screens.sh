#!/usr/bin/env bash
# Builds the two reference screen programs and writes the reference scene from both builds as
# PNG files: scripts/reference-screens.sh [folder] (default build/screens).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screens}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j4 --target reference_screen_gl reference_screen_d3d9

programs=build/tests/render/backends
for backend in gl d3d9; do
  ./scripts/headless.sh "$programs/reference_screen_$backend" "$out/reference_$backend.ppm"
  /usr/bin/convert "$out/reference_$backend.ppm" "$out/reference_$backend.png"
  rm "$out/reference_$backend.ppm"
  echo "$out/reference_$backend.png"
done
