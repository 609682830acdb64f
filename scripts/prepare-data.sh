#!/usr/bin/env bash
# Makes the generated files of the data directory from public sources:
#   de406_1800-2100.dat   planetary ephemeris, swetest on swe-basic-data
#   tycho2.stars          Tycho-2 (Debian source package tycho2)
#   starnames.json        star names of npm's d3-celestial joined to Tycho-2
#   sans-*-{1,2}x.txf     texture fonts rendered from DejaVu Sans
# Files that exist are kept, so a second run does nothing. Each file is
# written under a temporary name and renamed when complete.
#
# Usage: scripts/prepare-data.sh [BUILD_DIR]
#        scripts/prepare-data.sh [BUILD_DIR] --constellation-table
#        scripts/prepare-data.sh [BUILD_DIR] --builtin-font
# The second form regenerates the committed constellation figure table
# (tavril/geometry/constellation_figure_table.cpp) instead, the third the
# committed built-in texture font (tavril/render/builtin_font.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
regenerate_table=false
regenerate_builtin_font=false
for argument in "$@"; do
  case $argument in
    --constellation-table) regenerate_table=true ;;
    --builtin-font) regenerate_builtin_font=true ;;
    -*) echo "usage: $0 [BUILD_DIR] [--constellation-table | --builtin-font]" >&2; exit 2 ;;
    *) build=$argument ;;
  esac
done

tools=$build/bin
data=data
d3_celestial=d3-celestial@0.7.35
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
ephemeris=$data/de406_1800-2100.dat
stars=$data/tycho2.stars
names=$data/starnames.json
table=tavril/geometry/constellation_figure_table.cpp
builtin_font=tavril/render/builtin_font.cpp
fonts=()
for name in sans-large sans-medium sans-label; do
  fonts+=("$data/$name-1x.txf" "$data/$name-2x.txf")
done

say() { echo "prepare-data: $*"; }
die() { echo "prepare-data: $*" >&2; exit 1; }

if $regenerate_builtin_font; then
  [ -x "$tools/make_texture_fonts" ] || die "$tools/make_texture_fonts is missing: build the project first (cmake --build $build)"
  [ -f "$font" ] || die "$font is missing (Debian package fonts-dejavu-core)"
  "$tools/make_texture_fonts" --font "$font" --builtin-font "$builtin_font"
  exit 0
fi

missing_fonts=false
for f in "${fonts[@]}"; do [ -f "$f" ] || missing_fonts=true; done
if ! $regenerate_table && [ -f "$ephemeris" ] && [ -f "$stars" ] && [ -f "$names" ] && ! $missing_fonts; then
  exit 0
fi

for tool in make_planetary_ephemeris make_star_catalog make_star_names make_constellation_table make_texture_fonts; do
  [ -x "$tools/$tool" ] || die "$tools/$tool is missing: build the project first (cmake --build $build)"
done
mkdir -p "$data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# deb-src lines for the machine's own Debian package sources (one-line
# entries and deb822 stanzas); entries of other origins (other suites, other
# signing keys) are left out. Names no host: every address comes from the
# machine's apt configuration.
derive_source_entries() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  local one_line=() deb822=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do [ -f "$f" ] && one_line+=("$f"); done
  for f in /etc/apt/sources.list.d/*.sources; do [ -f "$f" ] && deb822+=("$f"); done
  {
    [ ${#one_line[@]} -eq 0 ] || awk '
      /^[ \t]*deb[ \t]/ {
        line = $0; sub(/^[ \t]*deb[ \t]+/, "", line); options = ""
        if (line ~ /^\[/) { options = substr(line, 2, index(line, "]") - 2); line = substr(line, index(line, "]") + 1) }
        n = split(line, f, /[ \t]+/); k = 0
        for (i = 1; i <= n; ++i) if (f[i] != "") w[++k] = f[i]
        signed = ""; m = split(options, o, /[ \t]+/)
        for (i = 1; i <= m; ++i) if (o[i] ~ /^signed-by=/) signed = substr(o[i], 11)
        components = ""; for (i = 3; i <= k; ++i) components = components " " w[i]
        if (k >= 3) print w[1] "\t" w[2] "\t" substr(components, 2) "\t" signed
      }' "${one_line[@]}"
    [ ${#deb822[@]} -eq 0 ] || awk '
      function flush(   n, s, i, m, u, j) {
        if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) != "no" && uris != "" && components != "") {
          n = split(suites, s, /[ \t]+/)
          for (i = 1; i <= n; ++i) if (s[i] != "") {
            m = split(uris, u, /[ \t]+/)
            for (j = 1; j <= m; ++j) if (u[j] != "") print u[j] "\t" s[i] "\t" components "\t" signed
          }
        }
        types = uris = suites = components = signed = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { next }
      {
        key = tolower(substr($0, 1, index($0, ":") - 1)); value = substr($0, index($0, ":") + 1)
        gsub(/^[ \t]+|[ \t]+$/, "", value)
        if (key == "types") types = value; else if (key == "uris") uris = value
        else if (key == "suites") suites = value; else if (key == "components") components = value
        else if (key == "signed-by") signed = value; else if (key == "enabled") enabled = value
      }
      END { flush() }' "${deb822[@]}"
  } | awk -F '\t' -v codename="$codename" '
    ($2 == codename || index($2, codename "-") == 1) && ($4 == "" || $4 ~ /debian-archive/) && !seen[$1 " " $2]++ {
      print "deb-src" ($4 == "" ? "" : " [signed-by=" $4 "]") " " $1 " " $2 " " $3
    }'
}

tycho2_dir=
fetch_tycho2() {
  [ -z "$tycho2_dir" ] || return 0
  say "downloading the Debian source package tycho2 (about 120 MB)"
  local apt=$work/apt
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources" "$work/download" "$work/tycho2"
  : > "$apt/sources.list"
  derive_source_entries > "$apt/sources/derived.list" || die "cannot tell this machine's Debian release from /etc/os-release"
  [ -s "$apt/sources/derived.list" ] || die "no Debian package source found in the machine's apt sources"
  local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1)
  # As root apt downloads as the user _apt, which must be able to write here.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chmod 755 "$work"
    chown -R _apt "$apt" "$work/download"
  fi
  apt-get "${options[@]}" -qq update || die "cannot read the Debian source package lists (apt-get update failed)"
  (cd "$work/download" && apt-get "${options[@]}" -qq --download-only source tycho2) \
    || die "cannot download the Debian source package tycho2 (apt-get source failed); no star files written"
  local archive
  archive=$(find "$work/download" -maxdepth 1 -name 'tycho2_*.orig.tar.*' | head -n 1)
  [ -n "$archive" ] || die "the tycho2 source package holds no catalogue archive"
  tar -xf "$archive" -C "$work/tycho2" --no-same-owner --wildcards '*tyc2.dat.[0-9][0-9]' '*suppl_1.dat' \
    || die "cannot unpack $archive"
  tycho2_dir=$(dirname "$(find "$work/tycho2" -name suppl_1.dat | head -n 1)")
}

d3_dir=
fetch_d3_celestial() {
  [ -z "$d3_dir" ] || return 0
  command -v npm >/dev/null || die "npm is missing (scripts/setup.sh installs it)"
  say "downloading $d3_celestial from npm's registry"
  local tarball
  tarball=$(cd "$work" && npm pack --ignore-scripts --silent "$d3_celestial" | tail -n 1) \
    || die "cannot download $d3_celestial (npm pack failed); no star names written"
  mkdir -p "$work/d3-celestial"
  tar -xzf "$work/$tarball" -C "$work/d3-celestial" --no-same-owner package/LICENSE \
    package/data/starnames.json package/data/stars.8.json package/data/constellations.lines.json \
    || die "cannot unpack $tarball"
  d3_dir=$work/d3-celestial/package/data
}

if $regenerate_table; then
  fetch_tycho2
  fetch_d3_celestial
  "$tools/make_constellation_table" --tycho2 "$tycho2_dir" --lines "$d3_dir/constellations.lines.json" \
    --stars "$d3_dir/stars.8.json" --license "$d3_dir/../LICENSE" --source "$d3_celestial" "$table"
  exit 0
fi

if [ ! -f "$ephemeris" ]; then
  say "sampling the planets with swetest and fitting $ephemeris"
  "$tools/make_planetary_ephemeris" --check "$ephemeris"
fi

if [ ! -f "$stars" ]; then
  fetch_tycho2
  "$tools/make_star_catalog" --tycho2 "$tycho2_dir" "$stars"
fi

if [ ! -f "$names" ]; then
  fetch_tycho2
  fetch_d3_celestial
  "$tools/make_star_names" --tycho2 "$tycho2_dir" --names "$d3_dir/starnames.json" --stars "$d3_dir/stars.8.json" \
    "$names"
fi

if $missing_fonts; then
  [ -f "$font" ] || die "$font is missing (Debian package fonts-dejavu-core)"
  "$tools/make_texture_fonts" --font "$font" "$data"
fi
