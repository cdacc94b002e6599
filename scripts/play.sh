#!/usr/bin/env bash
# Installs what is missing, builds (with the demo songs), and starts strumdeck-gl on the songs
# folder beside it.
# Pass "d3d" as the first argument to start strumdeck-d3d instead; other arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRUMDECK_TESTS=OFF -DSTRUMDECK_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target strumdeck-gl strumdeck-d3d
program=strumdeck-gl
if [[ "${1:-}" == "d3d" ]]; then program=strumdeck-d3d; shift; fi
mkdir -p build/songs
cd build
exec "./$program" "$@"
