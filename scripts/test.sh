#!/usr/bin/env bash
# Builds Halvorin with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test on that build (unit, simulated desktop, views, end to end),
# then fuzzes the URL reader for a bounded time. One build keeps the run
# short on small machines; HALVORIN_PLAIN_BUILD=1 adds a plain build first.
#
#   scripts/test.sh
#
# Installs the Debian 12 packages it needs when run as root; otherwise prints
# the apt-get line and exits 1. Exits non-zero on any build or test failure.
#
# Environment:
#   HALVORIN_PLAIN_BUILD=1     also build and test without sanitizers (build/)
#   HALVORIN_SKIP_SANITIZE=1   skip the sanitizer build (build-asan/)
#   HALVORIN_SKIP_FUZZ=1       skip the fuzz run of the URL reader (scripts/fuzz.sh)
#   HALVORIN_SKIP_LINT=1       skip scripts/lint.sh (format, shellcheck, clang-tidy)
#   HALVORIN_TIDY=0            skip only clang-tidy, for a quicker local run
#   HALVORIN_SKIP_PACKAGE=1    skip scripts/package-check.sh (run only as root)

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"

# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"

jobs=$(nproc)
failures=()
finished=0
tidy_pid=""
tidy_log=""
passed_on_rerun=()
failed_twice=()

# clang-tidy parses every source of the program once more, as a compiler
# would: minutes of CPU on a two-core machine. It starts once the sanitizer
# build has written its compile database, at the lowest priority, so that it
# takes what the tests leave idle (the end-to-end tests mostly wait on X
# servers) and slows them little; the lint step then waits for its verdict.
start_tidy() {
  local build=$1
  tidy_log="$repo/$build/tidy-run.log"
  # In a process group of its own, so that a run stopped early ends the
  # clang-tidy processes too.
  HALVORIN_LINT_ONLY_TIDY=1 setsid nice -n 19 scripts/lint.sh "$repo/$build" >"$tidy_log" 2>&1 &
  tidy_pid=$!
  echo "test.sh: clang-tidy started in the background (pid $tidy_pid, log $tidy_log)" >&2
}

finish_tidy() {
  local status=0
  wait "$tidy_pid" || status=$?
  tidy_pid=""
  cat "$tidy_log" >&2
  return "$status"
}

# The last line says plainly how the run went, whatever stopped it.
report() {
  local status=$?
  if [[ -n $tidy_pid ]]; then
    kill -- "-$tidy_pid" 2>/dev/null || true
  fi
  local rerun_note=""
  if ((${#passed_on_rerun[@]} != 0)); then
    rerun_note=$(printf ', %s' "${passed_on_rerun[@]}")
    rerun_note="; passed only when run again: ${rerun_note:2}"
  fi
  # What failed the second time too is a fault to read first: named here,
  # since a long log is often cut to its last lines.
  if ((${#failed_twice[@]} != 0)); then
    local again
    again=$(printf ', %s' "${failed_twice[@]}")
    rerun_note+="; failed again: ${again:2}"
  fi
  if ((finished == 0)); then
    echo "test.sh: FAILED (stopped early, exit status $status)"
    return
  fi
  if ((${#failures[@]} == 0)); then
    echo "test.sh: PASSED (${passed_summary})${rerun_note}"
  else
    local f
    for f in "${failures[@]}"; do
      echo "test.sh: failed: $f"
    done
    echo "test.sh: FAILED (${#failures[@]} step(s) failed)${rerun_note}"
  fi
}
trap report EXIT

# The end-to-end tests wait on real X servers and window managers with
# deadlines; on a crowded machine one of them now and then misses its
# deadline. What failed runs once more, alone: a real fault fails again, and
# the first run's failures stay listed in the log and, when they pass the
# second time, on the last line.
run_ctest() {
  local dir=$1
  shift
  echo "test.sh: ctest in $dir/" >&2
  if ctest --test-dir "$dir" --output-on-failure --no-tests=error \
    -j"$jobs" --timeout 600 "$@"; then
    return 0
  fi
  local failed_log="$dir/Testing/Temporary/LastTestsFailed.log" first=() still=() name status=0
  # Lines of the log read "number:name".
  mapfile -t first < <(cut -d: -f2- "$failed_log" 2>/dev/null)
  echo "test.sh: running the failed tests of $dir/ once more, one at a time" >&2
  ctest --test-dir "$dir" --output-on-failure --rerun-failed -j1 --timeout 600 || status=$?
  if ((status != 0)); then
    mapfile -t still < <(cut -d: -f2- "$failed_log" 2>/dev/null)
  fi
  # A test that passes only when run again is a fault too: the last line
  # names it, so that a green run does not hide it.
  for name in "${first[@]}"; do
    if [[ " ${still[*]} " != *" $name "* ]]; then
      passed_on_rerun+=("$name")
    fi
  done
  failed_twice+=("${still[@]}")
  return "$status"
}

ensure_packages build test

passed_summary=""

if [[ ${HALVORIN_PLAIN_BUILD:-0} == 1 || ${HALVORIN_SKIP_SANITIZE:-0} == 1 ]]; then
  passed_summary="build/"
  if ! scripts/build.sh build -DHALVORIN_BENCH=OFF -DHALVORIN_WERROR=ON; then
    failures+=("build of build/")
    finished=1
    exit 1
  fi
  if ! run_ctest build; then
    failures+=("ctest in build/")
  fi
fi

if [[ ${HALVORIN_SKIP_SANITIZE:-0} != 1 ]]; then
  passed_summary="${passed_summary:+$passed_summary and }build-asan/"
  # Leaks fail the run; halting on the first undefined behaviour makes it a
  # test failure rather than a line in a log nobody reads.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  if [[ -z ${LSAN_OPTIONS:-} && -f $repo/scripts/lsan.supp ]]; then
    export LSAN_OPTIONS="suppressions=$repo/scripts/lsan.supp:print_suppressions=0"
  fi

  if ! scripts/build.sh build-asan -DHALVORIN_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=Debug -DHALVORIN_BENCH=OFF -DHALVORIN_WERROR=ON; then
    failures+=("build of build-asan/")
  else
    if [[ ${HALVORIN_SKIP_LINT:-0} != 1 && ${HALVORIN_TIDY:-1} != 0 ]]; then
      start_tidy build-asan
    fi
    if ! run_ctest build-asan; then
      failures+=("ctest in build-asan/")
    fi
  fi
else
  echo "test.sh: HALVORIN_SKIP_SANITIZE=1, skipping build-asan/" >&2
fi

# The house format and shellcheck, and unless HALVORIN_TIDY=0 clang-tidy
# with the sanitizer build's compile database (started above, beside the
# tests; without the sanitizer build, with the plain build's, here).
if [[ ${HALVORIN_SKIP_LINT:-0} != 1 ]]; then
  passed_summary+=", lint"
  lint_build="build-asan"
  if [[ ! -f $lint_build/compile_commands.json ]]; then
    lint_build=build
  fi
  if [[ -n $tidy_pid ]]; then
    if ! HALVORIN_SKIP_TIDY=1 scripts/lint.sh "$repo/$lint_build"; then
      failures+=("lint (scripts/lint.sh)")
    fi
    if ! finish_tidy; then
      failures+=("clang-tidy (scripts/lint.sh; the full output is in $lint_build/clang-tidy.log)")
    fi
  elif [[ ${HALVORIN_TIDY:-1} == 0 || ! -f $lint_build/compile_commands.json ]]; then
    # Without a compile database the build's own failure is already listed.
    echo "test.sh: clang-tidy not run (HALVORIN_TIDY=0 or no compile database)" >&2
    if ! HALVORIN_SKIP_TIDY=1 scripts/lint.sh "$repo/$lint_build"; then
      failures+=("lint (scripts/lint.sh)")
    fi
  elif ! scripts/lint.sh "$repo/$lint_build"; then
    failures+=("lint (scripts/lint.sh)")
  fi
else
  echo "test.sh: HALVORIN_SKIP_LINT=1, skipping scripts/lint.sh" >&2
fi

# The Debian package built, installed with apt, tried on a private session
# and removed again: as root only (as in CI), since it installs.
if [[ $(id -u) -eq 0 && ${HALVORIN_SKIP_PACKAGE:-0} != 1 ]]; then
  passed_summary+=", package"
  if ! scripts/package-check.sh; then
    failures+=("package check (scripts/package-check.sh)")
  fi
else
  echo "test.sh: not root or HALVORIN_SKIP_PACKAGE=1, skipping scripts/package-check.sh" >&2
fi

# The URL reader takes untrusted input: a bounded fuzz run, last, so that a
# finding never hides the other results.
if [[ ${HALVORIN_SKIP_FUZZ:-0} != 1 ]]; then
  passed_summary+=", fuzz"
  if ! scripts/fuzz.sh; then
    failures+=("fuzz run (scripts/fuzz.sh; the failing input is in build-fuzz/)")
  fi
else
  echo "test.sh: HALVORIN_SKIP_FUZZ=1, skipping the fuzz run" >&2
fi

finished=1
((${#failures[@]} == 0))
