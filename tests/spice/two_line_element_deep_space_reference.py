#!/usr/bin/python3
"""Reference states of a deep-space element set for two_line_element_segment_test.cpp.

Prints the words of one SPK type 10 packet for a Molniya orbit (the element set
08195 of Spacetrack Report No. 3's examples, moved to the epoch 2006-06-25
08:00 TDB, with ERFA's nut80 nutation at that epoch and made-up rates), then
its states from python3-sgp4 (WGS-72, SDP4 for this 12-hour orbit) at times
after the epoch, turned into J2000 by ERFA as in two_line_element_sgp4_reference.py:
the equation of the equinoxes, numat with obl80 and the extrapolated nutation,
and pmat76. Run with Debian's interpreter:
    /usr/bin/python3 tests/spice/two_line_element_deep_space_reference.py \
        > tests/spice/two_line_element_deep_space_states.inc
"""
import math

import erfa
import numpy
from sgp4.api import WGS72, Satrec

J2000 = 2451545.0
EPOCH = 204523200.0  # TDB s past J2000
DAY = EPOCH / 86400.0
deg = math.pi / 180.0
ndt20 = 0.00000099 * 2.0 * math.pi / 1440.0 ** 2
bstar = 0.11873e-3
incl, node, ecc, omega, mo = 64.1586 * deg, 279.0717 * deg, 0.6877146, 264.7651 * deg, 20.2257 * deg
no = 2.00491383 * 2.0 * math.pi / 1440.0
dpsi, deps = erfa.nut80(J2000, DAY)
dpsi_rate, deps_rate = 3.0e-13, -2.0e-13
packet = [ndt20, 0.0, bstar, incl, node, ecc, omega, mo, no, EPOCH, deps, dpsi, deps_rate, dpsi_rate]

satellite = Satrec()
satellite.sgp4init(WGS72, 'i', 8195, J2000 + DAY - 2433281.5, bstar, ndt20, 0.0, ecc, omega, incl, mo, no, node)
print('// Made by two_line_element_deep_space_reference.py with python3-sgp4 and python3-erfa.')
print('const double kDeepSpacePacket[] = { ' + ', '.join(repr(float(x)) for x in packet) + ' };')
print('const ReferenceState kDeepSpaceStates[] = {')
for minutes in (0.0, 90.0, 360.0, 720.0, 1440.0):
    et = EPOCH + 60.0 * minutes
    day = et / 86400.0
    error, r, v = satellite.sgp4_tsince(minutes)
    assert error == 0
    longitude = dpsi + dpsi_rate * (et - EPOCH)
    obliquity_nutation = deps + deps_rate * (et - EPOCH)
    obliquity = erfa.obl80(J2000, day)
    equinoxes = erfa.rz(-longitude * numpy.cos(obliquity), numpy.identity(3))
    to_j2000 = (erfa.numat(obliquity, longitude, obliquity_nutation) @ erfa.pmat76(J2000, day)).T @ equinoxes
    state = list(to_j2000 @ numpy.array(r)) + list(to_j2000 @ numpy.array(v))
    print('    { %r, { %s } },' % (et, ', '.join(repr(float(x)) for x in state)))
print('};')
