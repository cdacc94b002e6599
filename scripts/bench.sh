#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs every one of them, headless; extra args go to each.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRUMDECK_TESTS=OFF \
  -DSTRUMDECK_DEMO_SONGS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)"
for program in $(find build-bench/bench -maxdepth 2 -type f -executable -name '*_bench' | sort); do
  echo "== $program"
  ./scripts/headless.sh "$program" "$@"
done
