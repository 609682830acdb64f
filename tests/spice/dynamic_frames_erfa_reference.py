#!/usr/bin/python3
"""Reference rotations for dynamic_frames_test.cpp from python3-erfa.

For epochs from 1950 to 2050 prints C++ initialisers: the epoch (TDB seconds
past J2000, taken as TT for ERFA) and, row by row, the rotations from J2000 to
the Earth's mean equator and equinox of date (pmat76), true equator and
equinox of date (numat with obl80 and nut80, times pmat76) and mean ecliptic
and equinox of date (the x rotation by obl80, times pmat76). Run with Debian's
interpreter:
    /usr/bin/python3 tests/spice/dynamic_frames_erfa_reference.py \
        > tests/spice/dynamic_frames_erfa_rotations.inc
"""
import erfa
import numpy

J2000 = 2451545.0
EPOCHS = [(year - 2000.0) * 365.25 * 86400.0 + 1234.5 for year in numpy.linspace(1950.0, 2050.0, 9)]


def rows(matrix):
    return ', '.join(repr(float(x)) for x in numpy.asarray(matrix).reshape(9))


print('// Made by dynamic_frames_erfa_reference.py with python3-erfa: et, then mean equator, true equator and')
print('// mean ecliptic of date from J2000, each row by row.')
for et in EPOCHS:
    day = et / 86400.0
    precession = erfa.pmat76(J2000, day)
    obliquity = erfa.obl80(J2000, day)
    dpsi, deps = erfa.nut80(J2000, day)
    true_equator = erfa.numat(obliquity, dpsi, deps) @ precession
    ecliptic = erfa.rx(obliquity, numpy.identity(3)) @ precession
    print('{ %r, { %s }, { %s }, { %s } },' % (et, rows(precession), rows(true_equator), rows(ecliptic)))
