#!/usr/bin/python3
"""Writes the binary asteroid orbit list (big-endian records of 36 bytes: a in
au, e, i, node, argument of perihelion, mean anomaly in degrees as float32,
epoch as a float64 Julian date, discovery as a float32 Julian date) from the
JSON of the JPL Small-Body Database that Debian's kstars-data ships as
asteroids.dat. The database gives no discovery date: it is taken from the
provisional designation in the object's name, as the program's text asteroid
list reader does, and is a century before J2000.0 for a name without one.

Usage: make_asteroid_list.py ASTEROIDS_DAT OUTPUT
"""

import json
import os
import re
import struct
import sys

MJD_OFFSET = 2400000.5
J2000 = 2451545.0
UNKNOWN_DISCOVERY = J2000 - 36525.0
FIELDS = ("a", "e", "i", "om", "w", "ma", "epoch_mjd")
# A provisional designation: year, half-month letter, second letter and a
# number, e.g. "1998 AB12"; "A801 AA" is the older form of "1801 AA".
DESIGNATION = re.compile(r"\(([^()]*)\)\s*$")
OLD_STYLE_YEAR = re.compile(r"^A(\d\d\d) ")
PROVISIONAL = re.compile(r"^(\d\d\d\d) ([A-Z])[A-Z]\d*")


def discovery_julian_date(name):
    """Julian date of discovery from the provisional designation that ends the
    name in brackets: the year plus 15.21875 days per half-month letter after
    A (no letter skipped), the formula of the text asteroid list reader."""
    match = DESIGNATION.search(name)
    if not match:
        return UNKNOWN_DISCOVERY
    designation = OLD_STYLE_YEAR.sub(r"1\1 ", match.group(1).strip())
    match = PROVISIONAL.match(designation)
    if not match:
        return UNKNOWN_DISCOVERY
    year, letter = int(match.group(1)), match.group(2)
    return J2000 + (year - 2000) * 365.25 + (ord(letter) - ord("A")) * 15.21875


class Orbit:
    def __init__(self, name, a, e, i, node, perihelion, mean_anomaly, epoch):
        self.name = name
        self.a, self.e, self.i = a, e, i
        self.node, self.perihelion, self.mean_anomaly = node, perihelion, mean_anomaly
        self.epoch = epoch

    def number(self):
        """The object's number, or None for an unnumbered one."""
        match = re.match(r"\s*(\d+)\s", self.name)
        return int(match.group(1)) if match else None

    def record(self):
        return struct.pack(">6fdf", self.a, self.e, self.i, self.node, self.perihelion, self.mean_anomaly,
                           self.epoch, discovery_julian_date(self.name))


def orbits(document):
    """The orbits of the database's table in file order; objects without one
    of the elements are left out."""
    fields = document["fields"]
    index = {name: fields.index(name) for name in FIELDS + ("full_name",)}
    for row in document["data"]:
        values = [row[index[name]] for name in FIELDS]
        if any(value is None for value in values):
            continue
        a, e, i, node, perihelion, mean_anomaly, epoch = (float(value) for value in values)
        yield Orbit(row[index["full_name"]] or "", a, e, i, node, perihelion, mean_anomaly, epoch + MJD_OFFSET)


def read_table(path):
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def write_list(selected, path):
    """Writes the records under a temporary name, renamed when complete;
    returns the count."""
    partial = path + ".partial"
    count = 0
    with open(partial, "wb") as output:
        for orbit in selected:
            output.write(orbit.record())
            count += 1
    if count == 0:
        os.remove(partial)
        sys.exit("no orbits for " + path)
    os.replace(partial, path)
    return count


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    count = write_list(orbits(read_table(sys.argv[1])), sys.argv[2])
    print("make_asteroid_list: %d orbits" % count)


if __name__ == "__main__":
    main()
