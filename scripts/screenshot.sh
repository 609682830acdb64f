#!/usr/bin/env bash
# Makes the README's picture: the program's window on a first run (no stored
# settings, so the introduction is open in the help panel), saved by the
# program's own File > Save Screenshot command, under a virtual X server.
#
# Usage: scripts/screenshot.sh [BUILD_DIR [OUTPUT.png [PROGRAM ARGUMENTS...]]]
#   BUILD_DIR defaults to build, OUTPUT to docs/screenshot.png; arguments
#   after the output go to the program (catalogs, -u URL).
# Needs a build of the program and the prepared data directory (./run.sh
# makes both) and xdotool (scripts/setup.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
output=${2:-docs/screenshot.png}
shift $(( $# < 2 ? $# : 2 ))
program=$build/bin/orrelis
# The program's window is 80% of the screen's size.
screen=1120x760x24
# Seconds for the first frames and the catalogs with software GL on a loaded
# machine, and for the title over the scene to fade out.
settle_seconds=${SCREENSHOT_SETTLE_SECONDS:-25}

die() { echo "screenshot: $*" >&2; exit 1; }
[ -x "$program" ] || die "$program is missing: build the program first (./run.sh)"
[ -f data/tycho2.stars ] || die "the data directory is not prepared: run ./run.sh (or scripts/prepare-data.sh) first"
command -v xdotool >/dev/null || die "xdotool is missing (scripts/setup.sh installs it)"
command -v xvfb-run >/dev/null || die "xvfb-run is missing (scripts/setup.sh installs it)"

mkdir -p "$(dirname "$output")"
output=$(cd "$(dirname "$output")" && pwd)/$(basename "$output")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
rm -f "$output"

# A first run's settings, time zone and GL, whatever the user has.
mkdir -p "$scratch/home" "$scratch/config" "$scratch/cache"
export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export TZ=UTC LC_ALL=C LIBGL_ALWAYS_SOFTWARE=1

cat > "$scratch/take.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
output=$1
settle_seconds=$2
program=$3
shift 3
"$program" "$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
window=$(timeout 120 xdotool search --sync --name '^Orrelis$' | head -n 1)
sleep "$settle_seconds"
# Without a window manager, focus goes where it is set.
timeout 10 xdotool windowfocus "$window"
sleep 1
timeout 10 xdotool key ctrl+s
dialog=$(timeout 60 xdotool search --sync --name '^Save Image As' | head -n 1)
timeout 10 xdotool windowfocus "$dialog"
sleep 1
timeout 60 xdotool type --delay 20 "$output"
timeout 10 xdotool key Return
# Done once the file ends with a PNG's closing chunk.
complete() { [ -f "$output" ] && [ "$(tail -c 8 "$output" | head -c 4 | tr -d '\0')" = IEND ]; }
for _ in $(seq 1 300); do
  complete && break
  sleep 0.2
done
complete || { echo "screenshot: the program saved no complete picture" >&2; exit 1; }
EOF
chmod +x "$scratch/take.sh"

xvfb-run -a -s "-screen 0 $screen" "$scratch/take.sh" "$output" "$settle_seconds" "$program" "$@"
echo "screenshot: wrote $output ($(stat -c %s "$output") bytes)"
