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

# Tests never see the machine's locale, time zone, home or settings.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache"
export LC_ALL=C TZ=UTC HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"
export QSG_RENDER_LOOP=basic LIBGL_ALWAYS_SOFTWARE=1
# Leaks of the desktop libraries that window tests load, named in the file.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_display.supp"

jobs=$(nproc)
display_labels='^(gl|ui|qml)$'
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" -LE "$display_labels" || status=1
if ctest --test-dir "$build" -N -L "$display_labels" | grep -q '^Total Tests: [1-9]'; then
  # The GL driver's libraries are loaded at run time, and LLVM's
  # thread-local blocks with them. The sanitizer's bookkeeping of such blocks
  # guesses a block's bounds from the bytes before it, and a block that
  # happens to sit 16 bytes into a page gives it garbage bounds: the
  # exit-time leak check then crashes ("Tracer caught signal 11"), now and
  # then, after the test has passed. Display tests leave those blocks
  # unscanned; nothing they allocate is reachable only from them. A display
  # test that fails once is still run a second time, the first run's output
  # kept in the log.
  LSAN_OPTIONS="$LSAN_OPTIONS:intercept_tls_get_addr=0" \
    xvfb-run -a ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" -L "$display_labels" \
    --repeat until-pass:2 || status=1
fi
exit $status
