#!/usr/bin/env bash
# Instructions per pointer event, counted by callgrind: a drag-snapping
# gesture against the zone lookup alone over the same pointer path; and a
# Control+Super move and corner resize and a shared border's drag (linked
# resize) against the frame writes alone. Counts of instructions do not move
# with the load of a shared machine.
#
#   scripts/bench-callgrind.sh [BUILD_DIR]    (default: build-release)
#
# Builds bench_drag_instructions and bench_modifier_drag_instructions in
# BUILD_DIR (configured as Release with benchmarks when new) and needs
# valgrind (scripts/deps.sh test).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build-release}

# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
ensure_packages build test

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHALVORIN_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_drag_instructions bench_modifier_drag_instructions >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# instructions PROGRAM FUNCTION ARGS...: the instructions spent inside the
# counted function, divided by the calls the program reports.
instructions() {
  local program=$build/bench/$1 function=$2 calls total
  shift 2
  calls=$(valgrind --tool=callgrind --collect-atstart=no --toggle-collect="$function" \
    --callgrind-out-file="$work/out" -q "$program" "$@" | awk '/^calls/ {print $2}')
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$work/out")
  awk -v t="$total" -v c="$calls" 'BEGIN { printf "%.0f", t / c }'
}

# row NAME MEASURED BASELINE
row() {
  awk -v p="$1" -v d="$2" -v z="$3" 'BEGIN { printf "%-14s %18d %18d %7.1fx\n", p, d, z, d / z }'
}

printf '%-14s %18s %18s %8s\n' "path" "Ir per drag event" "Ir per snapZone" "ratio"
for path in same changes none; do
  row "$path" "$(instructions bench_drag_instructions halvorin_drag_events drag "$path")" \
    "$(instructions bench_drag_instructions halvorin_snap_zones zones "$path")"
done

echo
printf '%-14s %18s %18s %8s\n' "gesture" "Ir per event" "Ir per write" "ratio"
for gesture in move resize border; do
  row "$gesture" \
    "$(instructions bench_modifier_drag_instructions halvorin_gesture_events "$gesture" gesture)" \
    "$(instructions bench_modifier_drag_instructions halvorin_frame_writes "$gesture" writes)"
done
