#!/usr/bin/env bash
# Builds the Debian package, installs it with apt as a user would, checks the
# installed program and files, and that on a private X session (Xvfb,
# openbox, its own session bus and XDG folders) `xdg-open 'halvorin://...'`
# moves the focused window through the installed desktop entry and that the
# installed icon resolves in the hicolor theme; then removes the package and
# checks that nothing of it is left. Whatever fails, the package is removed.
#
#   scripts/package-check.sh [build-dir]     (as root; build-dir as for package.sh)
#
# Exits non-zero on the first failed check, saying which.

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pkg=halvorin

say() { echo "package-check.sh: $*" >&2; }
fail() {
  say "FAILED: $*"
  exit 1
}

if [[ $(id -u) -ne 0 ]]; then
  fail "installing a package needs root"
fi
# Installed, or any trace of it in dpkg's database (configuration files kept).
installed() {
  local state
  state=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ -n $state && $state != not-installed ]]
}
if installed; then
  fail "$pkg is installed already; this check installs and removes it, so it leaves that one alone"
fi

work=$(mktemp -d /tmp/halvorin-package-check.XXXXXX)
session_pids=()
we_installed=0

# Ends the private session's processes and waits for them.
stop_session() {
  local pid
  for pid in "${session_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${session_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  session_pids=()
}

cleanup() {
  local status=$?
  stop_session
  if ((we_installed)) && installed; then
    say "removing $pkg after a failure"
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y "$pkg" </dev/null >&2 || true
  fi
  rm -rf "$work"
  if ((status == 0)); then
    say "PASSED"
  fi
  exit "$status"
}
trap cleanup EXIT

deb=$("$repo/scripts/package.sh" "${1:-$repo/build-package}" | tail -n 1)
say "installing $deb"
we_installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" </dev/null >&2 ||
  fail "apt-get install $deb"

# --- The installed files ---------------------------------------------------
version=$(halvorin --version) || fail "the installed halvorin --version"
[[ $(command -v halvorin) == /usr/bin/halvorin ]] || fail "halvorin is not /usr/bin/halvorin"
[[ $version =~ ^Halvorin\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "halvorin --version said '$version'"
say "installed: $version"
desktop-file-validate /usr/share/applications/org.halvorin.Halvorin.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.halvorin.Halvorin.metainfo.xml >&2 || fail "appstreamcli validate"
[[ $(man -w halvorin) == /usr/share/man/man1/halvorin.1.gz ]] || fail "man -w halvorin"
halvorin --help | grep -q '^  halvorin://leftHalf ' || fail "halvorin --help lists no leftHalf"

# --- A private X session -----------------------------------------------------
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime XDG_DATA_DIRS=/usr/local/share:/usr/share
export XDG_CONFIG_DIRS=/etc/xdg NO_AT_BRIDGE=1
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION WAYLAND_DISPLAY SESSION_MANAGER BROWSER
mkdir -p "$HOME" "$XDG_CONFIG_HOME/halvorin" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# wait_for SECONDS DESCRIPTION COMMAND...: polls COMMAND until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "waited ${seconds}s for $what"
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
session_pids+=($!)
wait_for 20 "Xvfb" test -s "$work/display"
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" 2>"$work/bus.log" &
session_pids+=($!)
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
wait_for 20 "the session bus" test -S "$work/bus"
openbox --sm-disable 2>"$work/openbox.log" &
session_pids+=($!)
wait_for 20 "openbox" xprop -root _NET_SUPPORTING_WM_CHECK

printf '{"animate": false, "welcomed": true, "macTilingAsked": true}\n' >"$XDG_CONFIG_HOME/halvorin/settings.json"
halvorin 2>"$work/halvorin.log" &
session_pids+=($!)
wait_for 30 "the installed halvorin to take URLs" test -S "$XDG_RUNTIME_DIR/halvorin/instance.sock"

xterm -title halvorin-package-check -geometry 60x20+300+200 -e sleep 600 &
session_pids+=($!)
wait_for 20 "the xterm" xdotool search --name '^halvorin-package-check$'
window=$(xdotool search --name '^halvorin-package-check$' | head -n 1)
xdotool windowactivate --sync "$window"
focused() { [[ $(xdotool getactivewindow) == "$window" ]]; }
wait_for 10 "the xterm to take the focus" focused

# The scheme handler comes from the installed desktop entry alone: no
# registration of ours in the private folders.
handler=$(xdg-mime query default x-scheme-handler/halvorin)
[[ $handler == org.halvorin.Halvorin.desktop ]] || fail "xdg-mime names '$handler' for halvorin:// URLs"
xdg-open 'halvorin://leftHalf' || fail "xdg-open 'halvorin://leftHalf'"
# The left half of the 1280 px screen: the window's left edge at the screen's
# and about half its width (less the frame).
on_left_half() {
  local geometry x width
  geometry=$(xdotool getwindowgeometry --shell "$window")
  x=$(sed -n 's/^X=//p' <<<"$geometry")
  width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  ((x < 20 && width > 560 && width <= 640))
}
wait_for 10 "xdg-open 'halvorin://leftHalf' to move the focused window to the left half" on_left_half
say "xdg-open 'halvorin://leftHalf' moved the focused window to the left half"

# The icon as a GTK desktop looks it up: the hicolor theme, at 22 px and as
# the symbolic variant.
/usr/bin/python3 - <<'PY' || fail "the installed icon does not resolve in the hicolor theme"
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk

theme = Gtk.IconTheme.new()
theme.set_custom_theme("hicolor")
wanted = {
    ("org.halvorin.Halvorin", 22): "/usr/share/icons/hicolor/22x22/apps/org.halvorin.Halvorin.png",
    ("org.halvorin.Halvorin-symbolic", 16): "/usr/share/icons/hicolor/symbolic/apps/org.halvorin.Halvorin-symbolic.svg",
}
bad = 0
for (name, size), path in wanted.items():
    info = theme.lookup_icon(name, size, 0)
    found = info.get_filename() if info else None
    if found != path or info.get_base_size() not in (size, 0):
        print(f"{name} at {size} px: {found}, expected {path}")
        bad += 1
raise SystemExit(bad)
PY
say "the icon resolves in the hicolor theme at 22 px"

# --- Removal -----------------------------------------------------------------
stop_session

DEBIAN_FRONTEND=noninteractive apt-get remove -y "$pkg" </dev/null >&2 || fail "apt-get remove $pkg"
! installed || fail "$pkg is still installed after apt-get remove"
left=()
while IFS= read -r path; do
  path=${path#.}
  if [[ -e $path || -L $path ]]; then
    left+=("$path")
  fi
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$')
[[ ! -e /usr/share/doc/$pkg ]] || left+=("/usr/share/doc/$pkg")
((${#left[@]} == 0)) || fail "left after apt-get remove: ${left[*]}"
say "apt-get remove $pkg left nothing of it"
