#include "tavril/visualizers/trajectory_curve.h"

#include "tests/support/recording_line_strip_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tavril::CurveFrustum;
using tavril::TrajectoryCurve;
using tavril::TrajectoryCurveSample;
using testsupport::RecordingLineStripSink;
using testsupport::StripVertex;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kThreshold = 0.05;

// 90° both ways, near 1, far 1000.
CurveFrustum viewFrustum()
{
    CurveFrustum frustum;
    frustum.nearZ = -1.0;
    frustum.farZ = -1000.0;
    const double c = std::sqrt(0.5);
    frustum.planeNormals = { Eigen::Vector3d(c, 0, -c), Eigen::Vector3d(-c, 0, -c), Eigen::Vector3d(0, c, -c),
        Eigen::Vector3d(0, -c, -c) };
    return frustum;
}

TrajectoryCurveSample sampleAt(double t, const Eigen::Vector3d& position, const Eigen::Vector3d& velocity,
    const Eigen::Vector4f& color = Eigen::Vector4f::Ones())
{
    TrajectoryCurveSample sample;
    sample.time = t;
    sample.position = position;
    sample.velocity = velocity;
    sample.color = color;
    return sample;
}

// x = t, 100 km in front of the eye.
TrajectoryCurve lineAlongX(const std::vector<double>& times)
{
    TrajectoryCurve curve;
    for (double t : times) {
        EXPECT_TRUE(curve.addSample(sampleAt(t, Eigen::Vector3d(t, 0, -100), Eigen::Vector3d(1, 0, 0))));
    }
    return curve;
}

const Eigen::Matrix4d kIdentity = Eigen::Matrix4d::Identity();

TEST(TrajectoryCurve, DrawsExactlyBetweenStartAndEnd)
{
    const TrajectoryCurve curve = lineAlongX({ 0, 10, 20 });
    struct Case {
        const char* what;
        double start;
        double end;
        double firstX;
        double lastX;
    };
    const Case cases[] = {
        { "inside both segments", 5, 15, 5, 15 },
        { "before the first sample, after the last", -50, 70, 0, 20 },
        { "within one segment", 12, 17.5, 12, 17.5 },
    };
    for (const Case& c : cases) {
        RecordingLineStripSink sink;
        curve.render(kIdentity, viewFrustum(), kThreshold, c.start, c.end, sink);
        const std::vector<StripVertex> vertices = sink.allVertices();
        ASSERT_EQ(sink.strips.size(), 1u) << c.what;
        EXPECT_FALSE(sink.isOpen());
        EXPECT_NEAR(vertices.front().point.x(), c.firstX, 1e-12) << c.what;
        EXPECT_NEAR(vertices.back().point.x(), c.lastX, 1e-12) << c.what;
        for (const StripVertex& v : vertices) {
            EXPECT_NEAR(v.point.z(), -100.0, 1e-12) << c.what;
        }
    }

    for (const auto& [start, end] : { std::pair { 20.0, 30.0 }, std::pair { -10.0, 0.0 } }) {
        RecordingLineStripSink sink;
        curve.render(kIdentity, viewFrustum(), kThreshold, start, end, sink);
        EXPECT_TRUE(sink.strips.empty()) << start << " to " << end;
    }
}

TEST(TrajectoryCurve, KeepsStrictlyIncreasingFiniteSamples)
{
    TrajectoryCurve curve = lineAlongX({ 0, 10, 20 });
    const double bound = curve.sample(2).segmentBound;
    EXPECT_NEAR(bound, 10.0, 1e-12);

    struct Case {
        const char* what;
        TrajectoryCurveSample sample;
    };
    const Eigen::Vector3d p(1, 2, 3);
    const Eigen::Vector3d v(0, 1, 0);
    const Case refused[] = {
        { "equal to the last", sampleAt(20, p, v) },
        { "equal to the first", sampleAt(0, p, v) },
        { "in between", sampleAt(15, p, v) },
        { "NaN time", sampleAt(kNaN, p, v) },
        { "infinite time", sampleAt(kInf, p, v) },
        { "NaN position", sampleAt(30, Eigen::Vector3d(kNaN, 0, 0), v) },
        { "infinite velocity", sampleAt(30, p, Eigen::Vector3d(0, -kInf, 0)) },
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(curve.addSample(c.sample)) << c.what;
        ASSERT_EQ(curve.size(), 3u) << c.what;
        EXPECT_EQ(curve.front().time, 0.0);
        EXPECT_EQ(curve.back().time, 20.0);
        EXPECT_EQ(curve.sample(2).segmentBound, bound);
    }

    // At the front the bound goes to the old first sample.
    EXPECT_TRUE(curve.addSample(sampleAt(-5, Eigen::Vector3d(-5, 0, -100), Eigen::Vector3d(1, 0, 0))));
    EXPECT_NEAR(curve.sample(1).segmentBound, 5.0, 1e-12);
    curve.removeSamplesBefore(0.0);
    curve.removeSamplesAfter(10.0);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_EQ(curve.front().time, 0.0);
    EXPECT_EQ(curve.back().time, 10.0);

    TrajectoryCurve single = lineAlongX({ 3 });
    RecordingLineStripSink sink;
    single.render(kIdentity, viewFrustum(), kThreshold, -kInf, kInf, sink);
    EXPECT_TRUE(sink.strips.empty());
}

TEST(TrajectoryCurve, HiddenSegmentsEndTheStrip)
{
    // Three samples 100 km ahead, three hidden, three ahead again, all moving
    // along +x; the hidden ones lie beyond the far plane, or behind the eye
    // and far enough apart to be tested against the frustum.
    struct Case {
        const char* what;
        double hiddenZ;
        double hiddenSpacing;
    };
    const Case cases[] = {
        { "beyond the far plane", -3000.0, 1.0 },
        { "behind the camera", 300.0, 100.0 },
    };
    for (const Case& c : cases) {
        TrajectoryCurve curve;
        for (int i = 0; i < 10; ++i) {
            const bool hidden = i >= 4 && i <= 6;
            const double spacing = hidden ? c.hiddenSpacing : 1.0;
            const Eigen::Vector3d position(hidden ? spacing * (i - 3) : double(i), 0.0, hidden ? c.hiddenZ : -100.0);
            ASSERT_TRUE(curve.addSample(sampleAt(i, position, Eigen::Vector3d(spacing, 0, 0))));
        }
        RecordingLineStripSink sink;
        curve.render(kIdentity, viewFrustum(), kThreshold, 0.0, 100.0, sink);
        ASSERT_EQ(sink.strips.size(), 2u) << c.what;
        EXPECT_TRUE(sink.strips.front().front().point.isApprox(Eigen::Vector3d(0, 0, -100), 1e-12)) << c.what;
        EXPECT_TRUE(sink.strips.back().back().point.isApprox(Eigen::Vector3d(9, 0, -100), 1e-12)) << c.what;
        for (const auto& strip : sink.strips) {
            for (const StripVertex& v : strip) {
                EXPECT_LT(v.point.z(), 0.0) << c.what;
            }
        }
    }
}

TEST(TrajectoryCurve, StraightVerticesCarryTheirOwnSamplesColours)
{
    const Eigen::Vector4f colors[] = { { 1, 0, 0, 1 }, { 0, 1, 0, 1 }, { 0, 0, 1, 1 }, { 1, 1, 0, 0.5f } };
    TrajectoryCurve curve;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(curve.addSample(
            sampleAt(i, Eigen::Vector3d(i, 0, -100), Eigen::Vector3d(1, 0, 0), colors[i])));
    }
    RecordingLineStripSink sink;
    curve.render(kIdentity, viewFrustum(), kThreshold, 0.0, 100.0, sink);
    ASSERT_EQ(sink.strips.size(), 1u);
    // The first segment is subdivided (it may start inside), in its end
    // sample's colour; the two after it are straight.
    const std::vector<StripVertex>& strip = sink.strips.front();
    ASSERT_EQ(strip.size(), 9u + 2u);
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(strip[k].color, colors[1]) << k;
    }
    EXPECT_TRUE(strip[9].point.isApprox(Eigen::Vector3d(2, 0, -100)));
    EXPECT_EQ(strip[9].color, colors[2]);
    EXPECT_TRUE(strip[10].point.isApprox(Eigen::Vector3d(3, 0, -100)));
    EXPECT_EQ(strip[10].color, colors[3]);
}

TEST(TrajectoryCurve, FadingRaisesAlphaLinearlyOverTheFadeSpan)
{
    // Samples every 10 s along x = t; a fade of 0.25 of a 100 s window.
    std::vector<double> times;
    for (int i = 0; i <= 10; ++i) {
        times.push_back(10.0 * i);
    }
    const TrajectoryCurve curve = lineAlongX(times);
    for (const double threshold : { kThreshold, 1e-3 }) {
        RecordingLineStripSink sink;
        curve.renderFaded(kIdentity, viewFrustum(), threshold, 0.0, 100.0, 0.0, 25.0, sink);
        const std::vector<StripVertex> vertices = sink.allVertices();
        ASSERT_FALSE(vertices.empty());
        EXPECT_EQ(vertices.front().color.w(), 0.0f);
        for (const StripVertex& v : vertices) {
            const double t = v.point.x();
            EXPECT_NEAR(v.color.w(), std::clamp(t / 25.0, 0.0, 1.0), 1e-6) << "t = " << t;
        }
    }
}

TEST(TrajectoryCurve, SubdivisionIsBoundedWhateverTheThreshold)
{
    // A segment of 1e12 km starting 1 km in front of the eye: split to the depth cap at
    // most; zero, negative, NaN and infinite thresholds draw it straight.
    TrajectoryCurve curve;
    ASSERT_TRUE(curve.addSample(sampleAt(0, Eigen::Vector3d(0, 0, -1), Eigen::Vector3d(1e12, 0, 0))));
    ASSERT_TRUE(curve.addSample(sampleAt(1, Eigen::Vector3d(1e12, 0, -1), Eigen::Vector3d(1e12, 0, 0))));
    CurveFrustum frustum = viewFrustum();
    frustum.farZ = -1e13;
    {
        RecordingLineStripSink sink;
        curve.render(kIdentity, frustum, 1e-3, -kInf, kInf, sink);
        const std::vector<StripVertex> vertices = sink.allVertices();
        ASSERT_FALSE(vertices.empty());
        EXPECT_LT(vertices.size(), 10000u);
        for (const StripVertex& v : vertices) {
            EXPECT_NEAR(v.point.z(), -1.0, 1e-9);
            EXPECT_LE(std::abs(v.point.x()), 1.01) << "pieces outside the side planes are culled at every level";
        }
    }
    {
        // A view 2e-6 km wide and a threshold that would split down to
        // 1e-30 km: pieces stop at the depth cap, 1e12 / 8^21 ≈ 1.1e-7 km long.
        CurveFrustum narrow = frustum;
        const double angle = 1e-6;
        narrow.planeNormals = { Eigen::Vector3d(std::cos(angle), 0, -std::sin(angle)),
            Eigen::Vector3d(-std::cos(angle), 0, -std::sin(angle)), Eigen::Vector3d(0, 1, -1).normalized(),
            Eigen::Vector3d(0, -1, -1).normalized() };
        RecordingLineStripSink sink;
        curve.render(kIdentity, narrow, 1e-30, -kInf, kInf, sink);
        ASSERT_FALSE(sink.strips.empty());
        double shortest = kInf;
        for (const auto& strip : sink.strips) {
            for (std::size_t k = 1; k < strip.size(); ++k) {
                shortest = std::min(shortest, (strip[k].point - strip[k - 1].point).norm());
            }
        }
        EXPECT_NEAR(shortest, 1e12 / std::pow(8.0, 21), 2e-8);
        EXPECT_LT(sink.allVertices().size(), 1000u);
    }
    for (const double threshold : { 0.0, -1.0, kNaN, kInf }) {
        RecordingLineStripSink sink;
        curve.render(kIdentity, frustum, threshold, -kInf, kInf, sink);
        EXPECT_EQ(sink.allVertices().size(), 9u) << threshold << ": eight straight pieces";
    }
    CurveFrustum noNear = frustum;
    noNear.nearZ = 0.0;
    RecordingLineStripSink sink;
    curve.render(kIdentity, noNear, 1e-3, -kInf, kInf, sink);
    EXPECT_EQ(sink.allVertices().size(), 9u) << "a zero near distance draws the segment in eight straight pieces";
}

TEST(TrajectoryCurve, OneDrawSplitsAtMostItsBudget)
{
    // Out of its ephemeris a body holds its position but keeps its velocity:
    // every segment is then the same 9e6 km stroke through a point 2 km in
    // front of the eye, split finely where it passes the eye. A thousand of
    // them would send millions of overlapping lines into the same pixels.
    TrajectoryCurve held;
    const double dt = 3e5;
    for (int i = 0; i <= 1000; ++i) {
        ASSERT_TRUE(held.addSample(sampleAt(i * dt, Eigen::Vector3d(0, 0, -2), Eigen::Vector3d(30, 0.1, 0))));
    }
    CurveFrustum frustum = viewFrustum();
    frustum.farZ = -1e13;
    RecordingLineStripSink sink;
    held.render(kIdentity, frustum, 1e-3, -kInf, kInf, sink);
    // Ordinary views send a few thousand vertices; unbounded, this curve sends millions.
    const std::size_t budget = TrajectoryCurve::MaxSplitsPerDraw;
    EXPECT_LE(budget, 10000u);
    // Eight vertices per split, at most eight more per segment drawn straight, and a strip start each.
    EXPECT_LE(sink.allVertices().size(), 8 * budget + 9 * 1000);
    EXPECT_GT(sink.allVertices().size(), 8 * budget / 2) << "the budget is spent on the first segments";

    // One such segment alone is split as finely as before.
    TrajectoryCurve single;
    ASSERT_TRUE(single.addSample(held.sample(0)));
    ASSERT_TRUE(single.addSample(held.sample(1)));
    RecordingLineStripSink singleSink;
    single.render(kIdentity, frustum, 1e-3, -kInf, kInf, singleSink);
    EXPECT_GT(singleSink.allVertices().size(), 1000u);
    EXPECT_LT(singleSink.allVertices().size(), 8 * budget);
}

} // namespace
