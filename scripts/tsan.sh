#!/usr/bin/env bash
# Builds the tests labelled tsan under ThreadSanitizer and runs them; exits non-zero on a race.
# Some of them open SDL's audio device: run it under scripts/headless.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
root=$PWD
build=$root/build-tsan-all
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRUMDECK_SANITIZE=thread \
  -DSTRUMDECK_BENCH=OFF -DSTRUMDECK_DEMO_SONGS=OFF >/dev/null
cd "$build"
# The tests are named after their programs, so only those programs are built.
mapfile -t targets < <(ctest -L tsan -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: *//p')
[[ ${#targets[@]} -gt 0 ]] || { echo "tsan.sh: no tests labelled tsan" >&2; exit 1; }
cmake --build . -j"$jobs" --target "${targets[@]}"
# halt_on_error: the first race fails the test at once with the sanitizer's exit status. Reports
# also go to files, one per reporting process, and any file fails the run; nothing is suppressed.
# The tests with a window draw through Mesa's llvmpipe,
# whose worker threads hand over through futexes the sanitizer cannot see: LP_NUM_THREADS=0 has
# it rasterize on the drawing thread, so the only threads left are the game's and SDL's.
reports=$build/sanitizer-reports
rm -rf "$reports" && mkdir -p "$reports"
status=0
LP_NUM_THREADS=0 \
TSAN_OPTIONS="halt_on_error=1 log_path=$reports/tsan ${TSAN_OPTIONS:-}" \
  ctest -L tsan -j"$jobs" --output-on-failure || status=1
shopt -s nullglob
found=("$reports"/*)
if ((${#found[@]} > 0)); then
  echo "tsan.sh: ${#found[@]} sanitizer report(s):" >&2
  for f in "${found[@]}"; do echo "== $f" >&2; cat "$f" >&2; done
  status=1
fi
exit $status
