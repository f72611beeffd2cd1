#!/usr/bin/env bash
# The one list of Debian 12 packages Halvorin needs, and the installer for it.
#
#   scripts/deps.sh [GROUP...]     install what is missing (default: build test)
#   scripts/deps.sh --list GROUP   print a group's packages, one a line
#   source scripts/deps.sh; ensure_packages build test
#
# Groups:
#   build  building and running the program (compiler, Qt, xcb, xkbcommon,
#          GIO, the renderer of the icon's fixed sizes, and the private X
#          session, tray host and screenshot of scripts/run.sh when there is
#          no display)
#   test   the tests and benchmarks on top of that (GoogleTest, Google Benchmark,
#          more window managers (xfwm4 with its settings store, fluxbox,
#          awesome, icewm, i3), desktop panels (xfce4-panel, tint2), a
#          compositing manager, a nested server, tools that drive X clients
#          and read the clipboard, a session starter that reads XDG
#          autostart, keyboard layouts set as a user sets them, a GTK 3
#          header-bar window, the accessibility bus
#          a screen reader reads the settings window through, clang's
#          sanitizer runtime, valgrind for instruction counts, ccache for
#          rebuilds, and what scripts/package.sh and package-check.sh use to
#          make, check and try the Debian package: dpkg's tools, lintian, the
#          desktop entry and metainfo validators, man, and GTK's icon lookup)
#
# As root, missing packages are installed with apt-get. Otherwise the exact
# sudo line is printed and the caller exits 1, so nothing half-builds.

set -euo pipefail

HALVORIN_PKGS_BUILD=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev
  libxcb1-dev libxcb-ewmh-dev libxcb-icccm4-dev libxcb-randr0-dev
  libxcb-xinput-dev libxcb-xkb-dev libxcb-keysyms1-dev libxcb-composite0-dev
  libxcb-image0-dev libxcb-shape0-dev libxcb-xtest0-dev libxcb-xinerama0-dev
  libxcb-res0-dev libxkbcommon-x11-dev
  nlohmann-json3-dev libglib2.0-dev lld
  xvfb xauth openbox trayer xterm xfonts-base x11-apps x11-utils x11-xserver-utils dbus-x11
  fonts-dejavu-core imagemagick xdg-utils librsvg2-bin
)

HALVORIN_PKGS_TEST=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xfwm4 xfconf fluxbox awesome icewm i3 xfce4-panel tint2 xcompmgr xserver-xephyr xdotool wmctrl xclip gtk-3-examples
  at-spi2-core dex x11-xkb-utils
  clang-14 libclang-rt-14-dev valgrind
  clang-format clang-tidy shellcheck ccache
  dpkg-dev file lintian appstream desktop-file-utils man-db hicolor-icon-theme gtk-update-icon-cache python3-gi gir1.2-gtk-3.0
)

# Set once apt-get update has run in this shell, so several calls update once.
_halvorin_apt_updated=0

# Prints the packages of the named groups, one a line.
halvorin_packages() {
  local group
  for group in "$@"; do
    case "$group" in
      build | run) printf '%s\n' "${HALVORIN_PKGS_BUILD[@]}" ;;
      test) printf '%s\n' "${HALVORIN_PKGS_TEST[@]}" ;;
      *)
        echo "deps.sh: unknown package group '$group' (known: build, test)" >&2
        return 2
        ;;
    esac
  done
}

# Prints the packages of the named groups that are not installed.
_halvorin_missing_packages() {
  local -a wanted
  local -A installed=()
  local pkg status
  mapfile -t wanted < <(halvorin_packages "$@")
  # One dpkg-query for all of them; unknown packages print nothing. A
  # multi-arch package prints one line per architecture: any installed one
  # will do.
  while IFS=' ' read -r pkg status; do
    if [[ $status == 'install ok installed' ]]; then
      installed[$pkg]=1
    fi
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
  for pkg in "${wanted[@]}"; do
    if [[ -z ${installed[$pkg]:-} ]]; then
      printf '%s\n' "$pkg"
    fi
  done
}

# ensure_packages GROUP... : quiet when everything is present; installs what is
# missing as root; otherwise prints the sudo apt-get line and exits 1.
ensure_packages() {
  local missing=() pkg
  # Check the group names first: the process substitution below would hide
  # the failure.
  halvorin_packages "$@" >/dev/null || exit 2
  while IFS= read -r pkg; do
    missing+=("$pkg")
  done < <(_halvorin_missing_packages "$@")
  if ((${#missing[@]} == 0)); then
    return 0
  fi

  if [[ $(id -u) -ne 0 ]]; then
    {
      echo "Halvorin needs these Debian 12 packages, which are not installed:"
      echo "  ${missing[*]}"
      echo "Install them with:"
      echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
    } >&2
    exit 1
  fi

  echo "deps.sh: installing ${missing[*]}" >&2
  if ((_halvorin_apt_updated == 0)); then
    apt-get update </dev/null
    _halvorin_apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}" </dev/null

  local still=()
  while IFS= read -r pkg; do
    still+=("$pkg")
  done < <(_halvorin_missing_packages "$@")
  if ((${#still[@]} != 0)); then
    echo "deps.sh: still missing after apt-get install: ${still[*]}" >&2
    exit 1
  fi
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  if [[ ${1:-} == --list ]]; then
    shift
    halvorin_packages "$@"
  elif (($# == 0)); then
    ensure_packages build test
  else
    ensure_packages "$@"
  fi
fi
