#!/usr/bin/env bash
# Fuzzes the readers of outside bytes with libFuzzer. Builds every fuzz target with clang, with
# AddressSanitizer and UndefinedBehaviorSanitizer on for every file, into ./build-fuzz, then runs
# each target for SECONDS seconds (default 60) starting from a copy of its seed corpus, in
# build-fuzz/corpus/<target>/: fuzz/corpus is never written to. An input that crashes, hangs or
# trips a sanitizer lands in build-fuzz/findings/<target>/; once the fault is mended, copy it into
# fuzz/corpus/<target>/ under a name that says what it holds, so the replay tests keep it.
#
# Usage: scripts/fuzz.sh [SECONDS [TARGET...]]    (targets: the names of fuzz/*_fuzz.cpp)
# JOBS=n runs n targets side by side (default 1); BUILD_JOBS=n limits the compile jobs.
# Exits with 1 when any target reported a finding; each run's log is in build-fuzz/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
if (($# > 0)); then shift; fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" .cpp)
    targets+=("$name")
  done
fi
jobs=${JOBS:-1}
build_jobs=${BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}

scripts/install_deps.sh

# libFuzzer and the sanitizers' runtimes are a package of their own beside clang.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
  2>/dev/null; then
  echo "Installing: libclang-rt-dev"
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; else sudo=""; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends libclang-rt-dev
fi

# Every file carries the fuzzer's coverage hooks and the sanitizers; only the fuzz programs link
# libFuzzer's driver. Undefined behaviour stops the run like a crash does.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
flags+=" -fno-omit-frame-pointer -g"
generator=()
if [[ ! -f build-fuzz/CMakeCache.txt ]] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTOREL_FUZZERS=ON -DVANTOREL_BUILD_BENCHMARKS=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "${generator[@]}"
cmake --build build-fuzz --parallel "$build_jobs" --target "${targets[@]}"

mkdir -p build-fuzz/logs
run() {
  local target=$1
  local corpus=build-fuzz/corpus/$target
  local findings=build-fuzz/findings/$target
  rm -rf "$corpus"
  mkdir -p "$corpus" "$findings"
  cp -R "fuzz/corpus/$target/." "$corpus/"
  # A reader that takes more than ten seconds over one small input counts as hung.
  if build-fuzz/"$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"build-fuzz/logs/$target.log" 2>&1; then
    echo "$target: $(grep -m1 'stat::number_of_executed_units' "build-fuzz/logs/$target.log" |
      awk '{print $2}') inputs, no finding"
  else
    echo "$target: FINDING, see build-fuzz/logs/$target.log and $findings/"
    return 1
  fi
}

failed=0
pids=()
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do sleep 1; done
  run "$target" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit "$failed"
