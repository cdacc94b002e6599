#!/usr/bin/env bash
# Regenerates the built-in catalogue (assets/generated/*.cpp), assets/contact_sheet.png and the
# desktop icons (assets/icons) with tools/assetgen: generate-assets.sh [build folder, default build-tools].
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-tools}"
cmake -S . -B "$build" -G Ninja -DSTRUMDECK_TESTS=OFF -DSTRUMDECK_BENCH=OFF >/dev/null
cmake --build "$build" --target strumdeck-assetgen
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/tools/strumdeck-assetgen" "$out"
rm -rf assets/generated assets/icons
mv "$out/generated" assets/generated
mv "$out/icons" assets/icons
mv "$out/contact_sheet.png" assets/contact_sheet.png
echo "generate-assets.sh: assets/generated, assets/icons and assets/contact_sheet.png rewritten"
