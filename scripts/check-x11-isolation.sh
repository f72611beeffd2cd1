#!/bin/sh
# Fails when code outside platform/x11 includes an X11 or xcb header.
root="$1"
hits=$(grep -rnE '#include *[<"](xcb|X11)/' "$root" \
  --include='*.h' --include='*.cpp' \
  --exclude-dir=x11 --exclude-dir=build --exclude-dir='build-*' --exclude-dir=.git \
  | grep -v '^'"$root"'/tests/e2e/' | grep -v '^'"$root"'/bench/e2e/' || true)
if [ -n "$hits" ]; then
  echo "X11 headers outside platform/x11:"; echo "$hits"; exit 1
fi
echo "x11 isolation: ok"
