#!/usr/bin/env bash
# Makes the generated files of the data directory from public sources:
#   de406_1800-2100.dat   planetary ephemeris, swetest on swe-basic-data
#   tycho2.stars          Tycho-2 (Debian source package tycho2)
#   starnames.json        star names of npm's d3-celestial joined to Tycho-2
#   sans-*-{1,2}x.txf     texture fonts rendered from DejaVu Sans
#   kernels/planets_1800-2100.bsp   SPK of the planets from the ephemeris above
#   textures/...          planet and moon maps, the Earth's map tiles, the
#                         Milky Way, the Sun's glare and the particle scenes'
#                         sprite, from the Debian binary packages gpredict,
#                         marble-qt-data and stellarium-data
#   atmospheres/earth.atmscat       the Earth's scattering tables
#   gallery/*.png         the gallery's pictures, made from the maps
#   asteroids/asteroids.bin   binary asteroid orbit list of the JPL Small-Body
#                         Database's objects that Debian's kstars-data ships
#   earthorbiting.json, addons/*.json, addons/*.bin   add-on catalogs: element
#                         sets of gpredict's satellites.dat, asteroid swarms
#                         of kstars-data's table
#   features/moon.json, features/mars.json   named surface features: the
#                         Moon's and its landing sites from the placemark lists
#                         of marble-qt-data, Mars' from stellarium-data's copy
#                         of the IAU/USGS Gazetteer of Planetary Nomenclature
# Files that exist are kept, so a second run does nothing, unless the
# generator that made them has a newer version (generator_versions below):
# those are made again. Each file is written under a temporary name and
# renamed when complete, so a remade file replaces the old one only whole. Binary packages
# are fetched with apt-get download and the tycho2 catalogue archive with
# apt-get source (both verified by apt against the signed package lists), the
# d3-celestial tarball with npm pack; all of them are kept in the user's cache
# (~/.cache/orrelis/packages), so that another checkout on the same machine
# downloads nothing, and unpacked into a temporary directory: nothing is
# installed and none of their programs run.
#
# Usage: scripts/prepare-data.sh [BUILD_DIR]
#        scripts/prepare-data.sh [BUILD_DIR] --constellation-table
#        scripts/prepare-data.sh [BUILD_DIR] --builtin-font
#        scripts/prepare-data.sh [BUILD_DIR] --composition-table
# The second form regenerates the committed constellation figure table
# (tavril/geometry/constellation_figure_table.cpp) instead, the third the
# committed built-in texture font (tavril/render/builtin_font.cpp), the
# fourth the committed table of the canonical compositions into the letters
# the texture fonts hold (tavril/render/composition_table.cpp): regenerate it
# when the fonts' characters change.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
regenerate_table=false
regenerate_builtin_font=false
regenerate_composition_table=false
for argument in "$@"; do
  case $argument in
    --constellation-table) regenerate_table=true ;;
    --builtin-font) regenerate_builtin_font=true ;;
    --composition-table) regenerate_composition_table=true ;;
    -*) echo "usage: $0 [BUILD_DIR] [--constellation-table | --builtin-font | --composition-table]" >&2; exit 2 ;;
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
composition_table=tavril/render/composition_table.cpp
fonts=()
for name in sans-large sans-medium sans-label; do
  fonts+=("$data/$name-1x.txf" "$data/$name-2x.txf")
done

kernel=$data/kernels/planets_1800-2100.bsp
textures=$data/textures
atmosphere=$data/atmospheres/earth.atmscat
asteroids=$data/asteroids/asteroids.bin
kstars_asteroids=usr/share/kstars/asteroids.dat
gpredict_satdata=usr/share/gpredict/data/satdata
addon_outputs=("$data/earthorbiting.json" "$data/addons/gps.json" "$data/addons/sciencesat.json"
               "$data/addons/asteroids.json" "$data/addons/first-asteroids.bin" "$data/addons/hildas.json"
               "$data/addons/hildas.bin")
feature_outputs=("$data/features/moon.json" "$data/features/mars.json")
package_cache=${XDG_CACHE_HOME:-$HOME/.cache}/orrelis/packages
# The version of the generator of each group of files. Raise a group's number
# with a change that alters what is written there (the kernel is made from the
# ephemeris and the gallery from the maps: raise theirs too when those change),
# and the next run makes the group's files again. Each group's stamp file
# under $generator_stamps holds the version that made its files; files made
# before the stamps existed count as version 1.
declare -A generator_versions=(
  [ephemeris]=1 [stars]=1 [names]=1 [fonts]=2 [kernel]=1 [textures]=2 [atmosphere]=1 [asteroids]=1
  [addons]=1 [features]=2 [gallery]=2
)
generator_stamps=$data/.generator-versions
gpredict_maps=usr/share/pixmaps/gpredict/maps
marble_maps=usr/share/marble/data/maps
stellarium_textures=usr/share/stellarium/textures

# The twelve monthly layers of the view's map-layer table, January first, and
# the month of the Blue Marble Next Generation images of gpredict that serves
# each: months without an image take the nearest month that has one.
earth_layers=(bmng-01 bmng-02 bmng-03 bmng-04 bmng-05 bmng-06 bmng-07 bmng-08 bmng-09 bmng-10 bmng-11 bmng-12)
earth_layer_images=(01 01 03 03 05 05 07 08 08 08 01 01)
# Textures of stellarium-data used as they are (data/CREDITS gives each one's
# source and terms): the maps among them are laid out as the globes lay theirs.
# Its maps of the Sun and Iapetus are not taken: the package credits them to
# the sample data of another program of this kind.
stellarium_maps=(mercury venus mars phobos deimos jupiter io europa ganymede callisto saturn saturn_rings_radial
                 mimas enceladus tethys dione rhea titan hyperion uranus umbriel titania neptune)
# Its maps laid out otherwise, with the options of make_images map that lay
# them out anew, as the places of the Gazetteer's features on them show:
# Pluto's starts at longitude 0, and those of Miranda, Ariel and Oberon are
# drawn about the pole the moons turn anticlockwise about, their IAU south pole.
stellarium_laid_out_maps=("pluto|--left-edge-longitude=0" "miranda|--south-up" "ariel|--south-up" "oberon|--south-up")
# Gallery pictures: file, map (relative to the data directory, or a package
# path) and the plain colour of globes without a map.
gallery_pictures=(
  "sun.png||#ffd04a"
  "mercury.png|textures/mercury.png"
  "venus.png|textures/venus.png"
  "earth.png|marble:$marble_maps/earth/bluemarble/bluemarble.jpg"
  "moon.png|textures/moon.jpg"
  "mars.png|textures/mars.png"
  "jupiter.png|textures/jupiter.png"
  "saturn.png|textures/saturn.png"
  "uranus.png|textures/uranus.png"
  "neptune.png|textures/neptune.png"
  "pluto.png|textures/pluto.png"
  "ganymede.png|textures/ganymede.png"
)

texture_outputs=("$textures/moon.jpg" "$textures/milkyway.jpg" "$textures/flare.png" "$textures/particle.png")
for layer in "${earth_layers[@]}"; do
  texture_outputs+=("$textures/earth/${layer}_0_0_0.jpg" "$textures/earth/${layer}_0_1_0.jpg")
done
for map in "${stellarium_maps[@]}"; do texture_outputs+=("$textures/$map.png"); done
for entry in "${stellarium_laid_out_maps[@]}"; do texture_outputs+=("$textures/${entry%%|*}.png"); done
gallery_outputs=()
for entry in "${gallery_pictures[@]}"; do gallery_outputs+=("$data/gallery/${entry%%|*}"); done

say() { echo "prepare-data: $*"; }
die() { echo "prepare-data: $*" >&2; exit 1; }

all_exist() {
  local f
  for f in "$@"; do [ -f "$f" ] || return 1; done
}

# True when the group's files were made by its generator's current version.
up_to_date() { # GROUP
  local stamp=1
  [ ! -f "$generator_stamps/$1" ] || read -r stamp < "$generator_stamps/$1" || true
  [ "$stamp" = "${generator_versions[$1]}" ]
}

# True when the group's generator must run for the given files: one is
# missing or the group was made by an older version.
needs() { # GROUP FILE...
  local group=$1
  shift
  ! up_to_date "$group" || ! all_exist "$@"
}

# Records that the group's files are now those of its generator's version.
made() { # GROUP
  mkdir -p "$generator_stamps"
  echo "${generator_versions[$1]}" > "$generator_stamps/$1.partial"
  mv "$generator_stamps/$1.partial" "$generator_stamps/$1"
}

all_up_to_date() {
  local group
  for group in "${!generator_versions[@]}"; do up_to_date "$group" || return 1; done
}

if $regenerate_builtin_font; then
  [ -x "$tools/make_texture_fonts" ] || die "$tools/make_texture_fonts is missing: build the project first (cmake --build $build)"
  [ -f "$font" ] || die "$font is missing (Debian package fonts-dejavu-core)"
  "$tools/make_texture_fonts" --font "$font" --builtin-font "$builtin_font"
  exit 0
fi

if $regenerate_composition_table; then
  [ -x "$tools/make_texture_fonts" ] || die "$tools/make_texture_fonts is missing: build the project first (cmake --build $build)"
  [ -f "$font" ] || die "$font is missing (Debian package fonts-dejavu-core)"
  "$tools/make_texture_fonts" --font "$font" --composition-table "$composition_table"
  exit 0
fi

if ! $regenerate_table && all_exist "$ephemeris" "$stars" "$names" "$kernel" "$atmosphere" "$asteroids" \
    "${fonts[@]}" "${texture_outputs[@]}" "${gallery_outputs[@]}" "${addon_outputs[@]}" "${feature_outputs[@]}" \
    && all_up_to_date; then
  exit 0
fi

for tool in make_planetary_ephemeris make_star_catalog make_star_names make_constellation_table make_texture_fonts \
    make_planetary_kernel make_images make_atmosphere_table; do
  [ -x "$tools/$tool" ] || die "$tools/$tool is missing: build the project first (cmake --build $build)"
done
mkdir -p "$data"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Entries of the given type ("deb" or "deb-src") for the machine's own Debian
# package sources (one-line entries and deb822 stanzas); entries of other
# origins (other suites, other signing keys) are left out. Names no host:
# every address comes from the machine's apt configuration.
derive_source_entries() {
  local entry_type=$1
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
  } | awk -F '\t' -v codename="$codename" -v entry_type="$entry_type" '
    ($2 == codename || index($2, codename "-") == 1) && ($4 == "" || $4 ~ /debian-archive/) && !seen[$1 " " $2]++ {
      print entry_type ($4 == "" ? "" : " [signed-by=" $4 "]") " " $1 " " $2 " " $3
    }'
}

# A private apt configuration over the machine's Debian sources, with its own
# package lists, for entries of the given type ("deb" or "deb-src"); sets
# apt_options and apt_type. Nothing of the machine's own apt state is touched.
apt_options=()
apt_type=
setup_private_apt() {
  local entry_type=$1
  local apt=$work/apt-$entry_type
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources"
  : > "$apt/sources.list"
  derive_source_entries "$entry_type" > "$apt/sources/derived.list" \
    || die "cannot tell this machine's Debian release from /etc/os-release"
  [ -s "$apt/sources/derived.list" ] || die "no Debian package source found in the machine's apt sources"
  apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources"
               -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o Debug::NoLocking=1)
  # As root apt downloads as the user _apt, which must be able to write here.
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then
    chmod 755 "$work"
    chown -R _apt "$apt"
  fi
  apt-get "${apt_options[@]}" -qq update || die "cannot read the Debian package lists (apt-get update failed)"
  apt_type=$entry_type
}

# Moves a downloaded file into the package cache under its own name, through
# a temporary name there so that a run in parallel never sees half a file,
# and prints its path in the cache.
keep_in_cache() {
  local file=$1 partial
  mkdir -p "$package_cache"
  partial=$(mktemp "$package_cache/.partial.XXXXXX")
  mv "$file" "$partial" && chmod 644 "$partial" && mv "$partial" "$package_cache/$(basename "$file")" \
    || die "cannot keep $(basename "$file") in $package_cache"
  echo "$package_cache/$(basename "$file")"
}

# The newest cached file of the given name pattern, or nothing.
cached_file() {
  [ -d "$package_cache" ] || return 0
  find "$package_cache" -maxdepth 1 -name "$1" | sort | tail -n 1
}

tycho2_dir=
fetch_tycho2() {
  [ -z "$tycho2_dir" ] || return 0
  local archive
  archive=$(cached_file 'tycho2_*.orig.tar.*')
  if [ -z "$archive" ]; then
    say "downloading the Debian source package tycho2 (about 120 MB the first time; kept in $package_cache)"
    setup_private_apt deb-src
    mkdir -p "$work/download"
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work/download"; fi
    (cd "$work/download" && apt-get "${apt_options[@]}" -qq --download-only source tycho2) \
      || die "cannot download the Debian source package tycho2 (apt-get source failed); no star files written"
    archive=$(find "$work/download" -maxdepth 1 -name 'tycho2_*.orig.tar.*' | head -n 1)
    [ -n "$archive" ] || die "the tycho2 source package holds no catalogue archive"
    archive=$(keep_in_cache "$archive")
  fi
  mkdir -p "$work/tycho2"
  tar -xf "$archive" -C "$work/tycho2" --no-same-owner --wildcards '*tyc2.dat.[0-9][0-9]' '*suppl_1.dat' \
    || die "cannot unpack $archive"
  tycho2_dir=$(dirname "$(find "$work/tycho2" -name suppl_1.dat | head -n 1)")
}

# Unpacks a Debian binary package into $work/unpacked/NAME and sets
# package_root to it, fetching the package into the package cache first when
# no copy is there.
package_root=
unpack_package() {
  local name=$1 root=$work/unpacked/$1
  if [ ! -d "$root" ]; then
    local deb
    deb=$(cached_file "${name}_*.deb")
    if [ -z "$deb" ]; then
      [ "$apt_type" = deb ] || setup_private_apt deb
      say "downloading the Debian package $name"
      local download=$work/download-$name
      mkdir -p "$download"
      if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$download"; fi
      (cd "$download" && apt-get "${apt_options[@]}" -qq download "$name") \
        || die "cannot download the Debian package $name (apt-get download failed)"
      deb=$(find "$download" -maxdepth 1 -name "${name}_*.deb" | head -n 1)
      [ -n "$deb" ] || die "apt-get download left no package file for $name"
      deb=$(keep_in_cache "$deb")
    fi
    mkdir -p "$root.partial"
    dpkg-deb -x "$deb" "$root.partial" || die "cannot unpack $deb"
    mv "$root.partial" "$root"
  fi
  package_root=$root
}

# A file of an unpacked package, or a clear failure when the package lacks it.
package_file() {
  local root=$1 path=$2
  [ -f "$root/$path" ] || die "the package unpacked in $root holds no $path"
  echo "$root/$path"
}

d3_dir=
fetch_d3_celestial() {
  [ -z "$d3_dir" ] || return 0
  local tarball
  tarball=$(cached_file "${d3_celestial/@/-}.tgz")
  if [ -z "$tarball" ]; then
    command -v npm >/dev/null || die "npm is missing (scripts/setup.sh installs it)"
    say "downloading $d3_celestial from npm's registry (kept in $package_cache)"
    tarball=$(cd "$work" && npm pack --ignore-scripts --silent "$d3_celestial" | tail -n 1) \
      || die "cannot download $d3_celestial (npm pack failed); no star names written"
    tarball=$(keep_in_cache "$work/$tarball")
  fi
  mkdir -p "$work/d3-celestial"
  tar -xzf "$tarball" -C "$work/d3-celestial" --no-same-owner package/LICENSE \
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

if needs ephemeris "$ephemeris"; then
  say "sampling the planets with swetest and fitting $ephemeris"
  "$tools/make_planetary_ephemeris" --check "$ephemeris"
  made ephemeris
fi

if needs stars "$stars"; then
  fetch_tycho2
  "$tools/make_star_catalog" --tycho2 "$tycho2_dir" "$stars"
  made stars
fi

if needs names "$names"; then
  fetch_tycho2
  fetch_d3_celestial
  "$tools/make_star_names" --tycho2 "$tycho2_dir" --names "$d3_dir/starnames.json" --stars "$d3_dir/stars.8.json" \
    "$names"
  made names
fi

if needs fonts "${fonts[@]}"; then
  [ -f "$font" ] || die "$font is missing (Debian package fonts-dejavu-core)"
  "$tools/make_texture_fonts" --font "$font" "$data"
  made fonts
fi

if needs kernel "$kernel"; then
  mkdir -p "$(dirname "$kernel")"
  "$tools/make_planetary_kernel" --ephemeris "$ephemeris" "$kernel"
  made kernel
fi

if needs textures "${texture_outputs[@]}"; then
  mkdir -p "$textures/earth"
  unpack_package gpredict
  gpredict=$package_root
  unpack_package marble-qt-data
  marble=$package_root
  for i in "${!earth_layers[@]}"; do
    layer=${earth_layers[$i]}
    if needs textures "$textures/earth/${layer}_0_0_0.jpg" "$textures/earth/${layer}_0_1_0.jpg"; then
      map=$(package_file "$gpredict" "$gpredict_maps/nasa-bmng-${earth_layer_images[$i]}_2048.jpg")
      "$tools/make_images" tiles --layer "$layer" --tile-size 480 "$map" "$textures/earth"
    fi
  done
  if needs textures "$textures/moon.jpg"; then
    install -m 644 "$(package_file "$marble" "$marble_maps/moon/clementine/clementine.jpg")" "$textures/moon.jpg.partial"
    mv "$textures/moon.jpg.partial" "$textures/moon.jpg"
  fi
  if needs textures "$textures/flare.png"; then
    "$tools/make_images" glare --size 256 "$textures/flare.png"
  fi
  if needs textures "$textures/particle.png"; then
    "$tools/make_images" particle --size 64 "$textures/particle.png"
  fi
  stellarium_outputs=("$textures/milkyway.jpg")
  for map in "${stellarium_maps[@]}"; do stellarium_outputs+=("$textures/$map.png"); done
  for entry in "${stellarium_laid_out_maps[@]}"; do stellarium_outputs+=("$textures/${entry%%|*}.png"); done
  if needs textures "${stellarium_outputs[@]}"; then
    say "unpacking stellarium-data (a 246 MB download the first time; kept in $package_cache)"
    unpack_package stellarium-data
    stellarium=$package_root
    if needs textures "$textures/milkyway.jpg"; then
      "$tools/make_images" sky --width 2048 --height 1024 \
        "$(package_file "$stellarium" "$stellarium_textures/milkyway.png")" "$textures/milkyway.jpg"
    fi
    for map in "${stellarium_maps[@]}"; do
      if needs textures "$textures/$map.png"; then
        install -m 644 "$(package_file "$stellarium" "$stellarium_textures/$map.png")" "$textures/$map.png.partial"
        mv "$textures/$map.png.partial" "$textures/$map.png"
      fi
    done
    for entry in "${stellarium_laid_out_maps[@]}"; do
      map=${entry%%|*}
      read -r -a options <<< "${entry#*|}"
      if needs textures "$textures/$map.png"; then
        "$tools/make_images" map "${options[@]}" "$(package_file "$stellarium" "$stellarium_textures/$map.png")" \
          "$textures/$map.png"
      fi
    done
  fi
  made textures
fi

if needs atmosphere "$atmosphere"; then
  mkdir -p "$(dirname "$atmosphere")"
  "$tools/make_atmosphere_table" "$atmosphere"
  made atmosphere
fi

if needs asteroids "$asteroids"; then
  say "unpacking kstars-data (a 79 MB download the first time; kept in $package_cache)"
  unpack_package kstars-data
  mkdir -p "$(dirname "$asteroids")"
  /usr/bin/python3 tools/make_asteroid_list.py "$(package_file "$package_root" "$kstars_asteroids")" "$asteroids"
  made asteroids
fi

if needs addons "${addon_outputs[@]}"; then
  unpack_package gpredict
  satdata=$package_root/$gpredict_satdata
  [ -d "$satdata" ] || die "the package unpacked in $package_root holds no $gpredict_satdata"
  unpack_package kstars-data
  /usr/bin/python3 tools/make_addon_catalogs.py --satdata "$satdata" \
    --asteroids "$(package_file "$package_root" "$kstars_asteroids")" "$data"
  made addons
fi

if needs features "${feature_outputs[@]}"; then
  unpack_package marble-qt-data
  marble=$package_root
  unpack_package stellarium-data
  /usr/bin/python3 tools/make_feature_labels.py \
    --moon-terrain "$(package_file "$marble" usr/share/marble/data/placemarks/moonterrain.cache)" \
    --moon-landing-sites "$(package_file "$marble" usr/share/marble/data/placemarks/moonlandingsites.cache)" \
    --nomenclature "$(package_file "$package_root" usr/share/stellarium/data/nomenclature.dat)" "$data"
  made features
fi

if needs gallery "${gallery_outputs[@]}"; then
  mkdir -p "$data/gallery"
  for entry in "${gallery_pictures[@]}"; do
    IFS='|' read -r picture map color <<< "$entry"
    needs gallery "$data/gallery/$picture" || continue
    arguments=(thumbnail --size 128)
    case $map in
      "") arguments+=(--color "$color") ;;
      marble:*)
        unpack_package marble-qt-data
        arguments+=(--map "$(package_file "$package_root" "${map#marble:}")") ;;
      *) arguments+=(--map "$data/$map") ;;
    esac
    "$tools/make_images" "${arguments[@]}" "$data/gallery/$picture"
  done
  made gallery
fi
