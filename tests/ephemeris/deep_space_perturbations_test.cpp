#include "norad/deep_space_perturbations.h"

#include <gtest/gtest.h>

namespace {

TEST(GreenwichMeanSiderealTime, MatchesErfaGmst82)
{
    // Made by tests/ephemeris/tle_reference.py (ERFA's gmst82).
    struct Case {
        double julianDate;
        double expected; // rad
    };
    const Case cases[] = {
        { 2444468.79629788, 1.2651250757333727 },
        { 2444514.48708465, 0.10829014166507278 },
        { 2451544.50000000, 1.744767163330613 },
        { 2451545.00000000, 4.8949612128230591 },
        { 2453912.63159475, 5.6109643410820382 },
        { 2436116.31000000, 5.3199908694798594 },
        { 2469807.99999990, 4.910283656104653 },
        { 2433281.50000000, 1.7294474749070758 },
    };
    for (const Case& c : cases) {
        // A Julian date in one double carries about 40 µs, 3e-9 rad of turn.
        EXPECT_NEAR(greenwichMeanSiderealTime(c.julianDate), c.expected, 1e-8) << c.julianDate;
    }
}

} // namespace
