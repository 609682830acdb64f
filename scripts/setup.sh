#!/usr/bin/env bash
# Installs, only where missing, every Debian package that the build, the tests
# and the program need. Safe to run again: with everything present it only
# queries dpkg.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ ccache pkg-config
  # Qt 5
  qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtdeclarative5-dev-tools
  qml-module-qtquick2 qml-module-qtqml-models2 qml-module-qttest
  # the panels' icons are drawn from SVG at build time
  libqt5svg5-dev
  # maths, GL, JSON
  libeigen3-dev libglew-dev libglu1-mesa-dev libgl-dev libegl-dev libegl-mesa0
  libgl1-mesa-dri nlohmann-json3-dev
  # tests
  libgtest-dev libgmock-dev xvfb xauth xdotool
  # real mesh files the importer tests and benchmark read in place
  glmark2-data
  # independent reference values for tests
  python3-erfa python3-numpy python3-jplephem python3-sgp4
  # JPEG test files with restart markers, which Qt's writer cannot make
  libjpeg-dev
  # the data directory's generated files (scripts/prepare-data.sh)
  swetest swe-basic-data dpkg-dev xz-utils fonts-dejavu-core libfreetype-dev
  # benchmarks
  libbenchmark-dev
  # fuzzing (scripts/fuzz.sh)
  clang libfuzzer-14-dev
)
# npm may come with another build of Node.js, which conflicts with Debian's npm.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root (or sudo) to install packages" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt_install() {
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}
# A machine that never ran apt-get update has no package lists; stale lists
# fail with 404s. In both cases one update and a second attempt suffice.
if ! apt_install; then
  "${as_root[@]}" apt-get update
  apt_install
fi
