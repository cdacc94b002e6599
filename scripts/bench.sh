#!/usr/bin/env bash
# Builds the benchmarks optimised and runs every one of them headless, then the whole-program
# figures of both games (bench/whole_program): scripts/bench.sh [--quick] [--in DIR] [args for each
# Google Benchmark program].
# --quick gives each benchmark a short minimum time and the whole-program run a short song.
# --in DIR runs the benchmarks of an existing build folder as it is configured (the test
# command passes its own build, so that CI compiles the game once less) instead of the Release
# build in STRUMDECK_BENCH_DIR (default build-bench). STRUMDECK_JOBS sets the build's parallel
# jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
quick=()
whole=()
if [[ "${1:-}" == "--quick" ]]; then
  shift
  quick=(--benchmark_min_time=0.01)
  whole=(--quick)
fi
./scripts/install-deps.sh
if [[ "${1:-}" == "--in" && -n "${2:-}" ]]; then
  build=$2
  shift 2
  [[ -f "$build/CMakeCache.txt" ]] || { echo "bench.sh: $build is not a configured build folder" >&2; exit 2; }
else
  build="${STRUMDECK_BENCH_DIR:-build-bench}"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTRUMDECK_TESTS=OFF \
    -DSTRUMDECK_DEMO_SONGS=OFF >/dev/null
fi
cmake --build "$build" -j"${STRUMDECK_JOBS:-$(nproc)}"
for program in $(find "$build/bench" -maxdepth 2 -type f -executable -name '*_bench' | sort); do
  [[ "$program" == */whole_program_bench ]] && continue
  echo "== $program"
  ./scripts/headless.sh "$program" "${quick[@]}" "$@"
done
# Each program gets an Xvfb of its own; the table is Markdown.
echo "== $build/bench/whole_program/whole_program_bench"
"$build/bench/whole_program/whole_program_bench" "${whole[@]}"
