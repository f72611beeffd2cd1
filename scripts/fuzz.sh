#!/usr/bin/env bash
# Builds the command-URL fuzz target with clang's libFuzzer (ASan + UBSan)
# and runs it for a bounded time from the seed corpus.
#
#   scripts/fuzz.sh [seconds]
#
# seconds defaults to 30 (or HALVORIN_FUZZ_SECONDS). The build and the
# growing corpus live in build-fuzz/; the seeds in tests/fuzz/corpus/ are
# only read. Exits non-zero when the build fails or the fuzzer finds a
# crash, a leak or a broken invariant; the input that did it is kept in
# build-fuzz/ and named on standard error.

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-${HALVORIN_FUZZ_SECONDS:-30}}
cxx=${HALVORIN_FUZZ_CXX:-clang++-14}
out="$repo/build-fuzz"
seeds="$repo/tests/fuzz/corpus/command_url"

if ! command -v "$cxx" >/dev/null; then
  echo "fuzz.sh: $cxx not found (scripts/deps.sh test installs it)" >&2
  exit 1
fi

mkdir -p "$out/corpus"
echo "fuzz.sh: building $out/command_url_fuzz with $cxx" >&2
# One object per source through ccache, where there is one, so that a fresh
# clone on the same machine compiles nothing that has not changed.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(env CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=1 ccache)
fi
flags=(-std=c++20 -O1 -g -Wall -Wextra -Wpedantic -Werror
  "-fsanitize=fuzzer,address,undefined" -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
objects=()
# The URL check reads the table of URL commands and the window actions' names.
for source in core/Uri.cpp core/Utf8.cpp core/CommandUrl.cpp core/UrlCommand.cpp core/WindowAction.cpp \
  tests/fuzz/command_url_fuzz.cpp; do
  object="$out/$(basename "$source" .cpp).o"
  "${launcher[@]}" "$cxx" "${flags[@]}" -I"$repo" -c "$repo/$source" -o "$object"
  objects+=("$object")
done
"$cxx" "${flags[@]}" "${objects[@]}" -o "$out/command_url_fuzz"

echo "fuzz.sh: fuzzing for ${seconds}s" >&2
# New inputs go to the first corpus folder; the seeds are read only.
# -runs bounds the work on a fast machine as -max_total_time does on a slow one.
"$out/command_url_fuzz" \
  -max_total_time="$seconds" -runs=50000000 -max_len=5000 -timeout=10 -rss_limit_mb=2048 \
  -dict="$repo/tests/fuzz/uri.dict" -artifact_prefix="$out/" -print_final_stats=1 \
  "$out/corpus" "$seeds"
