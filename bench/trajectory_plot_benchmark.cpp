/*
 * Times drawing a trajectory curve and moving its sample window, on a circular orbit held as
 * 200,000 samples a year. The two drawing cases fill the plot once, untimed, then render it on
 * each iteration into a sink that counts strips and vertices, which the results report per frame.
 * The sliding case times the sample update and draws nothing.
 */
#include "common/constants.h"
#include "tavril/render/line_strip_sink.h"
#include "tavril/scene/state_vector.h"
#include "tavril/visualizers/trajectory_curve.h"
#include "tavril/visualizers/trajectory_geometry.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double kAu = 149597870.7;
constexpr double kYear = 365.25 * kSecondsPerDay;
constexpr std::uint32_t kSamples = 200000;

// A 1-AU circle in the xy plane, once a year.
class CircularOrbit : public tavril::TrajectoryPlotGenerator {
public:
    tavril::StateVector state(double t) const override
    {
        const double rate = kTwoPi / kYear;
        const double c = std::cos(rate * t);
        const double s = std::sin(rate * t);
        // The velocity is the derivative of the position, about 29.8 km/s along the circle.
        return tavril::StateVector(Eigen::Vector3d(kAu * c, kAu * s, 0), Eigen::Vector3d(-s, c, 0) * kAu * rate);
    }
    double startTime() const override { return -1e12; }
    double endTime() const override { return 1e12; }
};

// Counts what a curve would send to GL.
class CountingSink : public tavril::LineStripSink {
public:
    void beginStrip() override { ++strips; }
    void color(const Eigen::Vector4f&) override { }
    void vertex(const Eigen::Vector3d&) override { ++vertices; }
    void endStrip() override { }

    std::int64_t strips = 0;
    std::int64_t vertices = 0;
};

// 90° field of view, a pixel of 1/1024 radian.
tavril::CurveFrustum frustum(double nearDistance, double farDistance)
{
    // The camera looks down -z, so both distances are negated. The unit normals point into the
    // view: a point (x, 0, -d) is inside the first plane when x >= -d, 45° to one side.
    tavril::CurveFrustum f;
    f.nearZ = -nearDistance;
    f.farZ = -farDistance;
    const double c = std::sqrt(0.5);
    f.planeNormals = { Eigen::Vector3d(c, 0, -c), Eigen::Vector3d(-c, 0, -c), Eigen::Vector3d(0, c, -c),
        Eigen::Vector3d(0, -c, -c) };
    return f;
}

// The camera `distance` km above the orbit's point (1 AU, 0, 0), looking down.
void drawPlot(benchmark::State& state, double distance)
{
    CircularOrbit orbit;
    tavril::TrajectoryGeometry plot;
    plot.updateSamples(&orbit, 0.0, kYear, kSamples);
    Eigen::Matrix4d transform = Eigen::Matrix4d::Identity();
    // Moves the orbit's point (1 AU, 0, 0) to (0, 0, -distance), so the whole circle lies at one
    // depth, between the near and far planes.
    transform.topRightCorner<3, 1>() = Eigen::Vector3d(-kAu, 0, -distance);
    const tavril::CurveFrustum view = frustum(0.5 * distance, distance + 4.0 * kAu);
    const double threshold = 30.0 / 1024.0;
    CountingSink sink;
    for (auto _ : state) {
        plot.curve()->render(transform, view, threshold, 0.0, kYear, sink);
    }
    state.counters["vertices/frame"] = double(sink.vertices) / double(state.iterations());
    state.counters["strips/frame"] = double(sink.strips) / double(state.iterations());
}

void BM_DrawFromAfar(benchmark::State& state)
{
    drawPlot(state, 10.0 * kAu);
}

void BM_DrawFromOneKilometre(benchmark::State& state)
{
    // The view is 2 km wide at the orbit, while neighbouring samples lie about 4,700 km apart.
    drawPlot(state, 1.0);
}

// A window of a year sliding by one minute per frame.
void BM_SlidingUpdate(benchmark::State& state)
{
    CircularOrbit orbit;
    tavril::TrajectoryGeometry plot;
    double t = 0.0;
    plot.updateSamples(&orbit, t - kYear, t, kSamples);
    for (auto _ : state) {
        // A minute is less than the sample spacing of about 158 s, so some updates reach no new
        // sample time.
        t += 60.0;
        plot.updateSamples(&orbit, t - kYear, t, kSamples);
    }
    benchmark::DoNotOptimize(plot.curve()->size());
}

} // namespace

BENCHMARK(BM_DrawFromAfar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawFromOneKilometre)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlidingUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
