#!/usr/bin/env bash
# Installs what is missing, builds the program, makes the data directory's
# generated files when they are missing and starts the program.
set -euo pipefail
started_in=$PWD
cd "$(dirname "$0")"
repository=$PWD

./scripts/setup.sh

build=build
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORRELIS_BUILD_TESTS=OFF >/dev/null
cmake --build "$build"
./scripts/prepare-data.sh "$build"

# Catalog files named after ./run.sh are found from the folder it was started in.
cd "$started_in"
exec "$repository/$build/bin/orrelis" "$@"
