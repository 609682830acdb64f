#!/usr/bin/python3
"""Reference states for real_spk_test.cpp from python3-jplephem.

For every Chebyshev segment (SPK types 2 and 3) of the real SPK files under
../shared/data/spice, evaluates the segment with python3-jplephem at three
epochs inside its coverage and prints C++ initialisers: file, segment index
(from 0), epoch (TDB s past J2000), position (km) and velocity (km/s) in the
segment's frame relative to its centre. Run with Debian's interpreter:
    /usr/bin/python3 tests/spice/spk_jplephem_reference.py ../shared/data/spice \
        > tests/spice/spk_jplephem_states.inc
"""
import sys

from jplephem.spk import SPK

FILES = [
    'spiceypytestkernels/de405s_littleendian.bsp',
    'spiceypytestkernels/130220AP_SE_13043_13073.bsp',
    'spiceypytestkernels/mar022-1.bsp',
    'curryer/data/generic/de430_earth_sun_moon_20150101_20300101.bsp',
    'picante/picante/mechanics/providers/aberrated/lt.bsp',
    'picante/picante/mechanics/providers/aberrated/sat.bsp',
    'picante/picante/spice/kernel/spk/combined.bsp',
    'picante/picante/spice/kernel/spk/type2.bsp',
    'picante/picante/spice/kernel/spk/type3.bsp',
    'picante/picante/spice/kernel/tk/fk/dynamic/crucible-test.bsp',
]

# Fractions of each segment's coverage; the ends themselves are left out.
FRACTIONS = (0.013, 0.5, 0.987)
GRID = 86400.0 / 128


def main():
    folder = sys.argv[1]
    print('// Made by spk_jplephem_reference.py with python3-jplephem: file, segment, et, state.')
    for name in FILES:
        kernel = SPK.open(folder + '/' + name)
        for index, segment in enumerate(kernel.segments):
            if segment.data_type not in (2, 3):
                continue
            for fraction in FRACTIONS:
                et = segment.start_second + fraction * (segment.end_second - segment.start_second)
                # On a grid of 1/128 day, so that python3-jplephem's days convert to seconds exactly.
                et = round(et / GRID) * GRID
                if segment.data_type == 2:
                    position, velocity = segment.compute_and_differentiate(2451545.0, et / 86400.0)
                    state = list(position) + [v / 86400.0 for v in velocity]
                else:
                    state = list(segment.compute(2451545.0, et / 86400.0))
                print('{ "%s", %d, %r, %s },' % (name, index, et, ', '.join(repr(float(x)) for x in state)))
        kernel.close()


main()
