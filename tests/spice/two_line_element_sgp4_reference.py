#!/usr/bin/python3
"""Reference states for two_line_element_segment_test.cpp from python3-sgp4 and python3-erfa.

For every packet of the two-line element (SPK type 10) segment of CTIM's kernel
under ../shared/data/spice, propagates the packet's elements with python3-sgp4
(WGS-72) to the packet's epoch and turns the state from the true equator and
mean equinox of date into J2000 by ERFA: the equation of the equinoxes (the
nutation in longitude times the cosine of the mean obliquity, obl80), the
nutation matrix (numat, the packet's angles) and the 1976 precession (pmat76).
Prints C++ initialisers: epoch (TDB s past J2000), position (km), velocity
(km/s). Run with Debian's interpreter:
    /usr/bin/python3 tests/spice/two_line_element_sgp4_reference.py ../shared/data/spice \
        > tests/spice/two_line_element_sgp4_states.inc
"""
import sys

import erfa
import numpy
from jplephem.daf import DAF
from sgp4.api import WGS72, Satrec

FILE = 'curryer/tests/data/ctim/ctim_v01.tle.spk.20230420.bsp'
J2000 = 2451545.0

daf = DAF(open(sys.argv[1] + '/' + FILE, 'rb'))
print('// Made by two_line_element_sgp4_reference.py with python3-sgp4 and python3-erfa: et, state in J2000.')
for name, summary in daf.summaries():
    start, end = int(summary[-2]), int(summary[-1])
    words = daf.read_array(start, end)
    count = int(words[-6])
    for i in range(count):
        p = words[8 + 15 * i + 1:8 + 15 * i + 15]
        ndt20, ndd60, bstar, incl, node, ecc, omega, mo, no, epoch, nu_obliquity, nu_longitude = p[:12]
        day = epoch / 86400.0
        satellite = Satrec()
        satellite.sgp4init(WGS72, 'i', 1, J2000 + day - 2433281.5, bstar, ndt20, ndd60, ecc, omega, incl, mo, no,
                           node)
        error, r, v = satellite.sgp4_tsince(0.0)
        assert error == 0
        obliquity = erfa.obl80(J2000, day)
        equinoxes = erfa.rz(-nu_longitude * numpy.cos(obliquity), numpy.identity(3))
        true_of_date = erfa.numat(obliquity, nu_longitude, nu_obliquity) @ erfa.pmat76(J2000, day)
        to_j2000 = true_of_date.T @ equinoxes
        state = list(to_j2000 @ numpy.array(r)) + list(to_j2000 @ numpy.array(v))
        print('{ %r, { %s } },' % (float(epoch), ', '.join(repr(float(x)) for x in state)))
