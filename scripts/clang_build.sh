#!/usr/bin/env bash
# Builds the model, the shared plug-in code (every source under src/) and the model tests with
# clang into ./build-clang, so that code GCC accepts and clang rejects fails here too; extra
# arguments name other targets ("all" for everything). Without optimisation: whether it compiles
# is the question, and the tests run on the GCC build.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
generator=()
if [[ ! -f build-clang/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=Debug \
  -DVANTOREL_BUILD_BENCHMARKS=OFF "${generator[@]}"
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(vantorel_model vantorel_rack_layout vantorel_model_tests)
  # The framework's module files are not ours to check and take most of the time: with Ninja
  # only the shared target's own files compile, otherwise the whole target builds.
  if [[ -f build-clang/build.ninja ]]; then
    mapfile -t own < <(ninja -C build-clang -t targets all |
      sed -n 's#^\(CMakeFiles/Vantorel\.dir/[^:]*\.o\):.*#\1#p' | grep -v '^CMakeFiles/Vantorel\.dir/usr/')
    targets+=("${own[@]}")
  else
    targets+=(Vantorel)
  fi
fi
cmake --build build-clang --parallel "$jobs" --target "${targets[@]}"
