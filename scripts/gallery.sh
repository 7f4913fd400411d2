#!/usr/bin/env bash
# Builds the off-screen gallery and paints every registered editor view into build/gallery/*.png
# (each surface theme, each size, the gallery sounds). An optional argument keeps only the views
# whose name contains it: scripts/gallery.sh look-and-feel
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j4 --target vantorel_gallery
./build/vantorel_gallery "$PWD/build/gallery" "${1:-}"
