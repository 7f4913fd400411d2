#!/usr/bin/env bash
# Configures and builds everything (model library, plug-in, standalone, tests, benchmarks)
# into ./build. Extra arguments name the targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$jobs" ${1:+--target "$@"}
