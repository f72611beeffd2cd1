#!/usr/bin/env bash
# Builds the Debian package of Halvorin from this tree: a Release build
# without sanitizers, tests or benchmarks, installed under /usr and packed by
# CPack, then checked with lintian (any error fails).
#
#   scripts/package.sh [build-dir]
#
# build-dir defaults to build-package/ in the repository. Prints the path of
# the .deb on the last line; install it with `sudo apt install ./<that path>`.
# CMAKE_BUILD_PARALLEL_LEVEL caps the build's jobs (default: all cores).

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$repo/build-package}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

echo "package.sh: configuring $build_dir" >&2
cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DHALVORIN_TESTS=OFF -DHALVORIN_BENCH=OFF -DHALVORIN_SANITIZE=OFF >&2
echo "package.sh: building with $jobs jobs" >&2
cmake --build "$build_dir" --parallel "$jobs" >&2

# Only this build's package is left in the folder, so that the path printed
# is the one just made.
rm -f "$build_dir"/halvorin_*.deb
(cd "$build_dir" && cpack -G DEB) >&2
debs=("$build_dir"/halvorin_*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  echo "package.sh: cpack made no single halvorin_*.deb in $build_dir" >&2
  exit 1
fi

echo "package.sh: lintian ${debs[0]}" >&2
lintian --fail-on error "${debs[0]}" >&2
echo "${debs[0]}"
