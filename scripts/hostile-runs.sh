#!/usr/bin/env bash
# Runs the whole program once per hostile input and prints, for each run, the
# peak resident memory, the time from File > Quit to the end of the process,
# whether the picture still changes, and the program's message about the
# input. Each run has a virtual X server of its own (1280x800, Mesa's
# software GL), its own home, settings and cache folders and, where the input
# comes from the network, a loopback server (scripts/hostile_server.py). The
# view looks at a test body 9000 km away with time running 1000 times faster,
# so that the clock changes in every frame while the program draws. A message
# log the program opens is closed with its OK button before Quit.
#
# Usage: scripts/hostile-runs.sh [BUILD_DIR [CASE...]]
#   BUILD_DIR defaults to build; without cases every case runs, one after the
#   other (about half an hour). HOSTILE_OUT names the folder for each run's
#   output, memory samples and screenshots (XWD files); default a new folder
#   under /tmp, printed at the end. Generated inputs (OBJ files of up to
#   800 MB, a sparse 3 GB catalog, a 256 MiB DDS file, a 160 MB dmod file,
#   3DS files of up to 255 MiB and the 65,535 textures of one, a 1.1 GB
#   sampled table) are deleted after their run.
# Needs a RelWithDebInfo build (./run.sh) and the prepared data directory.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=${1:-build}
[ $# -gt 0 ] && shift
program=$root/$build/bin/orrelis
all_cases=(announce-nested5000 announce-nested24 announce-nested4000 announce-15mb
  texture-60000 texture-20000 texture-16385-wide texture-8192-square texture-dds-dev-zero texture-dds-256mib
  wms-bad-then-good wms-control obj-1e7-faces obj-1e8-faces obj-nan-vertex
  obj-empty obj-mtllib-4gib dmod-4e7-materials xyz-1.1gb xyz-1.1e6-records tle-nan
  tle-404 tle-500 tle-drip json-3gb)
all_cases+=(3ds-found-40-bodies 3ds-animated 3ds-64mib-materials 3ds-255mib-materials 3ds-64mib-one-point-meshes
  3ds-64mib-face-groups 3ds-4096-textures-512 3ds-65535-textures-64 3ds-64-textures-8192x4096
  3ds-22-textures-two-8192x4096 3ds-22-textures-forged-8192x4096 3ds-7-textures-grown)
all_cases+=(settings-star-limit-1e300 settings-star-limit-control)
all_cases+=(spk-corrupt-trailers spk-control)
all_cases+=(kepler-1e-306-goto-earth)
all_cases+=(particles-negative-size particles-200-emitters)
cases=("$@")
[ ${#cases[@]} -eq 0 ] && cases=("${all_cases[@]}")

die() { echo "hostile-runs: $*" >&2; exit 1; }
[ -x "$program" ] || die "$program is missing: build the program first (./run.sh)"
[ -f data/tycho2.stars ] || die "the data directory is not prepared: run ./run.sh (or scripts/prepare-data.sh) first"
for tool in Xvfb xdotool /usr/bin/python3 cmp; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/setup.sh installs what the project needs)"
done

out=${HOSTILE_OUT:-$(mktemp -d /tmp/hostile-runs.XXXXXX)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
inputs=$out/inputs
mkdir -p "$inputs"
view='orrel:Target?frame=icrf&jd=2461041.5&x=0&y=0&z=12000&qw=1&qx=0&qy=0&qz=0&ts=1000&fov=50'
# Seconds from the window's appearance to the first screenshot: start-up with
# software GL on a loaded machine; the second screenshot follows 10 s later.
settle=${HOSTILE_SETTLE_SECONDS:-45}

children=()
cleanup() {
  for child in ${children[@]+"${children[@]}"}; do kill "$child" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -f "$inputs"/*.obj "$inputs"/*.mtl "$inputs"/*.dmod "$inputs"/*.3ds "$inputs"/*.xyz "$inputs/big.json" \
    "$inputs/big.dds"
  rm -rf "$inputs"/textures-3ds-*
}
trap cleanup EXIT

# A catalog of one body 60000 km from the Earth; GEOMETRY is its geometry.
write_catalog() { # FILE GEOMETRY [EXTRA ITEM]
  cat > "$1" <<EOF
{"name": "Hostile", "version": "1.0", "items": [
 {"name": "Target", "class": "asteroid", "center": "Earth",
  "trajectory": {"type": "FixedPoint", "position": [60000, 0, 0]},
  "geometry": $2}${3:+,
 $3}]}
EOF
}
globe() { echo "{\"type\": \"Globe\", \"radius\": 3000, \"baseMap\": \"$1\"}"; }

# PNG files: a small sound one, headers declaring more than they hold, and
# real images that only the GL side limit or the pixel limit scale down.
/usr/bin/python3 - "$inputs" <<'EOF'
import struct, sys, zlib
folder = sys.argv[1]
def write_png(name, width, height, declared=None, rows=True):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    w, h = declared or (width, height)
    packer = zlib.compressobj(6)
    data = b""
    for y in range(height if rows else 0):
        shade = 40 + (y * 200) // max(height - 1, 1)
        data += packer.compress(b"\0" + bytes((shade, 255 - shade, 90)) * width)
    data += packer.flush()
    with open(f"{folder}/{name}", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))
write_png("ok.png", 256, 128)
write_png("bomb60000.png", 8, 8, declared=(60000, 60000))
write_png("bomb20000.png", 8, 8, declared=(20000, 20000))
write_png("wide16385.png", 16385, 2048)
write_png("square8192.png", 8192, 8192)
EOF
ln -sfn /dev/zero "$inputs/zero.dds"
write_catalog "$inputs/plain.json" "$(globe ok.png)"

# One run: NAME SETTINGS [PROGRAM ARGUMENTS...], with SERVER_MODE, PREPARE
# (run with SERVER set), SCRATCH (user folders kept across runs),
# RUN_SETTLE and FRAME_SAMPLES (that many more screenshots half a second
# apart, counted in NAME/frames when they differ from the one before) from
# the environment. Writes NAME/result: peak kB, Quit seconds, changed screen
# bytes, alive before Quit.
run_case() {
  local name=$1 settings=$2
  shift 2
  local dir=$out/$name
  rm -rf "$dir"
  mkdir -p "$dir/fb"
  local scratch=${SCRATCH:-$dir/user}
  mkdir -p "$scratch/home" "$scratch/config/Halvorn" "$scratch/cache"
  local server_pid='' SERVER=''
  : > "$dir/requests.log"
  if [ -n "${SERVER_MODE-}" ]; then
    /usr/bin/python3 "$root/scripts/hostile_server.py" "$SERVER_MODE" "$dir/port" "$dir/requests.log" &
    server_pid=$!
    children+=("$server_pid")
    for _ in $(seq 1 600); do [ -f "$dir/port" ] && break; sleep 0.1; done
    [ -f "$dir/port" ] || die "the loopback server did not start"
    SERVER=http://127.0.0.1:$(cat "$dir/port")
  fi
  printf '[General]\n%s\n' "${settings//@SERVER@/$SERVER}" > "$scratch/config/Halvorn/Orrelis.conf"
  [ -n "${PREPARE-}" ] && eval "$PREPARE"

  # The server keeps its screen in an XWD file: a copy is a screenshot.
  mkfifo "$dir/display"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 -fbdir "$dir/fb" 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  local xvfb_pid=$!
  children+=("$xvfb_pid")
  local number
  read -r number <"$dir/display"
  [ -n "$number" ] || die "the virtual X server did not start: $(cat "$dir/xvfb.log")"
  (
    export DISPLAY=:$number HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
    export TZ=UTC LC_ALL=C LIBGL_ALWAYS_SOFTWARE=1 QSG_RENDER_LOOP=basic
    exec "$program" "$@" >"$dir/stdout" 2>"$dir/stderr"
  ) &
  local pid=$!
  (
    while [ -r "/proc/$pid/status" ]; do
      awk '/^VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true
      sleep 1
    done
  ) >"$dir/peak-kb.log" &
  children+=("$pid" "$!")

  export DISPLAY=:$number
  local window
  window=$(timeout 300 xdotool search --sync --name '^Orrelis$' 2>/dev/null | head -n 1 || true)
  sleep "${RUN_SETTLE:-$settle}"
  # What a user does next (ACTION, with $window set), and the time it takes.
  if [ -n "${ACTION-}" ] && [ -n "$window" ]; then
    cp "$dir/fb/Xvfb_screen0" "$dir/before-action.xwd"
    eval "$ACTION"
    sleep "${ACTION_SETTLE:-20}"
  fi
  cp "$dir/fb/Xvfb_screen0" "$dir/screen-a.xwd"
  sleep 10
  cp "$dir/fb/Xvfb_screen0" "$dir/screen-b.xwd"
  local changed
  changed=$(cmp -l "$dir/screen-a.xwd" "$dir/screen-b.xwd" 2>/dev/null | wc -l || true)
  if [ -n "${FRAME_SAMPLES-}" ]; then
    local sample new=0
    cp "$dir/screen-b.xwd" "$dir/sample.xwd"
    for sample in $(seq 1 "$FRAME_SAMPLES"); do
      sleep 0.5
      cp "$dir/fb/Xvfb_screen0" "$dir/sample-next.xwd"
      cmp -s "$dir/sample.xwd" "$dir/sample-next.xwd" || new=$((new + 1))
      mv "$dir/sample-next.xwd" "$dir/sample.xwd"
    done
    echo "$new of $FRAME_SAMPLES screenshots half a second apart new" > "$dir/frames"
  fi

  local alive=no quit=never
  kill -0 "$pid" 2>/dev/null && alive=yes
  if [ "$alive" = yes ] && [ -n "$window" ]; then
    local dialog closed=0
    while [ $closed -lt 5 ]; do
      dialog=$(timeout 5 xdotool search --onlyvisible --name 'Message Log|Error Log' 2>/dev/null | head -n 1 || true)
      [ -n "$dialog" ] || break
      closed=$((closed + 1))
      cp "$dir/fb/Xvfb_screen0" "$dir/dialog-$closed.xwd"
      timeout 10 xdotool windowfocus --sync "$dialog" || true
      sleep 0.5
      timeout 10 xdotool key Return || true
      sleep 2
    done
    timeout 10 xdotool windowfocus --sync "$window" || true
    sleep 0.5
    timeout 10 xdotool key alt+f || true
    sleep 1
    local start
    start=$(date +%s%N)
    timeout 10 xdotool key q || true
    for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      quit='>60'
      kill -9 "$pid" 2>/dev/null || true
    else
      quit=$(( ($(date +%s%N) - start) / 1000000 ))
      quit=$((quit / 1000)).$(printf '%03d' $((quit % 1000)))
    fi
  fi
  wait "$pid" 2>/dev/null || true
  kill "$xvfb_pid" ${server_pid:+"$server_pid"} 2>/dev/null || true
  wait "$xvfb_pid" ${server_pid:+"$server_pid"} 2>/dev/null || true
  local peak
  peak=$(sort -n "$dir/peak-kb.log" | tail -n 1)
  echo "${peak:-0} $quit $changed $alive" > "$dir/result"
}

# One line of the table: NAME MESSAGE_PATTERN.
report() {
  local name=$1 pattern=$2 peak quit changed alive message drawing=no
  read -r peak quit changed alive < "$out/$name/result"
  [ "$alive" = yes ] && [ "${changed:-0}" -gt 0 ] && drawing=yes
  message=$(cat "$out/$name/stdout" "$out/$name/stderr" | grep -E -m 1 "$pattern" | cut -c 1-150 || true)
  printf '| %s | %d | %s | %s (%s bytes) | %s |\n' "$name" $((peak / 1024)) "$quit" "$drawing" "$changed" \
    "${message:-none}" | tee -a "$out/table.md"
}

announce() { # NAME MODE
  SERVER_MODE=$2 run_case "$1" 'AnnouncementServer=@SERVER@' "$inputs/plain.json" -u "$view"
  report "$1" 'Resource (stopped|not received)'
}

texture() { # NAME FILE
  write_catalog "$inputs/$1.json" "$(globe "$2")"
  run_case "$1" '' "$inputs/$1.json" -u "$view"
  report "$1" 'not loaded|loadTexture: .*/inputs/'
}

wms_layer='WebMapLayers/mars-colour=@SERVER@/wms?service=WMS&version=1.1.1&request=GetMap&layers=mars&styles=&srs=EPSG:4326&format=image/png'
wms() { # NAME MODE [SCRATCH]
  write_catalog "$inputs/wms.json" \
    '{"type": "Globe", "radius": 3000, "baseMap": {"type": "WMS", "layer": "mars-colour", "levelCount": 4, "tileSize": 512}}'
  SERVER_MODE=$2 SCRATCH=${3-} run_case "$1" "$wms_layer" "$inputs/wms.json" -u "$view"
  local tiles
  tiles=$(find "${3:-$out/$1/user}/cache" -path '*wms_tiles*' -name '*.png' 2>/dev/null | wc -l)
  echo "$1: $(wc -l < "$out/$1/requests.log") requests, $tiles tiles kept" >> "$out/notes.txt"
  report "$1" 'Received bad image'
}

mesh() { # NAME FILE [MESSAGE_PATTERN]
  write_catalog "$inputs/$1.json" "{\"type\": \"Mesh\", \"size\": 3000, \"source\": \"$2\"}"
  run_case "$1" '' "$inputs/$1.json" -u "$view"
  rm -f "$inputs/$2"
  report "$1" "${3:-(mesh|dmod) file}"
}

# A probe on a sampled trajectory beside the target: NAME FILE.
table() {
  local probe="{\"name\": \"Probe\", \"class\": \"spacecraft\", \"center\": \"Earth\", \"trajectory\": {\"type\": \"InterpolatedStates\", \"source\": \"$2\"}}"
  write_catalog "$inputs/$1.json" "$(globe ok.png)" "$probe"
  run_case "$1" '' "$inputs/$1.json" -u "$view"
  rm -f "$inputs/$2"
  report "$1" 'trajectory file'
}

elements() { # NAME MODE
  local catalog=$inputs/$1.json
  local satellite='{"name": "Sat", "class": "spacecraft", "center": "Earth", "trajectory": {"type": "TLE", "name": "SAT", "source": "@SERVER@/elements.txt", "line1": "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600", "line2": "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119"}}'
  write_catalog "$catalog.in" "$(globe ok.png)" "$satellite"
  SERVER_MODE=$2 PREPARE="sed \"s|@SERVER@|\$SERVER|\" '$catalog.in' > '$catalog'" \
    run_case "$1" '' "$catalog" -u "$view"
  report "$1" 'Resource (stopped|not received)'
}

# 3DS models: NAME FILE BODIES. A copy of FILE, NAME.3ds, is the mesh of
# BODIES bodies, Target the first of them, the others 20000 km apart beyond.
mesh_3ds() {
  [ "$2" -ef "$inputs/$1.3ds" ] || cp "$2" "$inputs/$1.3ds"
  /usr/bin/python3 - "$inputs/$1.json" "$1.3ds" "$3" <<'EOF'
import json, sys
path, model, bodies = sys.argv[1], sys.argv[2], int(sys.argv[3])
items = [{"name": "Target" if i == 0 else f"Body {i + 1}", "class": "asteroid", "center": "Earth",
          "trajectory": {"type": "FixedPoint", "position": [60000 + 20000 * i, 0, 0]},
          "geometry": {"type": "Mesh", "size": 3000, "source": model}} for i in range(bodies)]
json.dump({"name": "Hostile", "version": "1.0", "items": items}, open(path, "w"), indent=1)
EOF
  run_case "$1" '' "$inputs/$1.json" -u "$view"
  report "$1" "$1.3ds"
}

# Percentage of an XWD screenshot's pixels that are near white (every
# channel above 200): a sky of stars down to magnitude 30 floods it.
near_white_percent() {
  /usr/bin/python3 - "$1" <<'EOF'
import struct, sys
from array import array
data = open(sys.argv[1], "rb").read()
order = ">" if struct.unpack(">I", data[:4])[0] < 65536 else "<"
h = struct.unpack(order + "25I", data[:100])
size, width, height, byte_order, bits, line, colours = h[0], h[4], h[5], h[7], h[11], h[12], h[19]
if bits != 32:
    sys.exit(f"{bits} bits per pixel")
masks = h[14:17]
start = size + 12 * colours
pixels = array("I", data[start:start + line * height])
if (byte_order == 1) != (sys.byteorder == "big"):
    pixels.byteswap()
shifts = [(m & -m).bit_length() - 1 for m in masks]
white = 0
for y in range(height):
    for p in pixels[y * line // 4:y * line // 4 + width]:
        if all((p & m) >> s > 200 for m, s in zip(masks, shifts)):
            white += 1
print(f"{100.0 * white / (width * height):.2f}")
EOF
}

# A stored star limit: NAME VALUE. Notes the frames drawn, the near-white
# share of the screen and the value stored after the run.
star_limit() {
  FRAME_SAMPLES=10 run_case "$1" "limitingMagnitude=$2" "$inputs/plain.json" -u "$view"
  local stored
  stored=$(grep -m 1 '^limitingMagnitude=' "$out/$1/user/config/Halvorn/Orrelis.conf" || echo 'no limitingMagnitude')
  echo "$1: $(cat "$out/$1/frames"), $(near_white_percent "$out/$1/screen-b.xwd")% of the screen near white," \
    "stored after the run: $stored" >> "$out/notes.txt"
  report "$1" 'Stored setting'
}

# An animated 3DS model: an octahedron with a keyframer section the reader
# skips: a position track of 20000 keys, 5000 nodes, a node without a header.
write_3ds_models() {
  /usr/bin/python3 - "$inputs/animated.3ds" <<'EOF'
import struct, sys
def chunk(cid, body):
    return struct.pack("<HI", cid, 6 + len(body)) + body
points = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
faces = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]
colour = chunk(0xA020, chunk(0x0011, bytes((200, 120, 40))))
material = chunk(0xAFFF, chunk(0xA000, b"hull\0") + colour)
mesh = chunk(0x4100, chunk(0x4110, struct.pack("<H", len(points)) + b"".join(struct.pack("<3f", *p) for p in points))
             + chunk(0x4120, struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", *f, 0) for f in faces)
                     + chunk(0x4130, b"hull\0" + struct.pack(f"<{len(faces) + 1}H", len(faces), *range(len(faces))))))
model = chunk(0x3D3D, material + chunk(0x4000, b"octahedron\0" + mesh))
def node(node_id, parent, keys):
    body = b"" if node_id is None else chunk(0xB030, struct.pack("<H", node_id))
    if parent is not None:
        body += chunk(0xB010, b"octahedron\0" + struct.pack("<3H", 0, 0, parent))
    track = struct.pack("<HIII", 0, 0, 0, keys) + b"".join(struct.pack("<IH3f", k, 0, 0, 0, k * 1e-3) for k in range(keys))
    return chunk(0xB002, body + chunk(0xB020, track))
nodes = [node(0, 0xFFFF, 20000), node(1, None, 1)] + [node(i, 0xFFFF, 1) for i in range(2, 5000)]
with open(sys.argv[1], "wb") as f:
    f.write(chunk(0x4D4D, model + chunk(0xB000, b"".join(nodes))))
EOF
}

# A 3DS model of COUNT quads in a square facing the camera, each of its own
# material, whose texture is a PNG of SIZE pixels (SIDE or WIDTHxHEIGHT) of
# its own (16 patterns among them), kept in FOLDER beside it: FILE FOLDER
# COUNT SIZE [LEAD...]. The first textures take the LEAD sizes in turn
# instead; a LEAD of "forged:SIZE" is a PNG whose header declares SIZE and
# that holds no pixel row (65 bytes).
write_3ds_textured() {
  /usr/bin/python3 - "$@" <<'EOF'
import os, struct, sys, zlib
path, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
def dimensions(size):
    return tuple(int(n) for n in (size + "x" + size).split("x")[:2])
def chunk(cid, body):
    return struct.pack("<HI", cid, 6 + len(body)) + body
def png(rgb, width, height, rows=True):
    def part(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    light = bytes(min(255, c + 80) for c in rgb)
    lines = [b"\0" + b"".join(bytes(rgb) if (x // 8) % 2 == k else light for x in range(width)) for k in (0, 1)]
    raw = b"".join(lines[(y // 8) % 2] for y in range(height)) if rows else b""
    return (b"\x89PNG\r\n\x1a\n" + part(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + part(b"IDAT", zlib.compress(raw, 6)) + part(b"IEND", b""))
colours = [((37 * k) % 200 + 20, (91 * k) % 200 + 20, (53 * k) % 200 + 20) for k in range(16)]
images = {}
leads = sys.argv[5:]
os.makedirs(folder, exist_ok=True)
prefix = os.path.basename(folder)
materials = []
for i in range(count):
    with open(os.path.join(folder, "t%05d.png" % i), "wb") as f:
        if i < len(leads):
            forged = leads[i].startswith("forged:")
            f.write(png(colours[i % 16], *dimensions(leads[i].split(":")[-1]), rows=not forged))
        else:
            if i % 16 not in images:
                images[i % 16] = png(colours[i % 16], *dimensions(sys.argv[4]))
            f.write(images[i % 16])
    materials.append(chunk(0xAFFF, chunk(0xA000, b"m%05d\0" % i) + chunk(0xA020, chunk(0x0011, bytes((200, 200, 200))))
                           + chunk(0xA200, chunk(0xA300, ("%s/t%05d.png" % (prefix, i)).encode() + b"\0"))))
grid = 1
while grid * grid < count:
    grid += 1
# One object per quad: the reader draws an object with the material of its first face.
objects = []
for i in range(count):
    x, y = i % grid, i // grid
    corners = ((0, 0), (1, 0), (1, 1), (0, 1))
    points = b"".join(struct.pack("<3f", (x + dx) / grid - 0.5, (y + dy) / grid - 0.5, 0.0) for dx, dy in corners)
    texels = b"".join(struct.pack("<2f", dx, dy) for dx, dy in corners)
    faces = struct.pack("<9H", 2, 0, 1, 2, 0, 0, 2, 3, 0) + chunk(0x4130, b"m%05d\0" % i + struct.pack("<3H", 2, 0, 1))
    mesh = chunk(0x4100, chunk(0x4110, struct.pack("<H", 4) + points) + chunk(0x4140, struct.pack("<H", 4) + texels)
                 + chunk(0x4120, faces))
    objects.append(chunk(0x4000, b"q%05d\0" % i + mesh))
with open(path, "wb") as f:
    f.write(chunk(0x4D4D, chunk(0x3D3D, b"".join(materials) + b"".join(objects))))
EOF
}

# 3DS files of MIB MiB, one record repeated after what holds it: FILE KIND
# MIB, KIND one of materials (empty material entries, 6 bytes each), meshes
# (objects of one point, 33 bytes each) or groups (a triangle whose face list
# holds empty face-material groups, 9 bytes each).
write_3ds_repeated() {
  /usr/bin/python3 - "$@" <<'EOF'
import struct, sys
path, kind, size = sys.argv[1], sys.argv[2], int(sys.argv[3]) << 20
def header(cid, length):
    return struct.pack("<HI", cid, length)
def prefix(count):
    return b""
if kind == "materials":
    record = header(0xAFFF, 6)
elif kind == "meshes":
    record = header(0x4000, 33) + b"\0" + header(0x4100, 26) + header(0x4110, 20) + struct.pack("<H3f", 1, 0, 0, 0)
else:
    record = header(0x4130, 9) + b"\0" + struct.pack("<H", 0)
    def prefix(count):
        groups = count * len(record)
        points = header(0x4110, 44) + struct.pack("<H9f", 3, 0, 0, 0, 1000, 0, 0, 0, 1000, 0)
        faces = header(0x4120, 16 + groups) + struct.pack("<5H", 1, 0, 1, 2, 0)
        triangle = header(0x4100, 6 + len(points) + 16 + groups) + points + faces
        return header(0x4000, 8 + len(triangle) + groups) + b"m\0" + triangle
count = (size - 12 - len(prefix(0))) // len(record)
head = prefix(count)
body = len(head) + count * len(record)
with open(path, "wb") as f:
    f.write(header(0x4D4D, 12 + body) + header(0x3D3D, 6 + body) + head)
    block = record * 65536
    for _ in range(count // 65536):
        f.write(block)
    f.write(record * (count % 65536))
EOF
}

# The target and four probes beside it on the SPICE trajectories of one SPK
# kernel that the catalog loads: type 2 segments relative to the Earth for
# 2000 to 2100. MODE "corrupt" breaks each segment's directory its own way (a
# record count of 1e15, a record size of 1e9, intervals of 0 and NaN seconds,
# an infinite first epoch): every body then reports "No Spice Data" in every
# frame; "sound" leaves them whole. NAME MODE.
spice_kernel() {
  /usr/bin/python3 - "$inputs/$1.json" "$1.bsp" "$2" <<'EOF'
import json, math, os, struct, sys
catalog, kernel, mode = sys.argv[1], sys.argv[2], sys.argv[3]
start, stop, records, degree = 0.0, 3155760000.0, 100, 2
length = (stop - start) / records
broken = [(3, 1e15), (2, 1e9), (1, 0.0), (1, math.nan), (0, math.inf)]
arrays = []
for i, (word, value) in enumerate(broken):
    words = []
    for r in range(records):
        words += [start + (r + 0.5) * length, length / 2.0, 60000.0 + 3000.0 * (i + 1), 0.0, 0.0,
                  3000.0 * (i + 1), 0.0, 0.0, 20000.0, 0.0, 0.0]
    trailer = [start, length, 2 + 3 * (degree + 1), records]
    if mode == "corrupt":
        trailer[word] = value
    arrays.append((-9001 - i, words + trailer))
# A DAF: file record, one summary record, one name record, then the arrays.
record = 1024
head = bytearray(3 * record)
head[0:8] = b"DAF/SPK "
address = 3 * 128 + 1
summaries = b""
for target, words in arrays:
    summaries += struct.pack("<2d6i", start, stop, target, 399, 1, 2, address, address + len(words) - 1)
    address += len(words)
struct.pack_into("<ii60siii8s", head, 8, 2, 6, b"hostile".ljust(60), 2, 2, address, b"LTL-IEEE")
ftp = b"FTPSTR:\r:\n:\r\n:\r\x00:\x81:\x10\xce:ENDFTP"
head[699:699 + len(ftp)] = ftp
head[record:record + 24 + len(summaries)] = struct.pack("<3d", 0, 0, len(arrays)) + summaries
head[2 * record:3 * record] = b" " * record
body = b"".join(struct.pack("<%dd" % len(words), *words) for _, words in arrays)
with open(os.path.join(os.path.dirname(catalog), kernel), "wb") as f:
    f.write(head + body + bytes(-len(body) % record))
items = [{"name": "Target" if i == 0 else "Probe %d" % i, "class": "spacecraft", "center": "Earth",
          "trajectory": {"type": "Spice", "target": str(target), "center": "EARTH", "frame": "J2000"},
          "geometry": {"type": "Globe", "radius": 3000 if i == 0 else 500, "baseMap": "ok.png"}}
         for i, (target, _) in enumerate(arrays)]
json.dump({"name": "Hostile", "version": "1.0", "spiceKernels": [kernel], "items": items}, open(catalog, "w"), indent=1)
EOF
  run_case "$1" '' "$inputs/$1.json" -u "$view"
  report "$1" 'SPICE|Spice'
}

# A particle system on the target: NAME EMITTERS START_SIZE END_SIZE. Each
# emitter spawns 100 particles a second that live 2000 s (200,000 alive, the
# most one emitter may have), from a point on a ring of 2000 km about the
# target, flying outward at 1.5 km/s.
particles() {
  /usr/bin/python3 - "$inputs/$1.json" "$2" "$3" "$4" <<'EOF'
import json, math, sys
path, count, start, end = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
emitters = []
for i in range(count):
    a = 2 * math.pi * i / count
    out = [math.cos(a), math.sin(a), 0]
    emitters.append({"texture": "ok.png", "spawnRate": 100, "lifetime": 2000, "startSize": start, "endSize": end,
                     "startTime": "2000-01-01 12:00", "endTime": "2100-01-01 12:00", "velocityVariation": 0.2,
                     "generator": {"type": "Point", "position": [round(2000 * c, 3) for c in out],
                                   "velocity": [round(1.5 * c, 4) for c in out]}})
body = {"name": "Target", "class": "asteroid", "center": "Earth",
        "trajectory": {"type": "FixedPoint", "position": [60000, 0, 0]},
        "geometry": {"type": "ParticleSystem", "emitters": emitters}}
json.dump({"name": "Hostile", "version": "1.0", "items": [body]}, open(path, "w"), separators=(",", ":"))
EOF
  run_case "$1" '' "$inputs/$1.json" -u "$view"
  report "$1" 'Particle (startSize|system)'
}

for name in "${cases[@]}"; do
  case $name in
    announce-nested5000) announce "$name" nested5000 ;;
    announce-nested24) announce "$name" nested24 ;;
    announce-nested4000) announce "$name" nested4000 ;;
    announce-15mb) announce "$name" page15mb ;;
    texture-60000) texture "$name" bomb60000.png ;;
    texture-20000) texture "$name" bomb20000.png ;;
    texture-16385-wide) texture "$name" wide16385.png ;;
    texture-8192-square) texture "$name" square8192.png ;;
    texture-dds-dev-zero) texture "$name" zero.dds ;;
    texture-dds-256mib)
      # DXT5, 16384 x 8192 with its whole mipmap chain, padded to the
      # loader's 256 MiB cap: the largest DDS file it reads.
      /usr/bin/python3 - "$inputs/big.dds" <<'EOF'
import struct, sys
header = [0] * 32
header[0:8] = [0x20534444, 124, 0xA1007, 8192, 16384, 16384 * 8192, 0, 15]
header[19:22] = [32, 0x4, 0x35545844]
header[27] = 0x401008
block = bytes([255, 255, 0, 0, 0, 0, 0, 0]) + struct.pack("<HH", 0x7BEF, 0x7BEF) + bytes(4)
with open(sys.argv[1], "wb") as f:
    f.write(struct.pack("<32I", *header))
    for _ in range(16):
        f.write(block * (16384 * 8192 // 16 // 16))
    f.truncate(256 << 20)
EOF
      texture "$name" big.dds
      rm -f "$inputs/big.dds"
      ;;
    wms-bad-then-good)
      wms "$name-1-bad" wmsbad "$out/$name-user"
      wms "$name-2-good" wmsgood "$out/$name-user"
      ;;
    wms-control) wms "$name" wmsgood ;;
    obj-1e7-faces | obj-1e8-faces)
      faces=$([ "$name" = obj-1e7-faces ] && echo 10000000 || echo 100000000)
      { printf 'v 0 0 0\nv 1000 0 0\nv 0 1000 0\n'; yes 'f 1 2 3' | head -n "$faces" || true; } > "$inputs/$name.obj"
      mesh "$name" "$name.obj"
      ;;
    obj-nan-vertex)
      printf 'v 0 0 0\nv 1000 0 0\nv 0 nan 1000\nv 0 1000 0\nf 1 2 4\nf 1 3 4\n' > "$inputs/nan.obj"
      mesh "$name" nan.obj
      ;;
    obj-empty)
      : > "$inputs/empty.obj"
      mesh "$name" empty.obj
      ;;
    obj-mtllib-4gib)
      # The library is all hole: 4 GiB of zero bytes without a line end.
      printf 'mtllib big.mtl\nv 0 0 0\nv 1000 0 0\nv 0 1000 0\nusemtl hull\nf 1 2 3\n' > "$inputs/mtllib.obj"
      truncate -s 4G "$inputs/big.mtl"
      mesh "$name" mtllib.obj 'Material library'
      rm -f "$inputs/big.mtl"
      ;;
    dmod-4e7-materials)
      /usr/bin/python3 - "$inputs/materials.dmod" <<'EOF'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"#dunmodel_binary")
    block = b"\xe9\x03\xea\x03" * 1000000
    for _ in range(40):
        f.write(block)
EOF
      mesh "$name" materials.dmod
      ;;
    xyz-1.1gb | xyz-1.1e6-records)
      # Records a minute apart: 5·10⁷ of them fill 1.1 GB.
      records=$([ "$name" = xyz-1.1gb ] && echo 50000000 || echo 1100000)
      /usr/bin/python3 - "$inputs/$name.xyz" "$records" <<'EOF'
import sys
count = int(sys.argv[2])
with open(sys.argv[1], "w") as f:
    for start in range(0, count, 100000):
        f.write("".join("%.6f 7000 0 0\n" % (2451545 + i / 1440) for i in range(start, min(count, start + 100000))))
EOF
      table "$name" "$name.xyz"
      ;;
    tle-nan)
      # Every number "nan", with sound check digits.
      satellite='{"name": "NaN Sat", "class": "spacecraft", "center": "Earth", "trajectory": {"type": "TLE", "name": "NANSAT", "line1": "1 88888U          nan            nan        nan      nan      0    89", "line2": "2 88888 nan      nan      nan     nan      nan      nan           103"}}'
      write_catalog "$inputs/$name.json" "$(globe ok.png)" "$satellite"
      run_case "$name" '' "$inputs/$name.json" -u "$view"
      report "$name" 'TLE|ERROR'
      ;;
    tle-404) elements "$name" tle404 ;;
    tle-500) elements "$name" tle500 ;;
    # The total deadline of a fetch is 3 minutes.
    tle-drip) RUN_SETTLE=200 elements "$name" tledrip ;;
    kepler-1e-306-goto-earth)
      # An orbit whose mean anomaly overflows within days of its epoch, then
      # Camera > Goto Selected Object with the Earth selected.
      runaway='{"name": "Runaway", "class": "asteroid", "center": "Earth", "trajectory": {"type": "Keplerian", "semiMajorAxis": 20000, "period": 1e-306}, "geometry": {"type": "Globe", "radius": 1000}}'
      write_catalog "$inputs/$name.json" "$(globe ok.png)" "$runaway"
      ACTION='timeout 10 xdotool windowfocus --sync "$window" || true; sleep 0.5; timeout 10 xdotool key ctrl+g || true' \
        run_case "$name" '' "$inputs/$name.json" -u "$view&select=Earth"
      report "$name" 'Runaway|Keplerian'
      ;;
    json-3gb)
      truncate -s 3G "$inputs/big.json"
      run_case "$name" '' "$inputs/big.json" -u "$view"
      rm -f "$inputs/big.json"
      report "$name" 'big.json'
      ;;
    # A file a fuzzer found (a background bitmap whose name never ends).
    3ds-found-40-bodies) mesh_3ds "$name" fuzz/regressions/mesh_3ds/unterminated_bitmap_name 40 ;;
    3ds-animated) write_3ds_models && mesh_3ds "$name" "$inputs/animated.3ds" 1 ;;
    3ds-64mib-materials | 3ds-255mib-materials | 3ds-64mib-one-point-meshes | 3ds-64mib-face-groups)
      kind=$(case $name in *materials) echo materials ;; *meshes) echo meshes ;; *) echo groups ;; esac)
      mib=$([ "$name" = 3ds-255mib-materials ] && echo 255 || echo 64)
      write_3ds_repeated "$inputs/$name.3ds" "$kind" "$mib"
      mesh_3ds "$name" "$inputs/$name.3ds" 1
      rm -f "$inputs/$name.3ds"
      ;;
    # Every material names its own texture, all of them in view: the
    # textures beyond the texture memory budget wait. 8192 x 4096 pixels
    # take 128 MiB each once decoded: no more of them are read than the
    # budget holds beside one.
    3ds-4096-textures-512 | 3ds-65535-textures-64 | 3ds-64-textures-8192x4096)
      count=${name#3ds-}; count=${count%%-*}
      write_3ds_textured "$inputs/$name.3ds" "$inputs/textures-$name" "$count" "${name##*-}"
      mesh_3ds "$name" "$inputs/$name.3ds" 1
      rm -rf "$inputs/$name.3ds" "$inputs/textures-$name"
      echo "$name: $(grep -c "loadTexture: .*/textures-$name/" "$out/$name/stderr" || true) of $count texture files" \
        "read; the message log shown: $(ls "$out/$name"/dialog-*.xwd 2>/dev/null | wc -l)" >> "$out/notes.txt"
      ;;
    # Two maps of 8192 x 4096 pixels, each beyond the budget by itself, and
    # twenty textures of 64 x 64 behind them: the second map waits while the
    # first is in view, the small ones are shown. In the forged case the
    # second map's PNG only declares that size.
    3ds-22-textures-two-8192x4096 | 3ds-22-textures-forged-8192x4096)
      second=$([ "$name" = 3ds-22-textures-two-8192x4096 ] && echo 8192x4096 || echo forged:8192x4096)
      write_3ds_textured "$inputs/$name.3ds" "$inputs/textures-$name" 22 64 8192x4096 "$second"
      mesh_3ds "$name" "$inputs/$name.3ds" 1
      rm -rf "$inputs/$name.3ds" "$inputs/textures-$name"
      small=$(grep -c "loadTexture: .*/textures-$name/t000\(0[2-9]\|1[0-9]\|2[01]\)\.png" "$out/$name/stderr" || true)
      second_read=$(grep -m 1 "textures-$name/t00001.png" "$out/$name/stderr" | cut -c 1-150 || true)
      echo "$name: $small of the 20 small textures read; the second map: ${second_read:-not read}" >> "$out/notes.txt"
      ;;
    # Seven textures that are PNGs of 1 x 1 pixel when the loader measures
    # them, each replaced by one of 8192 x 8192 pixels as soon as it has
    # been opened and closed (inotify), before it is read: what is read
    # counts at the size it has then.
    3ds-7-textures-grown)
      write_3ds_textured "$inputs/$name.3ds" "$inputs/textures-$name" 7 1
      write_3ds_textured "$inputs/grown.3ds" "$inputs/grown-$name" 7 8192
      /usr/bin/python3 - "$inputs/textures-$name" "$inputs/grown-$name" "$out/$name-swaps.log" <<'EOF' &
import ctypes, os, struct, sys, time
folder, grown, log = sys.argv[1:4]
libc = ctypes.CDLL("libc.so.6", use_errno=True)
watch = libc.inotify_init()
IN_CLOSE_NOWRITE = 0x10
if watch < 0 or libc.inotify_add_watch(watch, folder.encode(), IN_CLOSE_NOWRITE) < 0:
    sys.exit("inotify: %s" % os.strerror(ctypes.get_errno()))
left = set(name for name in os.listdir(folder) if name.endswith(".png"))
with open(log, "w") as out:
    while left:
        data = os.read(watch, 65536)
        offset = 0
        while offset < len(data):
            _, _, _, length = struct.unpack_from("iIII", data, offset)
            name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
            offset += 16 + length
            if name in left:
                os.replace(os.path.join(grown, name), os.path.join(folder, name))
                left.discard(name)
                print("%.3f %s replaced" % (time.time(), name), file=out, flush=True)
EOF
      swapper=$!
      children+=("$swapper")
      mesh_3ds "$name" "$inputs/$name.3ds" 1
      kill "$swapper" 2>/dev/null || true
      rm -rf "$inputs/$name.3ds" "$inputs/grown.3ds" "$inputs/textures-$name" "$inputs/grown-$name"
      echo "$name: $(grep -c replaced "$out/$name-swaps.log" || true) of 7 files replaced once opened;" \
        "$(grep -c "loadTexture: .*/textures-$name/" "$out/$name/stderr" || true) read," \
        "$(grep -c "not loaded" "$out/$name/stderr" || true) refused" >> "$out/notes.txt"
      ;;
    settings-star-limit-1e300) star_limit "$name" 1e300 ;;
    settings-star-limit-control) star_limit "$name" 8 ;;
    spk-corrupt-trailers) spice_kernel "$name" corrupt ;;
    spk-control) spice_kernel "$name" sound ;;
    # Sizes that once turned each particle's square over, as wide as the view.
    particles-negative-size) particles "$name" 1 -300 -1e6 ;;
    particles-200-emitters) particles "$name" 200 2 10 ;;
    *) die "unknown case $name (cases: ${all_cases[*]})" ;;
  esac
done
[ -f "$out/notes.txt" ] && cat "$out/notes.txt"
echo "hostile-runs: peak RSS in MiB, Quit in seconds; everything is in $out"
