#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test; GL and window tests run
# under a virtual X server.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

# Paths below the checkout are hashed relative to it, and the build directory
# not at all (debug information names whichever built first), so a fresh
# clone reuses the compiler cache of an earlier one.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORRELIS_SANITIZE=ON -DORRELIS_BUILD_TESTS=ON >/dev/null
cmake --build "$build"

# CTest gives every test its environment (C locale, UTC, software GL, a
# scratch home, a virtual X server for window tests): see tests/CMakeLists.txt.
jobs=$(nproc)
display_labels='^(gl|ui|qml)$'
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" -LE "$display_labels" || status=1
# The sanitizer's exit-time leak check of a display test crashes now and then
# after the test has passed (see orrelis_test_launcher in tests/CMakeLists.txt):
# a display test that fails once is run a second time, the first run's output
# kept in the log.
ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" -L "$display_labels" \
  --repeat until-pass:2 || status=1
exit $status
