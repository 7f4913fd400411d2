#!/usr/bin/env bash
# Configures and builds everything (model library, plug-in, standalone, tests, benchmarks)
# into ./build. Extra arguments name the targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
# A new build directory uses Ninja when it is there: it starts a program's files while the
# libraries it links are still compiling, where make waits for each library to finish. An
# existing build directory keeps the generator it was made with.
generator=()
if [[ ! -f build/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${generator[@]}"
cmake --build build --parallel "$jobs" ${1:+--target "$@"}
