#!/usr/bin/env bash
# Installs the Debian packages one command needs, when any is missing, and shows apt's
# progress while it does. Safe to run again.
#   scripts/deps.sh demo      build and run the demo (Xvfb and a screenshot tool only when
#                             there is no display)
#   scripts/deps.sh test      everything: the tests, the benchmarks, the packaging checks and
#                             clang with its libFuzzer for the fuzz targets
#   scripts/deps.sh package   build the Debian package and check it
# Without an argument: test. fonts-liberation2 gives the window a face as wide as the one its
# layout was designed for; fonts-dejavu-core gives the tests a script that must be shaped
# (Arabic); ser2net and python3-serial serve remote serial ports to the tests.
set -euo pipefail

# libxtst-dev: the control types received data through XTest where uinput is missing;
# libxkbcommon(-x11)-dev and libx11-xcb-dev read the keymaps that say which keys type which
# characters, and xkb-data holds the layouts themselves.
build=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev libx11-xcb-dev xkb-data)
headless=(xvfb xauth xdotool imagemagick)
checks=(scdoc desktop-file-utils appstream man-db)

case "${1:-test}" in
  demo)
    packages=("${build[@]}" fonts-liberation2)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      packages+=("${headless[@]}")
    fi
    ;;
  test)
    packages=(
      "${build[@]}" "${headless[@]}" "${checks[@]}"
      googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind fonts-liberation2
      fonts-dejavu-core
      x11-utils x11-xkb-utils dbus dbus-x11 at-spi2-core coreutils
      python3 python3-gi gir1.2-atspi-2.0 python3-pyatspi
      clang libclang-rt-14-dev
      ser2net python3-serial
      tshark
    )
    ;;
  package)
    packages=("${build[@]}" "${checks[@]}" dpkg-dev file lintian)
    ;;
  *)
    echo "usage: $0 [demo|test|package]" >&2
    exit 2
    ;;
esac

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_missing() {
  local missing
  mapfile -t missing < <(missing_packages)
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if sudo -n true 2>/dev/null; then
      sudo=(sudo -n)
    else
      echo "These packages are missing and this user cannot install them without a password:" >&2
      echo "  sudo apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi
  # tshark's package asks whether users outside root may capture; the tests only read files.
  echo "wireshark-common wireshark-common/install-setuid boolean false" |
    "${sudo[@]}" debconf-set-selections
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

install_missing
