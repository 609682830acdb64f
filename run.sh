#!/usr/bin/env bash
# Installs what is missing, builds the program, makes the data directory's
# generated files when they are missing and starts the program.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRELIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
./scripts/prepare-data.sh "$build"

exec "$build/bin/orrelis" "$@"
