#!/usr/bin/python3
"""Reference states for chebyshev_poly_trajectory_test.cpp.

Writes the test's Chebyshev coefficients as an SPK type-2 segment with
python3-jplephem's DAF writer, evaluates it with python3-jplephem and prints
the states (km, km/s) as C++ initialisers. Run with Debian's interpreter:
    /usr/bin/python3 tests/ephemeris/chebyshev_spk_reference.py
"""
import struct
import tempfile

from jplephem.daf import DAF, FTPSTR
from jplephem.spk import SPK

DEGREE = 12
SEGMENTS = 3
SEGMENT_START = 86400.0 * 100.25
SEGMENT_LENGTH = 86400.0 * 8.0


def coefficient(segment, axis, k):
    # Same formula as the C++ test: every operation is exact or correctly rounded.
    sign = -1.0 if k % 2 else 1.0
    return sign * (1.0e5 * (axis + 1) + 3217.0 * segment - 750.0 * k) / float((k + 1) * (k + 1))


def empty_spk(f):
    # File record, then an empty summary record and its name record.
    record = struct.pack('<8sII60sIII8s603s28s297s', b'DAF/SPK ', 2, 6, b'chebyshev reference'.ljust(60),
                         2, 2, 3 * 128 + 1, b'LTL-IEEE', b'\0' * 603, FTPSTR, b'\0' * 297)
    f.write(record)
    f.write(struct.pack('<ddd', 0.0, 0.0, 0.0).ljust(1024, b'\0'))
    f.write(b' ' * 1024)


def main():
    values = []
    for segment in range(SEGMENTS):
        middle = SEGMENT_START + (segment + 0.5) * SEGMENT_LENGTH
        values += [middle, SEGMENT_LENGTH / 2.0]
        for axis in range(3):
            values += [coefficient(segment, axis, k) for k in range(DEGREE + 1)]
    values += [SEGMENT_START, SEGMENT_LENGTH, 2.0 + 3 * (DEGREE + 1), float(SEGMENTS)]

    with tempfile.TemporaryFile() as f:
        empty_spk(f)
        daf = DAF(f)
        end = SEGMENT_START + SEGMENTS * SEGMENT_LENGTH
        daf.add_array(b'reference', (SEGMENT_START, end, 1000, 0, 1, 2), values)
        f.seek(0)
        segment = SPK(DAF(f)).segments[0]
        # Days past the start that are exact in binary: boundaries, the end
        # and points inside segments.
        for days in (0.0, 0.5, 3.125, 8.0, 11.75, 16.0, 19.9375, 24.0):
            t = SEGMENT_START + days * 86400.0
            position, velocity = segment.compute_and_differentiate(2451545.0, t / 86400.0)
            state = list(position) + [v / 86400.0 for v in velocity]
            print('    { %r, %s },' % (t, ', '.join(repr(float(x)) for x in state)))


main()
