#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite headless.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

# The Wine tests (label windows) run the Windows programs built into build-windows below.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTRUMDECK_WINDOWS_BUILD="$PWD/build-windows" >/dev/null
cmake --build build -j"$jobs"

# The Windows programs, cross-built from Debian's source packages (the libraries only when
# their versions change).
JOBS=$jobs ./scripts/build-windows.sh build-windows >/dev/null

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
./scripts/asan.sh

# The threaded tests (stream reader, audio hand-over, worker, frame clock, online link) under
# ThreadSanitizer.
./scripts/headless.sh ./scripts/tsan.sh | tail -n 3

# Every reader of outside input under libFuzzer, a minute each; at least five at once, so that
# on a 2-core machine the nine take two minutes, not five.
FUZZ_JOBS=$((jobs > 5 ? jobs : 5)) ./scripts/fuzz.sh 60

# Everything else but the scripted player's runs.
(cd build && ../scripts/headless.sh ctest -LE player -j"$jobs" --output-on-failure --timeout 600)

# The scripted player's runs (about 10.5 minutes), with nothing else beside them: they play in
# real time. A run that fails while the game lost frame ticks (a shared host slowed the machine)
# is played again inside the test, up to three times in all.
(cd build && ../scripts/headless.sh ctest -L player --output-on-failure)

# The benchmarks and the whole-program figures, briefly, from the build above.
./scripts/bench.sh --quick --in build
