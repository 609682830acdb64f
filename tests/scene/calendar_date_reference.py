#!/usr/bin/python3
"""Prints the ERFA reference tables of tests/scene/calendar_date_test.cpp.

Run with Debian's interpreter and python3-erfa:  /usr/bin/python3 tests/scene/calendar_date_reference.py
ERFA gives UTC -> TAI -> TT with its own leap-second table (identical to the
program's from 1972 on). TDB is TT plus the program's two-term TDB-TT term,
not ERFA's series. The UTC read back from TDB seconds is ERFA's UTC of the TT
instant equal to those seconds, since the program leaves TDB-TT in place there.
"""
import math
import random
import warnings

import erfa

# ERFA flags years far from its leap-second table as dubious; the program
# likewise keeps the last offset.
warnings.simplefilter("ignore", erfa.ErfaWarning)

J2000 = 2451545.0
DAY = 86400.0

UTC_DATES = [
    # (year, month, day, hour, minute, seconds)
    (1972, 6, 30, 23, 59, 59.5),
    (1972, 6, 30, 23, 59, 60.5),
    (1972, 7, 1, 0, 0, 0.5),
    (1985, 6, 30, 23, 59, 60.0),
    (1990, 5, 17, 3, 14, 15.926535),
    (2000, 1, 1, 12, 0, 0.0),
    (2015, 6, 30, 23, 59, 60.25),
    (2016, 12, 31, 23, 59, 59.0),
    (2016, 12, 31, 23, 59, 60.0),
    (2016, 12, 31, 23, 59, 60.5),
    (2017, 1, 1, 0, 0, 0.5),
    (2024, 3, 15, 8, 30, 12.345678),
    (2050, 7, 4, 18, 0, 0.75),
    (2099, 12, 31, 23, 59, 59.5),
]


def tdb_minus_tt(tt_seconds):
    g = 6.239996 + 1.99096871e-7 * tt_seconds
    return 0.001657 * math.sin(g + 0.01671 * math.sin(g))


def seconds_since_j2000(jd1, jd2):
    return ((jd1 - J2000) + jd2) * DAY


print("// year, month, day, hour, minute, second, microsecond (UTC);")
print("// TAI, TT and TDB seconds since J2000.0;")
print("// UTC read back from the TDB seconds: year, month, day, hour, minute, second, microsecond.")
for year, month, day, hour, minute, sec in UTC_DATES:
    utc1, utc2 = erfa.dtf2d("UTC", year, month, day, hour, minute, sec)
    tai1, tai2 = erfa.utctai(utc1, utc2)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    tai = seconds_since_j2000(tai1, tai2)
    tt = seconds_since_j2000(tt1, tt2)
    tdb = tt + tdb_minus_tt(tt)

    # Back to UTC with the TDB seconds read as TT.
    tai1b, tai2b = erfa.tttai(J2000, tdb / DAY)
    utc1b, utc2b = erfa.taiutc(tai1b, tai2b)
    (by, bm, bd, (bh, bmin, bs, bfrac)) = erfa.d2dtf("UTC", 6, utc1b, utc2b)
    whole = int(math.floor(sec))
    micro = int(round((sec - whole) * 1e6))
    print(
        "{ %d, %d, %d, %d, %d, %d, %d, %.6f, %.6f, %.6f, { %d, %d, %d, %d, %d, %d, %d } },"
        % (year, month, day, hour, minute, whole, micro, tai, tt, tdb, by, bm, bd, bh, bmin, bs, bfrac)
    )

GREGORIAN_DATES = [
    (1582, 10, 15),
    (1600, 2, 29),
    (1700, 3, 1),
    (1858, 11, 17),
    (1900, 2, 28),
    (1900, 3, 1),
    (2000, 2, 29),
    (2100, 3, 1),
    (4000, 2, 29),
    (9999, 12, 31),
]

print()
print("// year, month, day; Julian day number (ERFA's Julian date of 00:00 plus one half).")
for year, month, day in GREGORIAN_DATES:
    jd0, jd1 = erfa.cal2jd(year, month, day)
    print("{ %d, %d, %d, %d }," % (year, month, day, int(jd0 + jd1 + 0.5)))

# Whole-second instants: UTC values with their TAI, TT and TDB seconds, and TDB
# seconds with ERFA's calendar fields. A fixed seed keeps the table stable.
rng = random.Random(30)


def days_in_month(year, month):
    if month == 2:
        return 29 if year % 4 == 0 and (year % 100 != 0 or year % 400 == 0) else 28
    return 30 if month in (4, 6, 9, 11) else 31


WHOLE_UTC = [(1972, 6, 30, 23, 59, 60), (2016, 12, 31, 23, 59, 60), (2020, 7, 18, 9, 25, 58)]
for _ in range(9):
    year = rng.randint(1972, 2099)
    month = rng.randint(1, 12)
    WHOLE_UTC.append(
        (year, month, rng.randint(1, days_in_month(year, month)), rng.randint(0, 23), rng.randint(0, 59),
         rng.randint(0, 59)))

print()
print("// Whole UTC seconds: year, month, day, hour, minute, second; TAI, TT and TDB seconds since J2000.0.")
for year, month, day, hour, minute, sec in WHOLE_UTC:
    utc1, utc2 = erfa.dtf2d("UTC", year, month, day, hour, minute, float(sec))
    tai1, tai2 = erfa.utctai(utc1, utc2)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    tai = seconds_since_j2000(tai1, tai2)
    tt = seconds_since_j2000(tt1, tt2)
    print("{ %d, %d, %d, %d, %d, %d, %.6f, %.6f, %.6f }," % (year, month, day, hour, minute, sec, tai, tt,
                                                           tt + tdb_minus_tt(tt)))

WHOLE_TDB = [757300000, 757382400, -43200, 0] + [rng.randint(-883656000, 3155716800) for _ in range(8)]
print()
print("// Whole TDB seconds since J2000.0; year, month, day, hour, minute, second, microsecond.")
for seconds in WHOLE_TDB:
    (y, m, d, (hh, mm, ss, frac)) = erfa.d2dtf("TDB", 6, J2000, seconds / DAY)
    print("{ %d, { %d, %d, %d, %d, %d, %d, %d } }," % (seconds, y, m, d, hh, mm, ss, frac))
