#!/usr/bin/env bash
# From a fresh machine: installs what is missing, builds, and starts the standalone instrument.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
scripts/build.sh Vantorel_Standalone Vantorel_VST3
echo "VST3 bundle: $(pwd)/build/Vantorel_artefacts/Release/VST3/Vantorel.vst3"
exec build/Vantorel_artefacts/Release/Standalone/Vantorel "$@"
