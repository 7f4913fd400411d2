#!/bin/bash
# Measures what the standalone instrument's window costs while nothing moves, against a bare
# framework window as the floor. Both run side by side on the current display (run it under
# xvfb-run -a), each with a temporary home so no user file is read or written; after a settling
# time the processes' CPU time is read from /proc over the measuring time.
#
#   scripts/idle_cost.sh <floor program> <standalone program> [seconds] [allowed percent]
#
# Prints both costs as percent of one core and fails when the instrument's exceeds the floor's by
# the allowed percent (1 by default) or more in each of three rounds.
set -euo pipefail

floor_program=$1
instrument_program=$2
seconds=${3:-15}
allowed=${4:-1}
settle=10

home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

start() {
  local name=$1
  shift
  mkdir -p "$home/$name"
  HOME="$home/$name" XDG_CONFIG_HOME="$home/$name/.config" XDG_DATA_HOME="$home/$name/.local/share" \
    XDG_CACHE_HOME="$home/$name/.cache" "$@" >"$home/$name.log" 2>&1 &
  pids+=($!)
}

# User and system time of a process, in clock ticks.
cpu_ticks() {
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

start floor "$floor_program"
start instrument "$instrument_program"
sleep "$settle"
for pid in "${pids[@]}"; do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "a program ended before it was measured" >&2
    cat "$home"/*.log >&2
    exit 1
  fi
done

# Other work on a shared machine can blur one measurement by about half a percent of a core: a
# real regression fails every round, a passing build passes at least one of three.
hz=$(getconf CLK_TCK)
for round in 1 2 3; do
  floor_before=$(cpu_ticks "${pids[0]}")
  instrument_before=$(cpu_ticks "${pids[1]}")
  sleep "$seconds"
  floor_after=$(cpu_ticks "${pids[0]}")
  instrument_after=$(cpu_ticks "${pids[1]}")
  if awk -v f=$((floor_after - floor_before)) -v i=$((instrument_after - instrument_before)) \
      -v hz="$hz" -v s="$seconds" -v allowed="$allowed" -v round="$round" 'BEGIN {
    floor = 100 * f / hz / s
    instrument = 100 * i / hz / s
    printf "idle window, round %d, percent of one core over %d s: floor %.2f, instrument %.2f, excess %.2f (allowed below %.2f)\n",
           round, s, floor, instrument, instrument - floor, allowed
    exit (instrument - floor < allowed) ? 0 : 1
  }'; then
    exit 0
  fi
done
exit 1
