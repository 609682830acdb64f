/*
 * Checks how TrajectoryGeometry fills, slides and clips its list of samples, with no drawing
 * involved. A fake generator moves along a straight line and logs the time of each state() call,
 * so the tests see both what the plot asked for and what it kept. Sample times read back from
 * curve() are compared with that log and with windowStart() and windowEnd(). Within a test, one
 * plot usually carries its samples from call to call, so the order of the calls matters.
 */
#include "tavril/visualizers/trajectory_geometry.h"

#include "tavril/scene/counted_ptr.h"

#include "tests/support/linear_trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using tavril::makeCounted;
using tavril::Spectrum;
using tavril::StateVector;
using tavril::TrajectoryGeometry;
using tavril::TrajectoryPlotGenerator;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// x = 1000 + t km, moving at 1 km/s; zero (no data) inside [gapStart, gapEnd].
class RecordingGenerator : public TrajectoryPlotGenerator {
public:
    StateVector state(double t) const override
    {
        // Logged before the gap check, so a time without data still counts as an evaluation even
        // though the curve gets no sample for it.
        evaluations.push_back(t);
        if (t >= gapStart && t <= gapEnd) {
            return StateVector();
        }
        return StateVector(Eigen::Vector3d(1000.0 + t, 0, 0), Eigen::Vector3d(1, 0, 0));
    }
    double startTime() const override { return validStart; }
    double endTime() const override { return validEnd; }

    // Mutable because state() is const. Tests clear it between calls to count only the evaluations
    // of the next one.
    mutable std::vector<double> evaluations;
    // Infinite bounds mean no gap: no finite t is >= infinity.
    double gapStart = kInf;
    double gapEnd = kInf;
    double validStart = -kInf;
    double validEnd = kInf;
};

// Red in the first 10 s, green after, when it colours trajectories.
class StepColorSource : public tavril::TrajectoryColorSource {
public:
    explicit StepColorSource(bool colors)
        : m_colors(colors)
    {
    }
    bool colorsTrajectories() const override { return m_colors; }
    Spectrum colorAt(double t) const override { return t < 10.0 ? Spectrum(1, 0, 0) : Spectrum(0, 1, 0); }

private:
    bool m_colors;
};

// Gives an empty list when the plot has no curve, so callers can compare without a null check.
std::vector<double> sampleTimes(const TrajectoryGeometry& plot)
{
    std::vector<double> times;
    if (plot.curve()) {
        for (std::size_t i = 0; i < plot.curve()->size(); ++i) {
            times.push_back(plot.curve()->sample(i).time);
        }
    }
    return times;
}

TEST(TrajectoryGeometry, RecomputingSamplesTheWholeRangeEvenly)
{
    RecordingGenerator generator;
    TrajectoryGeometry plot;
    plot.recomputeSamples(&generator, 0.0, 100.0, 4);
    // The count is a number of steps, not samples: 4 steps of 25 s give 5 samples. These times are
    // exact in binary, so exact comparison works.
    EXPECT_EQ(generator.evaluations, (std::vector<double> { 0, 25, 50, 75, 100 }));
    EXPECT_EQ(sampleTimes(plot), generator.evaluations);
    // The farthest sample is x = 1100 km at t = 100, and the radius adds a tenth to it.
    EXPECT_DOUBLE_EQ(plot.maxRadius(), 1100.0 * 1.1);
    EXPECT_FLOAT_EQ(plot.boundingSphereRadius(), float(1100.0 * 1.1));
    EXPECT_EQ(plot.windowStart(), 0.0);
    EXPECT_EQ(plot.windowEnd(), 100.0);

    // Zero positions are times without data: a gap the curve joins across.
    RecordingGenerator gappy;
    gappy.gapStart = 20.0;
    gappy.gapEnd = 60.0;
    plot.recomputeSamples(&gappy, 0.0, 100.0, 4);
    EXPECT_EQ(sampleTimes(plot), (std::vector<double> { 0, 75, 100 }));

    // Clipped to the generator's span.
    RecordingGenerator limited;
    limited.validStart = 30.0;
    plot.recomputeSamples(&limited, 0.0, 100.0, 7);
    EXPECT_EQ(sampleTimes(plot).front(), 30.0);
    EXPECT_EQ(plot.windowStart(), 30.0);
    // The valid span now ends (20) before it starts (30), so nothing is left to sample. The curve
    // from the previous call must go too, not linger.
    limited.validEnd = 20.0;
    plot.recomputeSamples(&limited, 0.0, 100.0, 7);
    EXPECT_EQ(plot.curve(), nullptr);
}

TEST(TrajectoryGeometry, SlidingWindowSamplesOnlyWhatIsNew)
{
    RecordingGenerator generator;
    TrajectoryGeometry plot;
    // With no samples yet, the window is taken as given: 101 steps of 100/101 = 0.990 s, hence 102
    // samples.
    plot.updateSamples(&generator, 0.0, 100.0, 101);
    EXPECT_EQ(generator.evaluations.size(), 102u);
    ASSERT_EQ(plot.curve()->size(), 102u);

    generator.evaluations.clear();
    // Sliding uses a step of 100 / (101 − 1) = 1 s and widens the window by one step each way, to
    // [4, 106]. New samples follow the last one at 100: 101 to 105. Five old ones drop off the
    // front, so the size stays 102.
    plot.updateSamples(&generator, 5.0, 105.0, 101);
    ASSERT_EQ(generator.evaluations.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(generator.evaluations[k], 101.0 + double(k), 1e-9);
    }
    // The samples before lo = 4 (0, 0.99, …, 3.96) are gone.
    EXPECT_EQ(plot.curve()->size(), 102u);
    // The sixth of the original samples, 5 × 100/101 = 4.95, is the first at or after 4.
    EXPECT_NEAR(plot.curve()->front().time, 500.0 / 101.0, 1e-9);
    EXPECT_EQ(plot.windowStart(), 4.0);
    EXPECT_EQ(plot.windowEnd(), 106.0);

    // Backwards: new samples in front of the first, at first − k·step.
    const double firstBefore = plot.curve()->front().time;
    generator.evaluations.clear();
    // The window becomes [0, 102]. Stepping back from 4.95 gives 3.95, 2.95, 1.95 and 0.95;
    // another step would fall below 0. Samples past 102 are dropped from the end.
    plot.updateSamples(&generator, 1.0, 101.0, 101);
    ASSERT_EQ(generator.evaluations.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(generator.evaluations[k], firstBefore - double(k + 1), 1e-9);
    }
    EXPECT_NEAR(plot.curve()->front().time, firstBefore - 4.0, 1e-9);
    EXPECT_LE(plot.curve()->back().time, 102.0);
    EXPECT_EQ(plot.windowStart(), 0.0);
    EXPECT_EQ(plot.windowEnd(), 102.0);

    // A window that no longer meets the samples starts afresh over [lo, hi].
    generator.evaluations.clear();
    plot.updateSamples(&generator, 1000.0, 1100.0, 101);
    EXPECT_EQ(generator.evaluations.size(), 102u);
    EXPECT_EQ(plot.windowStart(), 999.0);
    EXPECT_EQ(plot.windowEnd(), 1101.0);
}

TEST(TrajectoryGeometry, UnusableRequestsChangeNothing)
{
    RecordingGenerator generator;
    TrajectoryGeometry plot;
    plot.updateSamples(&generator, 0.0, 100.0, 101);
    const std::vector<double> before = sampleTimes(plot);

    struct Case {
        const char* what;
        double start;
        double end;
        std::uint32_t count;
    };
    // Each row spoils one argument of a request that would otherwise slide the window. Count 0
    // matters separately from 1 because subtracting one from an unsigned zero wraps to a huge
    // number.
    const Case cases[] = {
        { "count 1", 5.0, 105.0, 1 },
        { "count 0", 5.0, 105.0, 0 },
        { "NaN start", kNaN, 105.0, 101 },
        { "infinite end", 5.0, kInf, 101 },
        { "inverted", 105.0, 5.0, 101 },
        { "empty", 5.0, 5.0, 101 },
    };
    for (const Case& c : cases) {
        generator.evaluations.clear();
        plot.updateSamples(&generator, c.start, c.end, c.count);
        EXPECT_TRUE(generator.evaluations.empty()) << c.what;
        EXPECT_EQ(sampleTimes(plot), before) << c.what;
        EXPECT_EQ(plot.windowStart(), 0.0) << c.what;
    }
    plot.updateSamples(nullptr, 5.0, 105.0, 101);
    plot.computeSamples(nullptr, 5.0, 105.0, 101);
    EXPECT_EQ(sampleTimes(plot), before);
}

TEST(TrajectoryGeometry, TinyStepsFarFromTheEpochStillEnd)
{
    // 1 ms at 7e8 s in 200,000 steps: each step is below the times' rounding.
    RecordingGenerator generator;
    TrajectoryGeometry plot;
    const double t = 7e8;
    // A step is 1e-3 / 200000 = 5e-9 s, while neighbouring doubles near 7e8 are about 1.2e-7
    // apart. Adding one step gives the same time back, so a loop that waits for the time to
    // advance would never finish.
    plot.updateSamples(&generator, t - 1e-3, t, 200000);
    plot.updateSamples(&generator, t - 0.5e-3, t + 0.5e-3, 200000);
    ASSERT_NE(plot.curve(), nullptr);
    EXPECT_GT(plot.curve()->size(), 1u);
    // Bounds the work of both calls together at three full samplings.
    EXPECT_LE(generator.evaluations.size(), 3u * 200001u);
}

TEST(TrajectoryGeometry, SamplesTakeTheirColourWhenAdded)
{
    TrajectoryGeometry plot;
    plot.setColor(Spectrum(0.2f, 0.4f, 0.6f));
    plot.setOpacity(0.5f);
    const StateVector state(Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 1, 0));
    plot.addSample(0.0, state);
    // A source that declines to colour trajectories leaves the plot's own colour in force, as if
    // none were set.
    plot.setColorSource(makeCounted<StepColorSource>(false));
    plot.addSample(5.0, state);
    plot.setColorSource(makeCounted<StepColorSource>(true));
    plot.addSample(8.0, state);
    plot.addSample(12.0, state);
    // Refused: not later than the last, or not finite.
    plot.addSample(12.0, state);
    plot.addSample(3.0, state);
    plot.addSample(kNaN, state);
    plot.addSample(20.0, StateVector(Eigen::Vector3d(kInf, 0, 0), Eigen::Vector3d::Zero()));
    plot.addSample(21.0, StateVector(Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, kNaN, 0)));

    ASSERT_EQ(plot.curve()->size(), 4u);
    // The plot's opacity becomes the alpha of every sample, including those coloured by the
    // source. Changing the source later leaves earlier samples as they were.
    const Eigen::Vector4f expected[] = { { 0.2f, 0.4f, 0.6f, 0.5f }, { 0.2f, 0.4f, 0.6f, 0.5f },
        { 1, 0, 0, 0.5f }, { 0, 1, 0, 0.5f } };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(plot.curve()->sample(i).color, expected[i]) << i;
    }
    EXPECT_EQ(plot.windowStart(), 0.0);
    // The refused samples at 20 and 21 must not stretch the window either.
    EXPECT_EQ(plot.windowEnd(), 12.0);

    // A NaN first time never starts the window.
    TrajectoryGeometry fresh;
    // Comparisons with NaN are false, so a check for increasing times alone would not stop it, and
    // as the first sample it has no predecessor to compare with.
    fresh.addSample(kNaN, state);
    fresh.addSample(1.0, state);
    ASSERT_EQ(fresh.curve()->size(), 1u);
    EXPECT_EQ(fresh.windowStart(), 1.0);
}

TEST(TrajectoryGeometry, PlotsOfTrajectoriesUseTheirValidRange)
{
    auto trajectory = makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 1, 0));
    trajectory->setValidRange(10.0, 50.0);
    TrajectoryGeometry plot;
    // Asks for 0 to 100 s, but the trajectory is valid only from 10 to 50 s, so the curve starts
    // exactly at 10.
    plot.computeSamples(trajectory.get(), 0.0, 100.0, 100);
    ASSERT_NE(plot.curve(), nullptr);
    EXPECT_EQ(plot.curve()->front().time, 10.0);
    EXPECT_LE(plot.curve()->back().time, 50.0);
    EXPECT_TRUE(plot.curve()->front().position.isApprox(trajectory->state(10.0).position));
    EXPECT_EQ(plot.className(), "TrajectoryGeometry");
    EXPECT_EQ(plot.depthSpanPolicy(), tavril::Geometry::SplitAcrossSpans);
    EXPECT_TRUE(plot.isOpaque());
    // Any opacity below 1 counts as translucent, and the change shows without sampling again.
    plot.setOpacity(0.99f);
    EXPECT_FALSE(plot.isOpaque());
}

} // namespace
