/*
 * Compares the orbits of four satellites with reference states printed by the L1 theory's own
 * distribution. A small parser collects the states from the result file, and the test converts
 * their units and checks each against a freshly created orbit. Without the file the test is
 * skipped; a file that yields another number of states makes it fail.
 */
#include "app/ephemeris/l1_orbit.h"

#include "common/constants.h"
#include "tests/support/shared_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ReferenceState {
    int satellite;
    double julianDate;
    Eigen::Vector3d position; // AU
    Eigen::Vector3d velocity; // AU/day
};

// The "positions velocities" block of the distribution's TestL1.2.res:
// "satellite N" headers, then lines of JD and six values with D exponents.
std::vector<ReferenceState> readReferenceStates(const std::string& path)
{
    std::vector<ReferenceState> states;
    std::ifstream file(path);
    std::string line;
    bool inBlock = false;
    // No header read yet. A state stored now would get index -2, which the test rejects before it
    // creates an orbit.
    int satellite = -1;
    while (std::getline(file, line)) {
        if (line.find("positions velocities") != std::string::npos) {
            inBlock = true;
            continue;
        }
        if (line.find("differences") != std::string::npos) {
            break;
        }
        if (!inBlock) {
            continue;
        }
        // Streams do not read Fortran's D exponents. The lower-case header words are not affected.
        std::replace(line.begin(), line.end(), 'D', 'E');
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "satellite") {
            fields >> satellite;
            continue;
        }
        ReferenceState state;
        // The file counts satellites from 1, L1Orbit::create() from 0.
        state.satellite = satellite - 1;
        std::istringstream values(line);
        // A second stream starts again at the date, which the first has already consumed. Lines
        // without seven numbers, such as blank ones, are dropped.
        if (values >> state.julianDate >> state.position.x() >> state.position.y() >> state.position.z()
            >> state.velocity.x() >> state.velocity.y() >> state.velocity.z()) {
            states.push_back(state);
        }
    }
    return states;
}

} // namespace

// The distribution's own output (Chebyshev corrections on, J2000 equator) at
// 11 dates from 1872 to 2007 for each satellite. The file prints ten
// significant digits: 0.15 m in position, 9e-10 km/s per velocity component.
TEST(L1Orbit, ReproducesTheDistributionsReferenceStates)
{
    const std::string path = testsupport::sharedDataPath("sattheories/l1/TestL1.2.res");
    if (path.empty()) {
        GTEST_SKIP() << "../shared/data/sattheories/l1/TestL1.2.res is not there";
    }
    const std::vector<ReferenceState> states = readReferenceStates(path);
    // Four satellites at 11 dates each.
    ASSERT_EQ(states.size(), 44u);

    double largestPositionError = 0.0;
    for (const ReferenceState& reference : states) {
        SCOPED_TRACE(testing::Message() << "satellite " << reference.satellite << " JD " << reference.julianDate);
        ASSERT_GE(reference.satellite, 0);
        const tavril::CountedPtr<L1Orbit> orbit = L1Orbit::create(reference.satellite);
        // Days from J2000, JD 2451545.0, turned into seconds.
        const tavril::StateVector state = orbit->state((reference.julianDate - 2451545.0) * kSecondsPerDay);
        const double positionError = (state.position - reference.position * kKilometersPerAu).norm();
        largestPositionError = std::max(largestPositionError, positionError);
        // In kilometres, so 1 m: above the 0.15 m that the printed digits resolve.
        EXPECT_LT(positionError, 0.001);
        EXPECT_LT((state.velocity - reference.velocity * (kKilometersPerAu / kSecondsPerDay)).norm(), 3e-9);
    }
    RecordProperty("largestPositionErrorKm", std::to_string(largestPositionError));
}
