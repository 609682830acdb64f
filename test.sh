#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, makes the data directory's generated files and
# runs every test; GL and window tests run under a virtual X server. A test
# that skips fails the run: here every test has what it needs (see "Tests that
# may skip" in docs/DEVELOPING.md).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

# Paths below the checkout are hashed relative to it, and the build directory
# not at all (debug information names whichever built first), so a fresh
# clone reuses the compiler cache of an earlier one.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORRELIS_SANITIZE=ON -DORRELIS_BUILD_TESTS=ON >/dev/null

# The data tests check the files that ./run.sh gives the program. The data
# tools are built first and make them (scripts/prepare-data.sh: the packages
# they come from are downloaded once and kept in ~/.cache/orrelis/packages;
# files that exist are kept) while the rest builds. The job has a process
# group of its own, ended with this script.
cmake --build "$build" --target data_tools
data_log=$build/prepare-data.log
set -m
( started=$SECONDS; ./scripts/prepare-data.sh "$build" && echo "prepare-data: ready in $((SECONDS - started)) s" ) \
  >"$data_log" 2>&1 &
data_job=$!
set +m
trap 'kill -- -"$data_job" 2>/dev/null || true' EXIT
cmake --build "$build"
data_status=0
wait "$data_job" || data_status=$?
trap - EXIT
cat "$data_log"
[ "$data_status" -eq 0 ] || { echo "test.sh: scripts/prepare-data.sh failed (above)" >&2; exit "$data_status"; }

# CTest gives every test its environment (C locale, UTC, software GL, a
# scratch home, a virtual X server for window tests): see tests/CMakeLists.txt.
jobs=$(nproc)
display_labels='^(gl|ui|qml)$'
results=$PWD/$build/test-results
rm -rf "$results" && mkdir -p "$results"
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" -LE "$display_labels" \
  --output-junit "$results/other.xml" || status=1
# The sanitizer's exit-time leak check of a display test crashes now and then
# after the test has passed (see orrelis_test_launcher in tests/CMakeLists.txt):
# a display test that fails once is run a second time, the first run's output
# kept in the log.
ctest --test-dir "$build" --output-on-failure --no-tests=ignore -j "$jobs" -L "$display_labels" \
  --repeat until-pass:2 --output-junit "$results/display.xml" || status=1

# A test that skipped is a failure here: its name and its output.
/usr/bin/python3 - "$results"/*.xml <<'CHECK' || status=1
import sys
import xml.etree.ElementTree as ElementTree

skipped = [case for path in sys.argv[1:] for case in ElementTree.parse(path).getroot().iter("testcase")
           if case.find("skipped") is not None]
for case in skipped:
    output = (case.findtext("system-out") or "").strip().splitlines()
    print(f"SKIPPED {case.get('name')}:", *("    " + line for line in output[-12:]), sep="\n", file=sys.stderr)
if skipped:
    print(f"test.sh: {len(skipped)} tests skipped, which fails the run: every test here has what it needs "
          "once scripts/setup.sh and scripts/prepare-data.sh have run and ../shared/data is beside the checkout.",
          file=sys.stderr)
sys.exit(1 if skipped else 0)
CHECK
exit $status
