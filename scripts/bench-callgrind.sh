#!/usr/bin/env bash
# Instructions per drag event of a moving gesture, counted by callgrind, and
# the zone lookup alone over the same pointer path for comparison. Counts
# of instructions do not move with the load of a shared machine.
#
#   scripts/bench-callgrind.sh [BUILD_DIR]    (default: build-release)
#
# Builds bench_drag_instructions in BUILD_DIR (configured as Release with
# benchmarks when new) and needs valgrind (scripts/deps.sh test).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-release}

# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
ensure_packages build test

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORIN_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_drag_instructions >/dev/null
program=$build/bench/bench_drag_instructions

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions WHAT PATH: the instructions spent inside the counted
# function, divided by the calls the program reports.
instructions() {
  local what=$1 path=$2 function calls total
  if [[ $what == drag ]]; then function=halvorin_drag_events; else function=halvorin_snap_zones; fi
  calls=$(valgrind --tool=callgrind --collect-atstart=no --toggle-collect="$function" \
    --callgrind-out-file="$work/out" -q "$program" "$what" "$path" | awk '/^calls/ {print $2}')
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$work/out")
  awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }'
}

printf '%-14s %18s %18s %8s\n' "path" "Ir per drag event" "Ir per snapZone" "ratio"
for path in same changes none; do
  drag=$(instructions drag "$path")
  zones=$(instructions zones "$path")
  awk -v p="$path" -v d="$drag" -v z="$zones" 'BEGIN { printf "%-14s %18d %18d %7.1fx\n", p, d, z, d / z }'
done
