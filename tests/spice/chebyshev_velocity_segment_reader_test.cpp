/*
 * Checks states read from Chebyshev segments through the toolkit's public calls. A motion with
 * exact formulas is fitted record by record, packed into segment words, written to a kernel file,
 * loaded and evaluated with spkgeo_c. The first test compares the states with the formulas and
 * with a type 2 segment, the second compares the position's slope with the velocity, and the third
 * expects faulty directories to be reported.
 */
#include "spice/chebyshev_velocity_segment_reader.h"

#include "SpiceUsr.h"
#include "common/constants.h"

#include "tests/support/daf_writer.h"
#include "tests/support/spice_toolkit_fixture.h"
#include "tests/support/spk_segment_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

// SPK type 20 (Chebyshev velocity, position by integration) on files written
// here from a motion given in closed form, and against the same motion
// written as type 2.

namespace {

using State = std::array<double, 6>;

// The two targets differ so that one file can hold both segments and a request picks one by its
// target.
constexpr int kType20Target = -20;
constexpr int kType2Target = -2;
constexpr int kCenter = 399;

// An inclined circular orbit of 7000 km drifting along z.
struct OrbitMotion {
    // One turn takes 6000 s. The drift adds 18 km to z in that time, so z does not return to its
    // starting value as x and y do.
    double rate = kTwoPi / 6000.0;
    double phase = 0.4;
    double inclination = 0.9;
    double drift = 0.003;
    double position(int axis, double et) const
    {
        const double angle = rate * et + phase;
        switch (axis) {
        case 0:
            return 7000.0 * std::cos(angle);
        case 1:
            return 7000.0 * std::sin(angle) * std::cos(inclination);
        default:
            return 7000.0 * std::sin(angle) * std::sin(inclination) + drift * et;
        }
    }
    // Has to remain the exact derivative of position(): the tests hold the integrated position and
    // the stored velocity to these two formulas.
    double velocity(int axis, double et) const
    {
        const double angle = rate * et + phase;
        switch (axis) {
        case 0:
            return -7000.0 * rate * std::sin(angle);
        case 1:
            return 7000.0 * rate * std::cos(angle) * std::cos(inclination);
        default:
            return 7000.0 * rate * std::cos(angle) * std::sin(inclination) + drift;
        }
    }
};

using Coverage = testsupport::ChebyshevCoverage;
using testsupport::chebyshevFit;
using testsupport::type20Words;

// Type 2 words of the same motion over the same records.
std::vector<double> type2Words(const OrbitMotion& motion, const Coverage& coverage, int degree)
{
    // Each record holds its middle time, its radius and three sets of degree + 1 coefficients;
    // four directory words close the segment. At degree 17 a record has 2 + 3 * 18 = 56 words.
    std::vector<double> words;
    for (int r = 0; r < coverage.count; ++r) {
        const double radius = 0.5 * coverage.length();
        // Record r runs from start + r * length to start + (r + 1) * length, so its middle is half
        // a length further on than its start.
        const double middle = coverage.start() + (r + 0.5) * coverage.length();
        words.insert(words.end(), { middle, radius });
        for (int axis = 0; axis < 3; ++axis) {
            const std::vector<double> position
                = chebyshevFit([&](double et) { return motion.position(axis, et); }, middle, radius, degree);
            words.insert(words.end(), position.begin(), position.end());
        }
    }
    words.insert(
        words.end(), { coverage.start(), coverage.length(), double(2 + 3 * (degree + 1)), double(coverage.count) });
    return words;
}

class ChebyshevVelocitySegments : public testsupport::SpiceToolkitFixture {
protected:
    struct Segment {
        int target;
        int type;
        std::vector<double> words;
    };

    std::string spkFile(const std::string& name, const Coverage& coverage, const std::vector<Segment>& segments)
    {
        // A summary in this format has 2 doubles and 6 integers. The calls below give both times
        // and four of the integers: target, center, frame 1 (J2000) and type.
        testsupport::DafWriter writer("DAF/SPK", 2, 6);
        for (const Segment& s : segments) {
            writer.addArray(
                { coverage.start(), coverage.stop() }, { s.target, kCenter, 1, s.type }, "SEGMENT", s.words);
        }
        return writeFile(name, writer.bytes());
    }

    // Returns kilometres and km/s relative to kCenter, without light-time correction. A toolkit
    // error fails the test and is taken, so later calls can go on.
    static State geometricState(int target, double et)
    {
        State state {};
        double lightTime = 0.0;
        spkgeo_c(target, et, "J2000", kCenter, state.data(), &lightTime);
        EXPECT_FALSE(failed_c()) << takeError().longMessage;
        return state;
    }
};

} // namespace

TEST_F(ChebyshevVelocitySegments, ReproducesTheMotionAndItsType2FormAcrossEveryRecord)
{
    const OrbitMotion motion;
    const Coverage coverage;
    // Astronomical units and days, as ephemerides of this type hold them; kilometres and seconds.
    struct Case {
        const char* what;
        double distanceScale;
        double timeScale;
    };
    // The same motion is stored in two unit pairs, and both must read back as the same kilometres
    // and seconds.
    const Case cases[] = { { "AU and days", kKilometersPerAu, kSecondsPerDay }, { "km and s", 1.0, 1.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Integrating a velocity of degree 16 gives a position of degree 17, hence the higher
        // degree for type 2.
        const std::string path = spkFile("type20.bsp", coverage,
            { { kType20Target, 20, type20Words(motion, coverage, 16, c.distanceScale, c.timeScale) },
                { kType2Target, 2, type2Words(motion, coverage, 17) } });
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        // The stop time is the end of the last record and must still be answered by it.
        std::vector<double> times = { coverage.start(), coverage.stop() };
        for (int r = 1; r < coverage.count; ++r) {
            // Each record boundary from both sides: the records' integrals meet there.
            const double boundary = coverage.start() + r * coverage.length();
            times.push_back(boundary);
            // The nearest double below the boundary, which falls in the earlier record.
            times.push_back(std::nextafter(boundary, -std::numeric_limits<double>::infinity()));
        }
        // A fixed seed gives the same times on every run.
        std::mt19937 random(20);
        std::uniform_real_distribution<double> within(coverage.start(), coverage.stop());
        for (int k = 0; k < 300; ++k) {
            times.push_back(within(random));
        }
        for (double et : times) {
            const State state = geometricState(kType20Target, et);
            const State type2 = geometricState(kType2Target, et);
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(state[i], motion.position(i, et), 1e-8) << et;
                EXPECT_NEAR(state[i + 3], motion.velocity(i, et), 1e-11) << et;
                EXPECT_NEAR(state[i], type2[i], 1e-8) << et;
                // Type 2 differentiates its fit, which loses a little near the ends of its records.
                EXPECT_NEAR(state[i + 3], type2[i + 3], 1e-10) << et;
            }
        }
        // The next case writes a file of the same name, so this one has to be released first.
        unload_c(path.c_str());
    }
}

TEST_F(ChebyshevVelocitySegments, VelocityIsTheDerivativeOfThePositionEvenWhereTheFitIsCoarse)
{
    // Degree 3 follows the orbit only roughly, but the position is still the
    // integral of the velocity the record gives.
    const OrbitMotion motion;
    const Coverage coverage;
    const std::string path = spkFile(
        "coarse.bsp", coverage, { { kType20Target, 20, type20Words(motion, coverage, 3, kKilometersPerAu, 86400.0) } });
    ASSERT_TRUE(load(path)) << takeError().longMessage;
    // The central difference is off by about 7000 * rate^3 * step^2 / 6, or 3.3e-9 km/s for this
    // orbit, which stays under the 1e-8 allowed below.
    const double step = 0.05;
    std::mt19937 random(3);
    // The margin of 1 s keeps every sample inside the coverage: the furthest one is et + 3 * step,
    // 0.15 s later.
    std::uniform_real_distribution<double> within(coverage.start() + 1.0, coverage.stop() - 1.0);
    double worstFitError = 0.0;
    for (int k = 0; k < 200; ++k) {
        double et = within(random);
        // Keep the difference inside one record.
        const double offset = std::fmod(et - coverage.start(), coverage.length());
        // A shift of 0.1 s clears the boundary from either side. An offset of 0.02 becomes 0.12,
        // and one 0.03 s before the end lands 0.07 s into the next record.
        if (offset < step || offset > coverage.length() - step) {
            et += 2.0 * step;
        }
        const State before = geometricState(kType20Target, et - step);
        const State at = geometricState(kType20Target, et);
        const State after = geometricState(kType20Target, et + step);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR((after[i] - before[i]) / (2.0 * step), at[i + 3], 1e-8) << et;
            worstFitError = std::max(worstFitError, std::fabs(at[i + 3] - motion.velocity(i, et)));
        }
    }
    // Coarse enough that the check above does not merely repeat the other test.
    EXPECT_GT(worstFitError, 1e-6);
}

TEST_F(ChebyshevVelocitySegments, UnsoundDirectoriesSignalWhenUsed)
{
    const OrbitMotion motion;
    const Coverage coverage;
    // The degree is low and the scales are 1 because these words are only a base for damaging the
    // directory.
    const std::vector<double> sound = type20Words(motion, coverage, 2, 1.0, 1.0);
    // The directory word `fromEnd` (1 for N) set to `value`.
    auto with = [&](std::size_t fromEnd, double value) {
        std::vector<double> words = sound;
        words[words.size() - fromEnd] = value;
        return words;
    };
    struct Case {
        std::vector<double> words;
        const char* inMessage;
    };
    // Counted from the end, the directory words are record count, record size, record length in
    // days, the two parts of the start date, time scale and distance scale. The smallest denormal
    // is positive, so a test of the sign alone would accept it, yet dividing 1 by it overflows. A
    // segment of six words cannot even hold the directory.
    const Case cases[] = {
        { { 1.0, 1.0, 2451545.0, 0.0, 1.0, 6.0 }, "it has 6 words, fewer than its 7-word directory" },
        { with(2, 13.0), "its record size 13 is not 3 equal sets" },
        { with(2, 3.0), "its record size is 3" },
        { with(1, 31.0), "its record count is 31, not a whole number from 1 to 30" },
        { with(7, 0.0), "its distance scale is 0 km" },
        { with(6, std::numeric_limits<double>::denorm_min()), "its time scale 4.94065645841247e-324 s" },
        { with(3, 0.0), "and last 0 days" },
        { with(3, -0.02), "and last -0.02 days" },
        { with(5, std::numeric_limits<double>::quiet_NaN()), "its records start at Julian date nan" },
        { with(4, std::numeric_limits<double>::infinity()), "+ inf" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inMessage);
        const std::string path = spkFile("unsound.bsp", coverage, { { kType20Target, 20, c.words } });
        // Loading must succeed, because the directory is examined when a state is first asked for.
        ASSERT_TRUE(load(path)) << takeError().longMessage;
        double state[6];
        double lightTime = 0.0;
        // Called directly, since geometricState would count the expected error as a failure.
        spkgeo_c(kType20Target, coverage.start() + 10.0, "J2000", kCenter, state, &lightTime);
        const std::string message = expectError("SPICE(INVALIDSEGMENT)");
        // Several cases share one short error code, so the long message has to show that the
        // intended check fired.
        EXPECT_NE(message.find(c.inMessage), std::string::npos) << message;
        unload_c(path.c_str());
    }
}
