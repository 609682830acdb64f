#!/usr/bin/python3
"""Prints the ERFA reference values of tests/scene/inertial_frame_test.cpp.

Run with Debian's interpreter and python3-erfa:  /usr/bin/python3 tests/scene/inertial_frame_reference.py
rb is the IAU 2000 frame bias of eraBp00: it turns ICRS coordinates into mean
J2000 ones, so J2000 coordinates reach the ICRS through its transpose. ERFA's
rotations turn the axes: eraRx(-eps) turns a vector by +eps about x.
"""
import erfa
import numpy as np

OBLIQUITY = 0.4090928040284034  # the program's J2000 obliquity, 23.4392911 deg
AU = 149597870.7  # km

rb, _, _ = erfa.bp00(2451545.0, 0.0)
print("// rb, by rows.")
for row in rb:
    print("{ %.17g, %.17g, %.17g }," % tuple(row))

pole = rb.T @ erfa.rx(-OBLIQUITY, np.identity(3)) @ np.array([0.0, 0.0, 1.0])
print()
print("// The ecliptic pole in the ICRS: rb^T Rx(-eps) z.")
print("{ %.17g, %.17g, %.17g }" % tuple(pole))

print()
print("// ICRS minus J2000 coordinates of the point 1 AU along the J2000 x axis, km.")
print("{ %.6f, %.6f, %.6f }" % tuple(rb.T @ np.array([AU, 0.0, 0.0]) - np.array([AU, 0.0, 0.0])))
