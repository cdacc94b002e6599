#!/usr/bin/env bash
# Builds the tests labelled tsan under ThreadSanitizer and runs them; exits non-zero on a race.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRUMDECK_SANITIZE=thread \
  -DSTRUMDECK_BENCH=OFF -DSTRUMDECK_DEMO_SONGS=OFF >/dev/null
cd build-tsan
# The tests are named after their programs, so only those programs are built.
mapfile -t targets < <(ctest -L tsan -N | sed -n 's/^ *Test *#[0-9]*: *//p')
[[ ${#targets[@]} -gt 0 ]] || { echo "tsan.sh: no tests labelled tsan" >&2; exit 1; }
cmake --build . -j"$jobs" --target "${targets[@]}"
# halt_on_error: the first race fails the test at once with the sanitizer's exit status.
TSAN_OPTIONS="halt_on_error=1 ${TSAN_OPTIONS:-}" ctest -L tsan -j"$jobs" --output-on-failure
