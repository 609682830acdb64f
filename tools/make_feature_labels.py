#!/usr/bin/python3
"""Writes the surface-feature catalogs of the data directory, each one
"FeatureLabels" item for its body:

  features/moon.json  the lunar features of placemarks/moonterrain.cache and
                      the landing sites of placemarks/moonlandingsites.cache
                      of Debian's marble-qt-data
  features/mars.json  the features of Mars in data/nomenclature.dat of
                      Debian's stellarium-data, a copy of the IAU/USGS
                      Gazetteer of Planetary Nomenclature

marble-qt-data's lists are Qt data streams (big-endian): the magic number
0x31415926 and the format version 13, then one record per place: its name
(QString), its longitude, latitude (radians, east and north positive) and
altitude (float64), its kind (QString: "c" crater, "a" mare, lacus, sinus or
oceanus, "m" mountain, "v" valley, "o" other feature; "h" crewed landing,
"u" uncrewed landing, "r" rover, "i" impact, "P" pole), its description and
two further QStrings, a float64, its size (int64, metres: the feature's
diameter; 0 or -1 where the list gives none) and three bytes. Their names
escape an apostrophe with a backslash ("D\\'Alembert").

stellarium-data's list is gzip-compressed text: comment lines starting with
"#", and one line per feature of seven tab-separated fields: the body, the
Gazetteer's feature number, _("name","kind name") (C string literals, which
may hold backslash escapes), the Gazetteer's two-letter kind ("AL" albedo
feature), the planetocentric latitude and the east longitude (0 to 360) in
degrees and the diameter in km (0: none given).

What the catalogs take from them:
- the Moon's features, but those whose name stands in square brackets (names
  the IAU dropped or never approved); Mars' features, but its albedo
  features (no diameter given, and their regions are named again by the
  features of relief) and lines repeated word for word;
- the list's diameters; a feature without one takes the largest diameter the
  list gives a feature of its kind when it is a lunar mare, lacus, sinus or
  oceanus (so the great maria the list leaves unmeasured are labelled from as
  far as the largest measured one), else the smallest diameter the list gives
  any feature (the unmeasured others are small named craters and spots at
  the landing sites, and two features of Mars);
- the Moon's landings (crewed, uncrewed and rovers; impacts and poles are
  left out), each labelled as a feature of LANDING_SITE_DIAMETER would be; a
  site within JOINED_SITE_DISTANCE of an earlier one joins that one's label.
Names are written without the lists' backslash escapes (D'Alembert).
Longitudes are written east-positive in (-180, 180] degrees, latitudes
north-positive and planetographic on the body's ellipsoid in
data/solarsys.json (the Moon is a sphere there), diameters in kilometres.
Every list is read and checked before a file is written; each file is written
under a temporary name and renamed when complete.

Usage: make_feature_labels.py [--moon-terrain MOONTERRAIN_CACHE --moon-landing-sites MOONLANDINGSITES_CACHE]
                              [--nomenclature NOMENCLATURE_DAT] DATA_DIR
"""

import argparse
import gzip
import math
import os
import re
import struct
import sys

from make_addon_catalogs import write_catalog

CACHE_MAGIC = 0x31415926
CACHE_VERSION = 13
# The lists are a few hundred kilobytes (the Gazetteer's text 5 MB);
# anything far larger is not one.
MAX_LIST_BYTES = 64 * 1024 * 1024
NULL_STRING = 0xFFFFFFFF
LUNAR_PLAIN_KINDS = {"a"}
LANDING_KINDS = {"h", "u", "r"}
ALBEDO_KIND = "AL"
# A landing site has no extent: it is labelled from about as far as the
# region's larger craters are.
LANDING_SITE_DIAMETER = 50.0  # km
# Apollo 12 came down 180 m from Surveyor 3: two labels there would overlap.
JOINED_SITE_DISTANCE = 10.0  # km
# The radii data/solarsys.json gives the bodies (IAU 2009), km.
MOON_RADIUS = 1737.4
MARS_EQUATORIAL_RADIUS, MARS_POLAR_RADIUS = 3396.19, 3376.2
COORDINATE_DECIMALS = 4
NOMENCLATURE_NAME = re.compile(r'_\("((?:[^"\\]|\\.)+)"(?:,"[^"]*")?\)$')
# Both lists write a backslash before a character they keep as it is.
ESCAPED_CHARACTER = re.compile(r"\\(.)", re.DOTALL)


def fail(message):
    sys.exit("make_feature_labels: " + message)


class Place:
    def __init__(self, name, longitude, latitude, kind, size):
        self.name = name
        self.longitude = longitude  # degrees, east-positive, in (-180, 180]
        self.latitude = latitude  # degrees, north-positive, planetocentric
        self.kind = kind
        self.size = size  # km, 0 when the list gives none


class CacheReader:
    def __init__(self, data):
        self.data, self.offset = data, 0

    def take(self, length, what):
        if self.offset + length > len(self.data):
            raise ValueError("ends inside %s" % what)
        value = self.data[self.offset:self.offset + length]
        self.offset += length
        return value

    def unpack(self, layout, what):
        return struct.unpack(layout, self.take(struct.calcsize(layout), what))

    def string(self, what):
        (length,) = self.unpack(">I", what)
        if length == NULL_STRING:
            return None
        if length % 2:
            raise ValueError("%s has an odd byte count" % what)
        return self.take(length, what).decode("utf-16-be")


def unescaped(name):
    """The name as written on a map: "D\\'Alembert" is D'Alembert."""
    return ESCAPED_CHARACTER.sub(r"\1", name)


def normalized_longitude(degrees):
    longitude = math.fmod(degrees, 360.0)
    if longitude > 180.0:
        longitude -= 360.0
    elif longitude <= -180.0:
        longitude += 360.0
    return longitude


def checked_place(where, name, longitude, latitude, kind, size):
    if not name:
        fail("%s has no name" % where)
    if not (math.isfinite(longitude) and math.isfinite(latitude) and abs(latitude) <= 90.0 + 1e-9
            and math.isfinite(size)):
        fail("%s (%s): coordinates out of range" % (where, name))
    return Place(name, normalized_longitude(longitude), max(-90.0, min(90.0, latitude)), kind, max(size, 0.0))


def read_bytes(path):
    try:
        if os.path.getsize(path) > MAX_LIST_BYTES:
            fail("%s is too large for a list of places" % path)
        with open(path, "rb") as source:
            data = source.read()
        if data[:2] == b"\x1f\x8b":
            with gzip.open(path, "rb") as source:
                data = source.read(MAX_LIST_BYTES + 1)
            if len(data) > MAX_LIST_BYTES:
                fail("%s is too large for a list of places" % path)
    except (OSError, EOFError) as error:
        fail("cannot read %s: %s" % (path, error))
    return data


def read_placemarks(path):
    """The places of a marble-qt-data placemark list, in file order."""
    data = read_bytes(path)
    reader = CacheReader(data)
    try:
        magic, version = reader.unpack(">II", "the header")
    except ValueError:
        fail("%s: not a placemark list (too short)" % path)
    if magic != CACHE_MAGIC:
        fail("%s: not a placemark list (magic number %#x)" % (path, magic))
    if version != CACHE_VERSION:
        fail("%s: placemark list version %d, not %d" % (path, version, CACHE_VERSION))
    places = []
    while reader.offset < len(data):
        where = "%s: record %d" % (path, len(places) + 1)
        try:
            name = reader.string("the name")
            longitude, latitude, _altitude = reader.unpack(">3d", "the coordinates")
            kind = reader.string("the kind")
            for what in ("the description", "a text field", "a text field"):
                reader.string(what)
            reader.unpack(">d", "a number field")
            (size,) = reader.unpack(">q", "the size")
            reader.take(3, "the record's end")
        except (ValueError, UnicodeDecodeError) as error:
            fail("%s: %s" % (where, error))
        places.append(checked_place(where, unescaped(name or "").strip(), math.degrees(longitude),
                                    math.degrees(latitude), kind or "", size / 1000.0))
    if not places:
        fail("%s holds no place" % path)
    return places


def read_nomenclature(path, body):
    """The body's features in the Gazetteer's list, in file order, lines
    repeated word for word once."""
    try:
        text = read_bytes(path).decode("utf-8")
    except UnicodeDecodeError as error:
        fail("%s: not UTF-8 text (%s)" % (path, error))
    places, seen = [], set()
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        where = "%s:%d" % (path, number)
        if len(fields) != 7:
            fail("%s: %d fields, not 7" % (where, len(fields)))
        if fields[0] != body or line in seen:
            continue
        seen.add(line)
        name = NOMENCLATURE_NAME.match(fields[2])
        if not name:
            fail("%s: no _(\"name\") in the third field" % where)
        try:
            latitude, longitude, size = float(fields[4]), float(fields[5]), float(fields[6])
        except ValueError:
            fail("%s: latitude, longitude or size is not a number" % where)
        places.append(checked_place(where, unescaped(name.group(1)).strip(), longitude, latitude, fields[3], size))
    if not places:
        fail("%s holds no feature of %s" % (path, body))
    return places


def planetographic_latitude(latitude, equatorial_radius, polar_radius):
    """The planetographic latitude (degrees) of the surface point at a
    planetocentric latitude on a spheroid."""
    if abs(latitude) == 90.0:
        return latitude
    ratio = (equatorial_radius / polar_radius) ** 2
    return math.degrees(math.atan(ratio * math.tan(math.radians(latitude))))


def feature(name, latitude, longitude, diameter):
    return {"name": name, "latitude": round(latitude, COORDINATE_DECIMALS),
            "longitude": round(longitude, COORDINATE_DECIMALS), "diameter": diameter}


def sized_features(path, places, plain_kinds, latitude=lambda place: place.latitude):
    """Features with the list's diameter or the rule's for those it leaves
    unmeasured; latitude gives the written latitude of a place."""
    measured = [place.size for place in places if place.size > 0]
    if not measured:
        fail("%s gives no diameter at all" % path)
    smallest = min(measured)
    largest_plain = max((place.size for place in places if place.kind in plain_kinds and place.size > 0),
                        default=smallest)
    return [feature(place.name, latitude(place), place.longitude,
                    place.size or (largest_plain if place.kind in plain_kinds else smallest))
            for place in places]


def surface_distance(a, b, radius):
    """Great-circle distance in km between two places on a sphere."""
    phi1, phi2 = math.radians(a.latitude), math.radians(b.latitude)
    dphi, dlambda = phi2 - phi1, math.radians(b.longitude - a.longitude)
    h = math.sin(dphi / 2.0) ** 2 + math.cos(phi1) * math.cos(phi2) * math.sin(dlambda / 2.0) ** 2
    return 2.0 * radius * math.asin(min(1.0, math.sqrt(h)))


def landing_site_features(places):
    sites = []  # [first place, names]
    for place in places:
        if place.kind not in LANDING_KINDS:
            continue
        near = next((site for site in sites if surface_distance(site[0], place, MOON_RADIUS) < JOINED_SITE_DISTANCE),
                    None)
        if near:
            near[1].append(place.name)
        else:
            sites.append([place, [place.name]])
    return [feature(" / ".join(names), site.latitude, site.longitude, LANDING_SITE_DIAMETER) for site, names in sites]


def feature_item(body, features):
    return [{"type": "FeatureLabels", "body": body, "features": features}]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--moon-terrain", help="marble-qt-data's placemarks/moonterrain.cache")
    parser.add_argument("--moon-landing-sites", help="marble-qt-data's placemarks/moonlandingsites.cache")
    parser.add_argument("--nomenclature", help="stellarium-data's data/nomenclature.dat")
    parser.add_argument("data", help="the data directory")
    arguments = parser.parse_args()
    if bool(arguments.moon_terrain) != bool(arguments.moon_landing_sites):
        parser.error("--moon-terrain and --moon-landing-sites go together")
    if not arguments.moon_terrain and not arguments.nomenclature:
        parser.error("give the Moon's lists, the nomenclature or both")

    catalogs = []
    if arguments.moon_terrain:
        terrain = [place for place in read_placemarks(arguments.moon_terrain) if not place.name.startswith("[")]
        sites = landing_site_features(read_placemarks(arguments.moon_landing_sites))
        if not sites:
            fail("%s holds no landing site" % arguments.moon_landing_sites)
        features = sized_features(arguments.moon_terrain, terrain, LUNAR_PLAIN_KINDS)
        catalogs.append(("moon.json", "Moon Surface Features", feature_item("Moon", features + sites)))
        print("make_feature_labels: %d lunar features, %d landing sites" % (len(features), len(sites)))
    if arguments.nomenclature:
        places = [place for place in read_nomenclature(arguments.nomenclature, "Mars") if place.kind != ALBEDO_KIND]
        features = sized_features(arguments.nomenclature, places, set(), lambda place: planetographic_latitude(
            place.latitude, MARS_EQUATORIAL_RADIUS, MARS_POLAR_RADIUS))
        catalogs.append(("mars.json", "Mars Surface Features", feature_item("Mars", features)))
        print("make_feature_labels: %d features of Mars" % len(features))

    directory = os.path.join(arguments.data, "features")
    os.makedirs(directory, exist_ok=True)
    for file_name, name, items in catalogs:
        write_catalog(os.path.join(directory, file_name), name, items)


if __name__ == "__main__":
    main()
