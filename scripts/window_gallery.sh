#!/usr/bin/env bash
# Builds the window gallery and paints the main window into build/gallery/window-*.png.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j4 --target vantorel_window_gallery
./build/vantorel_window_gallery build/gallery
