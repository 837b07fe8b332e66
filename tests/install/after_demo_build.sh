#!/usr/bin/env bash
# The installation a user makes after trying the demo: scripts/demo.sh --build-only, then
# `cmake --install build/demo` staged into a folder of its own (DESTDIR). The staged
# programs run, and the staged vornic creates the staged control through its own
# registration entry alone. Run by scripts/test.sh as its job "demo".
set -euo pipefail
cd "$(dirname "$0")/../.."

bash scripts/demo.sh --build-only
stage=$(mktemp -d "${TMPDIR:-/tmp}/vornic-demo-stage.XXXXXX")
home=$(mktemp -d "${TMPDIR:-/tmp}/vornic-demo-home.XXXXXX")
trap 'rm -rf "$stage" "$home"' EXIT
DESTDIR=$stage cmake --install build/demo >/dev/null

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' build/demo/CMakeCache.txt)
root=$stage$prefix
failed=0
expect() {
  if ! eval "$1"; then
    echo "FAILED: $2" >&2
    failed=1
  fi
}
for program in vornic-demo vornic-sim vornic; do
  expect '[ -x "$root/bin/$program" ]' "$program is installed in $prefix/bin"
  expect '"$root/bin/$program" --version | grep -q "^$program "' "the staged $program runs"
done
expect 'compgen -G "$root/share/vornic/com/*.inproc" >/dev/null' "the control's entry is installed"
expect 'compgen -G "$root/share/icons/hicolor/48x48/apps/*.png" >/dev/null' "the icon is installed"
expect 'compgen -G "$root/share/applications/*.desktop" >/dev/null' "the menu entry is installed"
# Nothing but the staged entry leads to the control.
expect '[ "$(env -i PATH="$PATH" HOME="$home" XDG_DATA_DIRS="$home" VORNIC_DEVICE_COM7=/dev/ttyUSB7 \
          "$root/bin/vornic" resolve COM7 | head -n 1)" = /dev/ttyUSB7 ]' \
  "the staged vornic creates the staged control"
if [ "$failed" -ne 0 ]; then
  exit 1
fi
echo "The installation after scripts/demo.sh holds the programs, the control and the icons."
