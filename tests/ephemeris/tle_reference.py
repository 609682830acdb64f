#!/usr/bin/python3
"""Prints the ERFA reference table of tests/ephemeris/deep_space_perturbations_test.cpp.

Run with Debian's interpreter and python3-erfa:  /usr/bin/python3 tests/ephemeris/tle_reference.py
Greenwich mean sidereal time by ERFA's gmst82 (IAU 1982) at UT1 Julian dates,
among them the epochs of the element sets the tests use (read as UT1).
"""
import erfa

JULIAN_DATES = [
    2444468.79629788,  # 1980 day 230.29629788, set 11801
    2444514.48708465,  # 1980 day 275.98708465, set 88888
    2451544.5,         # 2000 January 1, 0h
    2451545.0,         # J2000.0
    2453912.63159475,  # 2006 day 177.13159475
    2436116.31,        # 1957 October 4
    2469807.9999999,   # 2050 January 1, just before 0h
    2433281.5,         # 1950 January 0, 0h
]

print("// UT1 Julian date, GMST (rad) by ERFA's gmst82")
for jd in JULIAN_DATES:
    whole = float(int(jd))
    print("{ %.8f, %.17g }," % (jd, erfa.gmst82(whole, jd - whole)))
