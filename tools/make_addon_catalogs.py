#!/usr/bin/python3
"""Writes the add-on catalogs of the data directory from the data of two
Debian packages, unpacked by scripts/prepare-data.sh:

  earthorbiting.json      ISS and HST         element sets of gpredict's
  addons/gps.json         gps-ops.cat         satellites.dat, every character
  addons/sciencesat.json  SORCE               of their lines kept
  addons/asteroids.json   numbered asteroids 1 to 5000 of kstars-data's
                          asteroids.dat, with addons/first-asteroids.bin
  addons/hildas.json      the Hilda group of the same table (a 3.7 to 4.2 au,
                          e < 0.3, i < 20 degrees), with addons/hildas.bin

The asteroid lists are binary asteroid orbit lists (make_asteroid_list.py).
The element sets name no source to refresh them from. Each file is written
under a temporary name and renamed when complete.

Usage: make_addon_catalogs.py --satdata GPREDICT_SATDATA_DIR --asteroids ASTEROIDS_DAT DATA_DIR
"""

import argparse
import json
import os
import re
import sys

import make_asteroid_list

ISS, HST, SORCE = "25544", "20580", "27651"
DESCRIPTIONS = {
    ISS: "The International Space Station.",
    HST: "The Hubble Space Telescope.",
    SORCE: "The Solar Radiation and Climate Experiment, a satellite that measured the Sun's output.",
}
GPS_DESCRIPTION = "A satellite of the Global Positioning System."
SATELLITE_COLORS = {ISS: "#ffe080", HST: "#a0e0ff", SORCE: "#ffb070"}
GPS_COLOR = "#80ffa0"
FIRST_NUMBERED, LAST_NUMBERED = 1, 5000
HILDA_SEMI_MAJOR_AXIS = (3.7, 4.2)  # au
HILDA_MAX_ECCENTRICITY = 0.3
HILDA_MAX_INCLINATION = 20.0  # degrees
# A key file holds a few thousand sets; anything far larger is not gpredict's.
MAX_SATELLITE_FILE_BYTES = 64 * 1024 * 1024
# gpredict writes its key file with GLib, which escapes these characters.
KEY_FILE_ESCAPES = {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}
KEY_FILE_ESCAPE = re.compile(r"\\(.?)", re.DOTALL)


def fail(message):
    sys.exit("make_addon_catalogs: " + message)


def key_file_value(text, where):
    """A value of a GLib key file with its escapes read: \\s a space, \\n, \\t
    and \\r the control characters, \\\\ a backslash."""
    def character(match):
        escape = match.group(1)
        if escape not in KEY_FILE_ESCAPES:
            fail("%s: the escape \\%s is none of a key file's" % (where, escape))
        return KEY_FILE_ESCAPES[escape]
    return KEY_FILE_ESCAPE.sub(character, text)


def read_satellites(path):
    """The sections of gpredict's key file by catalogue number: NAME,
    NICKNAME, TLE1 and TLE2 as they stand (only the line end removed and the
    key file's escapes read)."""
    if os.path.getsize(path) > MAX_SATELLITE_FILE_BYTES:
        fail("%s is too large for an element set file" % path)
    satellites = {}
    section = None
    with open(path, encoding="latin-1", newline="") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\r\n")
            header = re.fullmatch(r"\[(\d+)\]", line.strip())
            if header:
                section = satellites.setdefault(header.group(1), {})
            elif "=" in line and section is not None:
                key, value = line.split("=", 1)
                section[key.strip()] = key_file_value(value, "%s:%d" % (path, number))
            elif line.strip():
                fail("%s:%d: neither a [number] header nor a KEY=value line" % (path, number))
    return satellites


def read_category(path):
    """The catalogue numbers of a gpredict .cat file (its first line is the title)."""
    with open(path, encoding="latin-1") as source:
        lines = [line.strip() for line in source]
    numbers = [line for line in lines[1:] if line]
    for number in numbers:
        if not number.isdigit():
            fail("%s: '%s' is not a catalogue number" % (path, number))
    return numbers


def satellite_item(satellites, number, description, color):
    satellite = satellites.get(number)
    if satellite is None:
        fail("satellite %s is not in the element set file" % number)
    for key in ("NAME", "TLE1", "TLE2"):
        if key not in satellite:
            fail("satellite %s has no %s" % (number, key))
    line2 = satellite["TLE2"]
    try:
        revolutions_per_day = float(line2[52:63])
    except ValueError:
        fail("satellite %s: no mean motion in its second line" % number)
    if revolutions_per_day <= 0.0:
        fail("satellite %s: mean motion %g" % (number, revolutions_per_day))
    name = " ".join((satellite.get("NICKNAME") or satellite["NAME"]).split())
    return {
        "name": name,
        "class": "spacecraft",
        "description": description,
        "label": {"color": color},
        "trajectoryPlot": {
            "color": color,
            "duration": "%.3f m" % (1440.0 / revolutions_per_day),
            "sampleCount": 200,
            "opacity": 0.6,
            "fade": 0.3,
        },
        "center": "Earth",
        "trajectory": {
            "type": "TLE",
            "name": satellite["NAME"],
            "line1": satellite["TLE1"],
            "line2": line2,
        },
    }


def swarm_item(name, description, list_name, color, particle_size):
    return {
        "name": name,
        "description": description,
        # The swarm's body sits at the Sun: its label would write over the Sun's.
        "label": {"color": color, "showText": False},
        "center": "Sun",
        "trajectory": {"type": "FixedPoint", "position": [0.0, 0.0, 0.0]},
        "bodyFrame": "EclipticJ2000",
        "geometry": {
            "type": "KeplerianSwarm",
            "source": list_name,
            "format": "binary",
            "color": color,
            "particleSize": particle_size,
            "opacity": 1.0,
        },
    }


def write_catalog(path, name, items):
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as output:
        json.dump({"name": name, "version": "1.0", "items": items}, output, indent=2, ensure_ascii=False)
        output.write("\n")
    os.replace(partial, path)


def is_hilda(orbit):
    return (HILDA_SEMI_MAJOR_AXIS[0] <= orbit.a <= HILDA_SEMI_MAJOR_AXIS[1] and orbit.e < HILDA_MAX_ECCENTRICITY
            and orbit.i < HILDA_MAX_INCLINATION)


def is_first(orbit):
    number = orbit.number()
    return number is not None and FIRST_NUMBERED <= number <= LAST_NUMBERED


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--satdata", required=True, help="gpredict's data/satdata directory")
    parser.add_argument("--asteroids", required=True, help="kstars-data's asteroids.dat")
    parser.add_argument("data", help="the data directory")
    arguments = parser.parse_args()

    try:
        satellites = read_satellites(os.path.join(arguments.satdata, "satellites.dat"))
        gps = read_category(os.path.join(arguments.satdata, "gps-ops.cat"))
    except OSError as error:
        fail("cannot read gpredict's element sets: %s" % error)
    try:
        orbits = list(make_asteroid_list.orbits(make_asteroid_list.read_table(arguments.asteroids)))
    except (OSError, ValueError, KeyError, TypeError, IndexError) as error:
        fail("%s: not a table of the Small-Body Database (%s)" % (arguments.asteroids, error))

    # Everything is read and checked before the first file is written.
    first = [orbit for orbit in orbits if is_first(orbit)]
    hildas = [orbit for orbit in orbits if is_hilda(orbit)]
    if not first or not hildas:
        fail("%s holds no numbered asteroid up to %d or no Hilda" % (arguments.asteroids, LAST_NUMBERED))
    gps_items = [satellite_item(satellites, number, GPS_DESCRIPTION, GPS_COLOR) for number in gps]
    science_items = [satellite_item(satellites, SORCE, DESCRIPTIONS[SORCE], SATELLITE_COLORS[SORCE])]
    earth_orbiting_items = [satellite_item(satellites, number, DESCRIPTIONS[number], SATELLITE_COLORS[number])
                            for number in (ISS, HST)]

    addons = os.path.join(arguments.data, "addons")
    os.makedirs(addons, exist_ok=True)
    make_asteroid_list.write_list(first, os.path.join(addons, "first-asteroids.bin"))
    make_asteroid_list.write_list(hildas, os.path.join(addons, "hildas.bin"))
    write_catalog(os.path.join(addons, "asteroids.json"), "First Asteroids", [swarm_item(
        "First Asteroids",
        "The asteroids numbered 1 to 5000 that the table of the JPL Small-Body Database in Debian's kstars-data holds.",
        "first-asteroids.bin", "#d8c8a8", 2.0)])
    write_catalog(os.path.join(addons, "hildas.json"), "Hilda Asteroids", [swarm_item(
        "Hilda Asteroids", "Asteroids in the 3:2 orbital resonance with Jupiter.", "hildas.bin", "#ff9060", 3.0)])
    write_catalog(os.path.join(addons, "gps.json"), "GPS Satellites", gps_items)
    write_catalog(os.path.join(addons, "sciencesat.json"), "Science Satellites", science_items)
    write_catalog(os.path.join(arguments.data, "earthorbiting.json"), "ISS and Hubble", earth_orbiting_items)
    print("make_addon_catalogs: %d GPS satellites, %d first asteroids, %d Hildas" % (len(gps), len(first), len(hildas)))


if __name__ == "__main__":
    main()
