#!/usr/bin/python3
"""Writes the binary asteroid orbit list (big-endian records of 36 bytes: a in
au, e, i, node, argument of perihelion, mean anomaly in degrees as float32,
epoch as a float64 Julian date, discovery as a float32 Julian date) from the
JSON of the JPL Small-Body Database that Debian's kstars-data ships as
asteroids.dat. The database gives no discovery date: every object gets
J1900.0, a century before J2000.0, so it always shows in the swarm colour.

Usage: make_asteroid_list.py ASTEROIDS_DAT OUTPUT
"""

import json
import os
import struct
import sys

MJD_OFFSET = 2400000.5
UNKNOWN_DISCOVERY = 2415020.0
FIELDS = ("a", "e", "i", "om", "w", "ma", "epoch_mjd")


def records(document):
    fields = document["fields"]
    index = {name: fields.index(name) for name in FIELDS}
    for row in document["data"]:
        values = [row[index[name]] for name in FIELDS]
        if any(value is None for value in values):
            continue
        a, e, i, node, perihelion, mean_anomaly, epoch = (float(value) for value in values)
        yield struct.pack(">6fdf", a, e, i, node, perihelion, mean_anomaly, epoch + MJD_OFFSET,
                          UNKNOWN_DISCOVERY)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as source:
        document = json.load(source)
    partial = sys.argv[2] + ".partial"
    count = 0
    with open(partial, "wb") as output:
        for record in records(document):
            output.write(record)
            count += 1
    if count == 0:
        sys.exit("no orbits in " + sys.argv[1])
    os.replace(partial, sys.argv[2])
    print("make_asteroid_list: %d orbits" % count)


if __name__ == "__main__":
    main()
