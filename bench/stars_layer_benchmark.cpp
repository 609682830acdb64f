// The star field of the default data directory's Tycho-2 file in the GL test
// context (Mesa's software renderer): building and uploading the vertex data
// of all its stars, and one frame of the sky at 1280 x 800 with the stars,
// the equatorial grid and the constellation figures, up to glFinish.

#include "app/catalog/star_catalog_file.h"
#include "common/constants.h"
#include "tavril/geometry/celestial_coordinate_grid.h"
#include "tavril/geometry/constellations_layer.h"
#include "tavril/geometry/stars_layer.h"
#include "tavril/render/framebuffer.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/debug_log.h"
#include "tests/support/gl_test_context.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cmath>
#include <memory>

namespace {

constexpr int FrameWidth = 1280;
constexpr int FrameHeight = 800;

void quiet(const char*) { }

// The catalog, read once for every case.
tavril::StarCatalog* tycho2()
{
    static const tavril::CountedPtr<tavril::StarCatalog> catalog
        = loadStarCatalog(QStringLiteral(ORRELIS_DATA_DIR "/tycho2.stars"));
    return catalog.get();
}

struct SkyFrame {
    std::unique_ptr<tavril::RenderContext> rc;
    tavril::CountedPtr<tavril::Framebuffer> target;
};

// A 1280 x 800 target bound, a 50° lens looking along a direction.
SkyFrame makeSkyFrame(benchmark::State& state, const Eigen::Vector3d& direction)
{
    SkyFrame frame;
    if (!QFile::exists(QStringLiteral(ORRELIS_DATA_DIR "/tycho2.stars"))) {
        state.SkipWithError("no tycho2.stars in the data directory: run scripts/prepare-data.sh");
        return frame;
    }
    if (!testsupport::GLTestContext::makeCurrent()) {
        state.SkipWithError(testsupport::GLTestContext::failureReason().c_str());
        return frame;
    }
    tavril::setDebugLogSink(&quiet);
    frame.rc.reset(tavril::RenderContext::createContext(true, 0));
    frame.target = tavril::Framebuffer::createFramebuffer(
        FrameWidth, FrameHeight, tavril::TextureMap::R8G8B8A8, tavril::TextureMap::Depth24);
    if (!frame.rc || !frame.target) {
        state.SkipWithError("no render context or 1280 x 800 target");
        frame.rc.reset();
        return frame;
    }
    frame.target->bind();
    glViewport(0, 0, FrameWidth, FrameHeight);
    const double fovY = 50.0 * kRadiansPerDegree;
    frame.rc->setViewportSize(FrameWidth, FrameHeight);
    frame.rc->setProjection(
        tavril::ViewProjection::createPerspective(float(fovY), float(FrameWidth) / FrameHeight, 0.1f, 10.0f));
    const Eigen::Vector3d forward = direction.normalized();
    const Eigen::Vector3d side = forward.cross(Eigen::Vector3d::UnitZ()).normalized();
    Eigen::Matrix4f modelView = Eigen::Matrix4f::Identity();
    modelView.block<1, 3>(0, 0) = side.cast<float>().transpose();
    modelView.block<1, 3>(1, 0) = side.cross(forward).cast<float>().transpose();
    modelView.block<1, 3>(2, 0) = (-forward).cast<float>().transpose();
    frame.rc->setModelView(modelView);
    frame.rc->setPixelSize(float(2.0 * std::tan(fovY / 2.0) / FrameHeight));
    frame.rc->setRenderPass(1);
    return frame;
}

void releaseSkyFrame(SkyFrame& frame)
{
    tavril::Framebuffer::unbind();
    frame.target = nullptr;
    frame.rc.reset();
    tavril::RenderContext::releaseAll();
}

// Building and uploading the vertex data of every star: a style change
// rebuilds it at the next frame, which draws nothing in a zero viewport.
void buildStarVertices(benchmark::State& state)
{
    SkyFrame frame = makeSkyFrame(state, Eigen::Vector3d::UnitX());
    if (!frame.rc) {
        return;
    }
    tavril::StarsLayer stars(tycho2());
    stars.setLimitingMagnitude(8.0f);
    stars.render(*frame.rc, 0.0);
    glViewport(0, 0, 0, 0);
    int style = tavril::StarsLayer::GaussianStyle;
    for (auto _ : state) {
        style = style == tavril::StarsLayer::GaussianStyle ? tavril::StarsLayer::PointsStyle
                                                           : tavril::StarsLayer::GaussianStyle;
        stars.setStyle(style);
        stars.render(*frame.rc, 0.0);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(tycho2()->stars().size()));
    releaseSkyFrame(frame);
}

// One frame of the sky toward the galactic centre (dense star fields), at
// the default limiting magnitude 8.
void drawSkyFrame(benchmark::State& state)
{
    const double ra = 266.4 * kRadiansPerDegree;
    const double dec = -28.9 * kRadiansPerDegree;
    SkyFrame frame = makeSkyFrame(
        state, Eigen::Vector3d(std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)));
    if (!frame.rc) {
        return;
    }
    tavril::StarsLayer stars(tycho2());
    stars.setLimitingMagnitude(float(state.range(0)));
    tavril::CelestialCoordinateGrid grid;
    grid.setColor(tavril::Spectrum(0.2f, 0.2f, 0.5f));
    tavril::ConstellationsLayer figures(tycho2());
    figures.setColor(tavril::Spectrum(0.0f, 0.2f, 0.5f));
    figures.buildLines();
    stars.render(*frame.rc, 0.0); // builds the vertex data
    glFinish();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        grid.render(*frame.rc, 0.0);
        figures.render(*frame.rc, 0.0);
        stars.render(*frame.rc, 0.0);
        glFinish();
    }
    state.counters["stars drawn"] = double(stars.drawnStarCount());
    state.counters["in view"] = double(stars.starsInViewCount());
    releaseSkyFrame(frame);
}

} // namespace

BENCHMARK(buildStarVertices)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(drawSkyFrame)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
