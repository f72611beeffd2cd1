#!/usr/bin/env bash
# Predicates run through wait_until and the clean-up runs from a trap, which
# the linter reads as unreachable code.
# shellcheck disable=SC2317
#
# Builds Halvorin (Release) and runs it.
#
#   scripts/run.sh [halvorin args...]
#
# Installs the Debian 12 packages it needs when run as root; otherwise prints
# the apt-get line and exits 1.
#
# With a reachable X display in $DISPLAY, Halvorin replaces this script on
# that display. Without one, the script starts a private X session (Xvfb,
# its own session bus, runtime folder and settings, openbox and a tray
# host) with two xterms, runs Halvorin there, snaps the xterms side by side
# and opens the window picker through Halvorin's own commands, saves a
# screenshot to ./halvorin-screenshot.png, prints the commands to try and
# keeps everything running until Ctrl-C; every process it started is ended
# on the way out.
#
# Environment:
#   HALVORIN_BIN=path   run this program instead of building build-release/
#                       (for instance a debug build)

set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Halvorin prints this on standard error once its tray item and hot keys are
# in place. A program that contains no such text is taken as ready as soon as
# it has started.
readonly ready_text='halvorin: ready'
readonly ready_timeout=20
readonly screenshot_name='halvorin-screenshot.png'

say() { echo "run.sh: $*" >&2; }
trap 'say "failed: $BASH_COMMAND (line $LINENO)"' ERR

# shellcheck source=scripts/deps.sh
source "$repo/scripts/deps.sh"
ensure_packages build

if [[ -n ${HALVORIN_BIN:-} ]]; then
  if ! bin=$(command -v -- "$HALVORIN_BIN"); then
    say "HALVORIN_BIN=$HALVORIN_BIN is not a program"
    exit 1
  fi
else
  # Tests and benchmarks are off: running needs only the build group.
  "$repo/scripts/build.sh" "$repo/build-release" -DCMAKE_BUILD_TYPE=Release \
    -DHALVORIN_TESTS=OFF -DHALVORIN_BENCH=OFF
  bin=$repo/build-release/app/halvorin
fi
if [[ ! -x $bin ]]; then
  say "$bin was not built"
  exit 1
fi

# Halvorin speaks X11 only, also when the session offers Wayland.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}

if [[ -n ${DISPLAY:-} ]] && timeout 10 xdpyinfo >/dev/null 2>&1; then
  say "running $bin on $DISPLAY"
  exec "$bin" "$@"
fi

# ---------------------------------------------------------------------------
# A private X session.

if [[ -n ${DISPLAY:-} ]]; then
  say "DISPLAY=$DISPLAY does not answer; starting a private X server"
else
  say "no DISPLAY; starting a private X server"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/halvorin-run.XXXXXX")
started=() # process-group leaders, in the order they were started
halvorin_pid=
halvorin_stopped=
tee_pids=()

# True while the process exists and has not yet exited. An exited child stays
# a zombie until it is waited for, so signals alone cannot tell.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}
gone() { ! alive "$1"; }

# Polls a command every 50 ms until it succeeds; fails after $1 seconds.
wait_until() {
  local timeout=$1
  shift
  local deadline=$((${EPOCHREALTIME/./} + timeout * 1000000))
  until "$@"; do
    if ((${EPOCHREALTIME/./} >= deadline)); then
      return 1
    fi
    sleep 0.05
  done
}

# Every process is started as "setsid COMMAND &", in a process group of its
# own, so that a Ctrl-C in the terminal reaches only this script (which then
# stops everything in order), and so that stopping it also stops whatever it
# started. track records it for the clean-up and sets $last_pid.
track() {
  last_pid=$1
  started+=("$1")
}

# Ends one process group: TERM, up to 5 s of grace, then KILL for anything
# left in it. The leader is reaped only after the KILL, so its id cannot have
# been reused by then. Sets $stopped_status to the leader's exit status.
stop_group() {
  local pid=$1
  kill -TERM -- "-$pid" 2>/dev/null || true
  wait_until 5 gone "$pid" || true
  kill -KILL -- "-$pid" 2>/dev/null || true
  stopped_status=0
  wait "$pid" 2>/dev/null || stopped_status=$?
}

cleanup() {
  local i
  trap - INT TERM HUP
  # Newest first: Halvorin before its clients, the X server last.
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    if [[ ${started[i]} != "$halvorin_stopped" ]]; then
      stop_group "${started[i]}"
    fi
  done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Reads the first line that a just-started process writes into a fifo, as the
# X server and the bus do to say where they listen. Empty if it exits first.
read_fifo_line() {
  local fifo=$1 line=
  read -r -t 15 line <"$fifo" || true
  printf '%s' "$line"
}

# --- X server: a fresh cookie, so the display is private to this user. -----
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY=$tmp/Xauthority
: >"$XAUTHORITY"
# A wildcard entry (any address, any display number): the display number is
# known only once the server has picked it.
echo "ffff 0000  0000  0012 $(printf 'MIT-MAGIC-COOKIE-1' | od -An -tx1 | tr -d ' \n') 0010 $cookie" |
  xauth -q -f "$XAUTHORITY" nmerge -

mkfifo "$tmp/displayfd"
setsid Xvfb -displayfd 3 -nolisten tcp -noreset -auth "$XAUTHORITY" \
  -screen 0 1600x1000x24 3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
track $!
xvfb_pid=$last_pid
display_number=$(read_fifo_line "$tmp/displayfd")
if [[ ! $display_number =~ ^[0-9]+$ ]]; then
  say "Xvfb did not start; its log:"
  sed 's/^/  | /' "$tmp/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display_number
say "private X server on $DISPLAY (pid $xvfb_pid)"

# --- A session bus of its own, so that nothing lands on the user's desktop. --
mkfifo "$tmp/busfd"
setsid dbus-daemon --session --nofork --nopidfile --print-address=3 \
  3>"$tmp/busfd" 2>"$tmp/dbus.log" &
track $!
bus_address=$(read_fifo_line "$tmp/busfd")
if [[ -z $bus_address ]]; then
  say "dbus-daemon did not start; its log:"
  sed 's/^/  | /' "$tmp/dbus.log" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS=$bus_address
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_PID
# The runtime folder of the session: Halvorin's instance socket lives there.
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# Settings, layouts, crash reports and caches of the session's own: it
# neither reads nor changes the user's. The welcome tour of a first start
# counts as seen, so that Halvorin gets straight to work on the windows.
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache
mkdir -m 700 "$XDG_CONFIG_HOME" "$XDG_CONFIG_HOME/halvorin" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
printf '{"welcomed": true, "macTilingAsked": true}\n' >"$XDG_CONFIG_HOME/halvorin/settings.json"

# --- Window manager. ------------------------------------------------------
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
setsid openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
track $!
openbox_pid=$last_pid
if ! wait_until 15 wm_ready; then
  say "openbox did not take over the display; its log:"
  sed 's/^/  | /' "$tmp/openbox.log" >&2
  exit 1
fi
say "openbox is managing $DISPLAY (pid $openbox_pid)"

# --- Tray host: docks Halvorin's icon at the top right. --------------------
tray_ready() { xprop -root _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 && xwininfo -root -tree 2>/dev/null | grep -q '"panel"'; }
setsid trayer --edge top --align right --widthtype request --height 24 \
  --SetDockType true --SetPartialStrut true --transparent false \
  >"$tmp/trayer.log" 2>&1 &
track $!
if ! wait_until 15 tray_ready; then
  say "trayer did not start (continuing without a tray)"
fi

# --- Client windows. ------------------------------------------------------
client_count() {
  { xprop -root _NET_CLIENT_LIST 2>/dev/null || true; } |
    { grep -o '0x[0-9a-f]*' || true; } | wc -l
}
# Starts an xterm and waits until the window manager manages it; openbox
# gives a new window the focus.
open_xterm() {
  local before
  before=$(client_count)
  setsid xterm -geometry "$1" -title "$2" >"$tmp/xterm-$3.log" 2>&1 &
  track $!
  appeared() { (($(client_count) > before)); }
  if ! wait_until 15 appeared; then
    say "the xterm '$2' did not appear (continuing)"
  fi
}
open_xterm 80x24+80+80 'left xterm' 1

# --- Halvorin. ------------------------------------------------------------
# Its output goes to the terminal and to files, to find the ready line and to
# report it if it stops.
mkfifo "$tmp/out.fifo" "$tmp/err.fifo"
setsid tee "$tmp/halvorin.out" <"$tmp/out.fifo" &
track $!
tee_pids+=("$last_pid")
setsid tee "$tmp/halvorin.err" <"$tmp/err.fifo" >&2 &
track $!
tee_pids+=("$last_pid")
setsid "$bin" "$@" >"$tmp/out.fifo" 2>"$tmp/err.fifo" &
track $!
halvorin_pid=$last_pid
say "started $bin (pid $halvorin_pid)"

# Started = past the fork and past setsid, whatever the program is.
launcher_exes=("$(readlink -f "$BASH")" "$(readlink -f "$(command -v setsid)")")
halvorin_started() {
  local exe
  alive "$halvorin_pid" || return 0
  exe=$(readlink "/proc/$halvorin_pid/exe" 2>/dev/null) || return 1
  [[ $exe != "${launcher_exes[0]}" && $exe != "${launcher_exes[1]}" ]]
}
halvorin_ready_or_gone() {
  ! alive "$halvorin_pid" || grep -qF "$ready_text" "$tmp/halvorin.err"
}

if grep -qaF "$ready_text" "$bin"; then
  if ! wait_until "$ready_timeout" halvorin_ready_or_gone; then
    say "halvorin did not print '$ready_text' within ${ready_timeout} s (continuing)"
  fi
else
  wait_until 10 halvorin_started || true
fi

# Reports how Halvorin ended, with what it printed, and exits with its status.
# Polled rather than waited for, so that its process group (and whatever it
# launched) is ended before the leader is reaped.
report_exit() {
  local pid
  until gone "$halvorin_pid"; do
    sleep 0.2
  done
  stop_group "$halvorin_pid"
  halvorin_stopped=$halvorin_pid
  # The output pipes are closed now; let the tees flush so the report is last.
  for pid in "${tee_pids[@]}"; do
    wait_until 2 gone "$pid" || true
  done
  say "halvorin exited with status $stopped_status. What it printed:"
  cat "$tmp/halvorin.out" "$tmp/halvorin.err" | sed 's/^/  | /' >&2
  exit "$stopped_status"
}

if ! alive "$halvorin_pid"; then
  report_exit
fi

# --- Halvorin at work, through its own commands. -------------------------
halvorin_command() {
  if ! "$bin" "$1" >>"$tmp/commands.log" 2>&1; then
    say "'$bin $1' failed: $(tail -n 1 "$tmp/commands.log")"
  fi
}
# Each URL acts on the focused window: the xterm started last.
halvorin_command 'halvorin://leftHalf'
open_xterm 80x24+700+300 'right xterm' 2
halvorin_command 'halvorin://rightHalf'
# The picker over the bottom right quarter, so that the right xterm shows above it.
halvorin_command 'halvorin://picker/bottomRight'
# The picker fades in.
sleep 1

screenshot=$PWD/$screenshot_name
if import -window root "$screenshot" 2>"$tmp/import.log"; then
  shot_msg="Screenshot of the private display: $screenshot
  (open it with any image viewer, e.g. 'display $screenshot_name' or 'xdg-open $screenshot_name')"
else
  shot_msg="The screenshot failed: $(cat "$tmp/import.log")"
fi

env_line="DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
cat >&2 <<EOF

Halvorin is running on the private X display $DISPLAY (pid $halvorin_pid),
with openbox, a tray (trayer) and two xterms snapped side by side; the window
picker is open over the bottom right quarter.
$shot_msg
Commands to try (each acts on the focused window of that display):
  $env_line \\
    $bin 'halvorin://leftHalf'
  $env_line \\
    $bin 'halvorin://maximize'
  $env_line \\
    $bin 'halvorin://picker'
To open more windows there or take another screenshot:
  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY xterm
  DISPLAY=$DISPLAY XAUTHORITY=$XAUTHORITY import -window root shot.png
Press Ctrl-C to stop; everything started here is then ended.

EOF

report_exit
