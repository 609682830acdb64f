#!/usr/bin/env bash
# Fuzzes every reader of outside bytes: builds the libFuzzer targets with clang
# into build-fuzz/ and runs each for the given seconds (default 60), one after
# the other. The committed seeds (fuzz/corpus/<target>) are read, new inputs
# go to build-fuzz/corpus/<target>, and a crash, a timeout or an out-of-memory
# input is kept as fuzz/regressions/<target>/<kind>-<hash> to be fixed and replayed by ./test.sh.
#   scripts/fuzz.sh [seconds] [target...]
# FUZZ_JOBS=<n> runs that many targets at once.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

seconds=${1:-60}
shift || true

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRELIS_FUZZ=ON \
  -DORRELIS_BUILD_TESTS=OFF -DORRELIS_BUILD_BENCHMARKS=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" _fuzzer.cpp)
    targets+=("$name")
  done
fi
cmake --build "$build" -j4 --target "${targets[@]/#/fuzz_}"

export LC_ALL=C TZ=UTC
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
  local name=$1
  local corpus="$build/corpus/$name"
  local regressions="fuzz/regressions/$name"
  mkdir -p "$corpus" "$regressions"
  # The fuzzer reports on standard error; readers' own output (such as the
  # propagators' decay line) on standard output is dropped.
  if "$build/bin/fuzz_$name" "$corpus" "fuzz/corpus/$name" \
      -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$regressions/" >/dev/null 2>"$build/$name.log"; then
    echo "$name: no crash in ${seconds} s; $(grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' "$build/$name.log" | tr '\n' ' ')"
  else
    echo "$name: FAILED, see $build/$name.log; inputs kept in $regressions/"
    return 1
  fi
}

jobs=${FUZZ_JOBS:-1}
status=0
pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
