#!/usr/bin/env bash
# Lints the repository: the house format (.clang-format) on every C++ file,
# the scripts through shellcheck, and clang-tidy (.clang-tidy) on every
# source file of the program in a build's compile database, in parallel.
# Tests and benchmarks are left to the compiler's warnings and the sanitizer
# run: parsing them too would double the time on a two-core machine.
#
#   scripts/lint.sh [build-dir]
#
# build-dir (default build-asan/) must be configured already; its
# compile_commands.json tells clang-tidy how each file is compiled.
# Exits non-zero when any of the three finds something.
#
# Environment:
#   HALVORIN_LINT_JOBS=N       clang-tidy processes at once (default: nproc)
#   HALVORIN_SKIP_TIDY=1       only the format check and shellcheck
#   HALVORIN_LINT_ONLY_TIDY=1  only clang-tidy (scripts/test.sh runs it
#                              beside the tests)
#   HALVORIN_TIDY_CACHE=DIR    where clean clang-tidy results are kept
#                              (default ~/.cache/halvorin/tidy)

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$repo"
build_dir=${1:-$repo/build-asan}
jobs=${HALVORIN_LINT_JOBS:-$(nproc)}
failed=()

if [[ ${HALVORIN_LINT_ONLY_TIDY:-0} != 1 ]]; then
  echo "lint.sh: clang-format" >&2
  mapfile -t cxx_files < <(git ls-files '*.h' '*.cpp')
  if ! clang-format --dry-run -Werror "${cxx_files[@]}"; then
    failed+=("clang-format (fix with: clang-format -i FILE)")
  fi

  echo "lint.sh: shellcheck" >&2
  mapfile -t scripts < <(git ls-files 'scripts/*.sh' '.ci/*')
  if ! shellcheck -x "${scripts[@]}"; then
    failed+=("shellcheck")
  fi
fi

if [[ ${HALVORIN_SKIP_TIDY:-0} != 1 ]]; then
  if [[ ! -f $build_dir/compile_commands.json ]]; then
    echo "lint.sh: no $build_dir/compile_commands.json: configure that build first" >&2
    exit 2
  fi
  echo "lint.sh: clang-tidy on $build_dir with $jobs jobs" >&2
  # Every source of the program in the database (generated files live in
  # the build folder and are left out by the path pattern). A file whose
  # preprocessed text, flags and .clang-tidy match an earlier clean run is
  # not checked again (the cache is in ~/.cache/halvorin/tidy).
  if ! scripts/tidy-cached.py "$build_dir" "$repo" "^$repo/(app|core|engine|manipulation|picker|platform|settings|views)/" "$jobs" \
    >"$build_dir/clang-tidy.log" 2>&1; then
    grep -E 'warning:|error:' "$build_dir/clang-tidy.log" | sort -u >&2 || cat "$build_dir/clang-tidy.log" >&2
    failed+=("clang-tidy (the full output is in $build_dir/clang-tidy.log)")
  fi
fi

if ((${#failed[@]} != 0)); then
  for f in "${failed[@]}"; do
    echo "lint.sh: failed: $f" >&2
  done
  exit 1
fi
echo "lint.sh: clean" >&2
