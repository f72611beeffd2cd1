#!/usr/bin/env bash
# The halvorin program's command line: version, help, and refusals with their exit codes and one-line messages.
set -u
bin=$1
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
# Never reach a running instance or display of the developer's session.
export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config
unset QT_QPA_PLATFORM

failures=0
# expect CODE PATTERN ARGS...: runs the program with ARGS; its exit status
# must be CODE and a line of its output must match the extended regex
# PATTERN. A refusal is that one line and nothing else.
expect() {
  local code=$1 pattern=$2
  shift 2
  local out status
  out=$("$@" 2>&1)
  status=$?
  local lines
  lines=$(printf '%s\n' "$out" | wc -l)
  if [[ $status -ne $code ]] || ! grep -qE -- "$pattern" <<<"$out" || { [[ $code -ne 0 ]] && [[ $lines -ne 1 ]]; }; then
    echo "FAIL: $* -> exit $status (expected $code), output:"
    printf '%s\n' "$out" | sed 's/^/  | /'
    failures=$((failures + 1))
  fi
}

expect 0 '^Halvorin [0-9]+\.[0-9]+\.[0-9]+$' "$bin" --version
expect 0 '^Usage: halvorin ' "$bin" --help
expect 0 '^Usage: halvorin ' "$bin" -h
expect 2 "^halvorin: unknown option '--bogus' \(try --help\)$" "$bin" --bogus
expect 2 "^halvorin: 'maximize' is not a halvorin:// URL" "$bin" maximize
expect 2 '^halvorin: one URL at a time' "$bin" halvorin://maximize halvorin://restore
# A URL that could never be handed over is refused at once, saying why, even
# before the display is looked at.
expect 2 '^halvorin: cannot carry out the URL: it holds a control character' env -u DISPLAY "$bin" $'halvorin://left\nHalf'
expect 2 '^halvorin: cannot carry out the URL: it is longer than 4091 bytes$' "$bin" "halvorin://$(printf 'a%.0s' {1..4100})"
expect 2 '^halvorin: cannot carry out the URL: it is not valid UTF-8 text$' "$bin" $'halvorin://\xff'
expect 1 '^halvorin: no X display: DISPLAY is not set$' env -u DISPLAY "$bin"
expect 1 '^halvorin: no X display: DISPLAY is not set$' env -u DISPLAY "$bin" halvorin://maximize
# A display number no server listens on (sockets of real servers stay untouched).
expect 1 '^halvorin: cannot connect to the X server on display :65534$' env DISPLAY=:65534 "$bin"

if ((failures > 0)); then
  echo "$failures command-line case(s) failed"
  exit 1
fi
echo "command line: ok"
