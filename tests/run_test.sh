#!/usr/bin/env bash
# Runs one test program as CTest runs every test: with a home, settings and
# cache folder of its own, removed afterwards, so that no test reads the
# user's settings or another test's. With --display first, the program gets
# a virtual X server of its own as well: tests running side by side then never
# share a pointer or a keyboard focus (another test's window opening under the
# pointer moves it), and nothing shows on a developer's desktop.
# The NAME=VALUE words before the program are the test's environment.
# usage: run_test.sh [--display] [NAME=VALUE...] PROGRAM [ARGUMENTS...]
set -u

display=false
if [ "${1-}" = --display ]; then
  display=true
  shift
fi
while [[ "${1-}" =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
  export "$1"
  shift
done
# Listing a program's tests opens no window.
case " $* " in *" --gtest_list_tests "*) display=false ;; esac

scratch=$(mktemp -d "${TMPDIR:-/tmp}/orrelis-test.XXXXXX") || exit 1
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_CACHE_HOME="$scratch/cache"

if $display; then
  # The server picks a free display itself and writes its number once it
  # takes connections.
  mkfifo "$scratch/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
  server=$!
  number=
  read -r number <"$scratch/display"
  if [ -z "$number" ]; then
    echo "run_test.sh: the virtual X server did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  export DISPLAY=":$number"
fi

"$@"
