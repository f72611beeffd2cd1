#!/usr/bin/env bash
# Checks that check-library-cycles.sh finds a circle made through links or
# through includes, and passes a tree whose dependencies point one way.
set -euo pipefail
checker="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check-library-cycles.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree of three libraries: low <- mid <- top, and platform/x11 inside
# platform, each a node of its own.
make_tree() {
  local tree=$1
  mkdir -p "$tree"/{low,mid,top,platform/x11,tests}
  echo 'add_library(t_low STATIC Low.cpp)' >"$tree/low/CMakeLists.txt"
  printf 'add_library(t_mid STATIC Mid.cpp)\ntarget_link_libraries(t_mid\n  PUBLIC t_low)\n' >"$tree/mid/CMakeLists.txt"
  printf 'add_library(t_top STATIC Top.cpp)\ntarget_link_libraries(t_top PUBLIC t_mid)\n' >"$tree/top/CMakeLists.txt"
  echo 'add_library(t_platform STATIC P.cpp)' >"$tree/platform/CMakeLists.txt"
  printf 'add_library(t_x11 STATIC X.cpp)\ntarget_link_libraries(t_x11 PUBLIC t_platform)\n' >"$tree/platform/x11/CMakeLists.txt"
  echo '#include "low/Low.h"' >"$tree/mid/Mid.cpp"
  echo '#include "mid/Mid.h"' >"$tree/top/Top.cpp"
  echo '#include "platform/P.h"' >"$tree/platform/x11/X.cpp"
  # Tests may use any library.
  echo '#include "top/Top.h"' >"$tree/tests/t.cpp"
}

expect() {
  local want=$1 name=$2 tree=$3 got=0
  "$checker" "$tree" >"$work/out" 2>&1 || got=$?
  if [[ $want == pass && $got != 0 ]] || [[ $want == fail && $got == 0 ]]; then
    echo "FAIL: $name: expected $want, checker said:"
    cat "$work/out"
    exit 1
  fi
  echo "ok: $name"
}

make_tree "$work/clean"
expect pass "dependencies pointing one way" "$work/clean"

make_tree "$work/linked"
echo 'target_link_libraries(t_low PRIVATE t_top)' >>"$work/linked/low/CMakeLists.txt"
expect fail "a link back from the lowest library" "$work/linked"

make_tree "$work/included"
echo '#include "top/Top.h"' >"$work/included/low/Low.cpp"
expect fail "an include back from the lowest library" "$work/included"

make_tree "$work/nested"
echo '#include "platform/x11/X.h"' >"$work/nested/platform/P.cpp"
expect fail "a folder including the library nested inside it" "$work/nested"
