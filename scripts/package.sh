#!/usr/bin/env bash
# Builds the Debian package and checks it: installs what the build needs, builds the
# `package` preset with Debian's build flags, packs it with cpack, and runs lintian (an error
# fails) and the desktop's validators on what the package holds. Prints where the .deb is;
# install it with `sudo apt-get install ./build/package/<name>.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh package

# Debian's flags (optimisation, hardening, reproducible paths). CMake takes them from the
# environment only when a build folder is first configured, hence --fresh; what is built
# already stays built when the flags have not changed.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CFLAGS CXXFLAGS LDFLAGS
cmake --preset package --fresh >/dev/null
cmake --build --preset package

rm -f build/package/*.deb
cpack --preset package
debs=(build/package/*.deb)
deb=${debs[0]}

echo "Checking $deb"
lintian --fail-on error --display-info "$deb"
contents=$(mktemp -d "${TMPDIR:-/tmp}/vornic-package.XXXXXX")
trap 'rm -rf "$contents"' EXIT
dpkg-deb -x "$deb" "$contents"
desktop-file-validate "$contents"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.metainfo.xml

echo "Built $deb; install it with: sudo apt-get install ./$deb"
