#!/usr/bin/env bash
# From a fresh machine: installs what is missing, builds everything and runs every test, then
# checks that the model and the plug-in code also compile with clang.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure --parallel "$jobs" "$@"
scripts/clang_build.sh
