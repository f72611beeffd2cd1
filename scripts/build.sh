#!/usr/bin/env bash
# Configures and builds Halvorin with CMake and Ninja on all cores.
#
#   scripts/build.sh [build-dir] [extra cmake args...]
#
# build-dir defaults to build/ in the repository; a first argument that starts
# with "-" is taken as a cmake argument. The build type is RelWithDebInfo
# unless the extra arguments set CMAKE_BUILD_TYPE (later -D arguments win).
# Packages are not checked here: scripts/test.sh and scripts/run.sh do that.

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build_dir="$repo/build"
if (($# > 0)) && [[ $1 != -* ]]; then
  build_dir=$1
  shift
fi

jobs=$(nproc)

echo "build.sh: configuring $build_dir" >&2
cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
echo "build.sh: building $build_dir with $jobs jobs" >&2
cmake --build "$build_dir" --parallel "$jobs"
