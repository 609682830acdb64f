// The particle renderers' quads, captured from their stream array, and
// particles drawn through the render context and read back.

#include "tavril/geometry/disc_generator.h"
#include "tavril/geometry/particle_budget.h"
#include "tavril/geometry/particle_emitter.h"
#include "tavril/geometry/particle_system_geometry.h"
#include "tavril/geometry/point_generator.h"
#include "tavril/render/material.h"
#include "tavril/render/particle_trace_renderer.h"
#include "tavril/render/point_particle_renderer.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/screenshot.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using Eigen::Vector3f;
using tavril::makeCounted;
using tavril::Particle;
using tavril::RenderContext;
using tavril::ViewProjection;
using testsupport::readPixel;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;

Particle particleAt(const Vector3f& position, const Vector3f& velocity, float size)
{
    Particle p {};
    for (int i = 0; i < 3; ++i) {
        p.position[i] = position[i];
        p.velocity[i] = velocity[i];
    }
    p.color[0] = p.color[1] = p.color[2] = p.color[3] = 1.0f;
    p.size = size;
    return p;
}

struct Corner {
    float x, y, z, s, t;
};

std::vector<Corner> corners(const float* stream, int particle)
{
    std::vector<Corner> result;
    for (int k = 0; k < 4; ++k) {
        const float* v = stream + (particle * 4 + k) * 10;
        result.push_back({ v[0], v[1], v[2], v[4], v[5] });
    }
    return result;
}

class ParticleDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        testsupport::GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(kSize, kSize);
        rc->resetModelView();
        rc->setProjection(ViewProjection::createOrthographic(-8.0f, 8.0f, -8.0f, 8.0f, -10.0f, 10.0f));
        stream.assign(RenderContext::ParticleStreamFloats, -99.0f);
    }

    void TearDown() override
    {
        rc.reset();
        RenderContext::releaseAll();
    }

    // The particles through the point renderer (trace length 0) or the trace
    // renderer, under the identity rotation, into a stream array of -99s.
    void renderInto(
        float traceLength, const tavril::ParticleSizeLimit& limit, const Particle* particles, std::size_t count)
    {
        stream.assign(RenderContext::ParticleStreamFloats, -99.0f);
        if (traceLength == 0.0f) {
            tavril::PointParticleRenderer(*rc, stream.data(), Eigen::Matrix3f::Identity(), limit)
                .renderParticles(particles, count);
        } else {
            tavril::ParticleTraceRenderer(*rc, stream.data(), Eigen::Matrix3f::Identity(), traceLength, limit)
                .renderParticles(particles, count);
        }
    }

    std::unique_ptr<RenderContext> rc;
    std::vector<float> stream;
};

} // namespace

TEST_F(ParticleDrawing, QuadsFaceTheCameraInCornerOrder)
{
    struct Case {
        const char* name;
        float traceLength;
        Vector3f velocity;
        float size;
        std::vector<Corner> expected;
    };
    const std::vector<Corner> square = { { -2, -2, 0, 0, 1 }, { 2, -2, 0, 1, 1 }, { 2, 2, 0, 1, 0 }, { -2, 2, 0, 0, 0 } };
    const Case cases[] = {
        { "point of size 2", 0.0f, Vector3f(1, 0, 0), 2.0f, square },
        // From s behind the particle to s beyond the trace's end, 2 s wide.
        { "trace of 3 s at 1 km/s", 3.0f, Vector3f(1, 0, 0), 1.0f,
            { { -1, -1, 0, 0, 1 }, { 4, -1, 0, 1, 1 }, { 4, 1, 0, 1, 0 }, { -1, 1, 0, 0, 0 } } },
        { "trace along the view direction", 3.0f, Vector3f(0, 0, 1), 2.0f, square },
        { "trace of a particle at rest", 3.0f, Vector3f::Zero(), 2.0f, square },
    };
    const Eigen::Matrix3f identity = Eigen::Matrix3f::Identity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Particle p = particleAt(Vector3f::Zero(), c.velocity, c.size);
        if (c.traceLength == 0.0f) {
            tavril::PointParticleRenderer(*rc, stream.data(), identity).renderParticles(&p, 1);
        } else {
            tavril::ParticleTraceRenderer(*rc, stream.data(), identity, c.traceLength).renderParticles(&p, 1);
        }
        const std::vector<Corner> got = corners(stream.data(), 0);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(got[k].x, c.expected[k].x, 1e-5f) << k;
            EXPECT_NEAR(got[k].y, c.expected[k].y, 1e-5f) << k;
            EXPECT_NEAR(got[k].z, c.expected[k].z, 1e-5f) << k;
            EXPECT_EQ(got[k].s, c.expected[k].s) << k;
            EXPECT_EQ(got[k].t, c.expected[k].t) << k;
        }
    }

    // Under a rotated model-view the square still faces the camera: its
    // corners, taken back to eye space, are the screen-aligned ones.
    const Eigen::Matrix3f rotation = Eigen::AngleAxisf(0.7f, Vector3f(1, 2, 3).normalized()).toRotationMatrix();
    const Particle p = particleAt(Vector3f(1, 1, 1), Vector3f::Zero(), 2.0f);
    tavril::PointParticleRenderer(*rc, stream.data(), rotation.transpose()).renderParticles(&p, 1);
    const std::vector<Corner> got = corners(stream.data(), 0);
    for (int k = 0; k < 4; ++k) {
        const Vector3f eye = rotation * (Vector3f(got[k].x, got[k].y, got[k].z) - Vector3f(1, 1, 1));
        EXPECT_NEAR(eye.x(), square[k].x, 1e-5f);
        EXPECT_NEAR(eye.y(), square[k].y, 1e-5f);
        EXPECT_NEAR(eye.z(), 0.0f, 1e-5f);
    }
}

// Seen close up, a particle is drawn no wider than 16 pixels across its
// half-width and its trace no longer than 64 pixels on screen; behind the
// eye it is not drawn at all. The eye looks down -z from the origin, 0.001
// radian per pixel.
TEST_F(ParticleDrawing, CloseParticlesStopAtTheWidestOnScreen)
{
    struct Case {
        const char* name;
        float traceLength;
        Vector3f position;
        Vector3f velocity;
        float size;
        float halfWidth; // drawn, object units
        float traceEnd; // on-screen x of the trace's far end beyond its width, object units
    };
    const Case cases[] = {
        { "far: its own size", 0.0f, Vector3f(0, 0, -1000), Vector3f::Zero(), 10.0f, 10.0f, 0.0f },
        { "near: 16 pixels at 100 km", 0.0f, Vector3f(0, 0, -100), Vector3f::Zero(), 10.0f, 1.6f, 0.0f },
        { "trace, far: its own length", 2.0f, Vector3f(0, 0, -1000), Vector3f(10, 0, 0), 1.0f, 1.0f, 20.0f },
        { "trace, near: 64 pixels long", 2.0f, Vector3f(0, 0, -100), Vector3f(10, 0, 0), 10.0f, 1.6f, 6.4f },
    };
    Eigen::Matrix4f eye = Eigen::Matrix4f::Identity();
    const tavril::ParticleSizeLimit limit(eye, 0.001f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Particle p = particleAt(c.position, c.velocity, c.size);
        renderInto(c.traceLength, limit, &p, 1);
        const std::vector<Corner> got = corners(stream.data(), 0);
        EXPECT_NEAR(got[0].x - c.position.x(), -c.halfWidth, 1e-4f);
        EXPECT_NEAR(got[0].y, -c.halfWidth, 1e-4f);
        EXPECT_NEAR(got[2].y, c.halfWidth, 1e-4f);
        EXPECT_NEAR(got[1].x - c.position.x(), c.traceEnd + c.halfWidth, 1e-4f);
    }

    // At and behind the eye nothing is written: the particle in front comes first.
    const Particle behind[] = { particleAt(Vector3f(0, 0, 5), Vector3f::Zero(), 1.0f),
        particleAt(Vector3f(0, 0, 0), Vector3f::Zero(), 1.0f),
        particleAt(Vector3f(7, 0, -1000), Vector3f::Zero(), 1.0f) };
    for (float traceLength : { 0.0f, 2.0f }) {
        renderInto(traceLength, limit, behind, 3);
        EXPECT_NEAR(corners(stream.data(), 0)[0].x, 6.0f, 1e-4f) << traceLength;
        EXPECT_EQ(corners(stream.data(), 1)[0].x, -99.0f) << traceLength;
    }

    // Through the render context: its pixel size sets the limit, none leaves it off.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rc->setProjection(ViewProjection::createPerspective(float(2.0 * std::atan(0.128)), 1.0f, 1.0f, 1e4f));
    auto emitter = makeCounted<tavril::ParticleEmitter>();
    emitter->setGenerator(makeCounted<tavril::PointGenerator>(Vector3f(0, 0, -100), Vector3f::Zero()));
    emitter->setStartSize(50.0f);
    emitter->setEndSize(50.0f);
    emitter->setEndTime(10.0);
    tavril::Material material;
    material.diffuse = tavril::Spectrum(1.0f, 1.0f, 1.0f);
    material.blendMode = tavril::Material::Additive;
    const auto litColumns = [&] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rc->bindMaterial(material);
        rc->drawParticles(*emitter, 5.5);
        const std::vector<std::uint8_t> row = testsupport::readPixels(0, kSize / 2, kSize, 1);
        int lit = 0;
        for (int x = 0; x < kSize; ++x) {
            lit += row[std::size_t(4 * x)] > 0;
        }
        return lit;
    };
    // 2 tan(fov / 2) / 256 pixels = 0.001 radian per pixel.
    rc->setPixelSize(0.001f);
    EXPECT_NEAR(litColumns(), 32, 1);
    rc->setPixelSize(0.0f);
    EXPECT_EQ(litColumns(), kSize);
}

// Sizes no catalog gives but code can: a negative or NaN size draws nothing
// (turned over, a negative square would be as wide as its magnitude), an
// infinite one stops at the widest on screen, and without a limit only a
// finite size draws. Same eye as above: 16 pixels are 1.6 km at 100 km.
TEST_F(ParticleDrawing, UnsoundSizesNeverPassTheWidthCap)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3f along(10, 0, 0);
    struct Case {
        const char* name;
        float traceLength;
        Vector3f velocity;
        float size;
        bool limited;
        float halfWidth; // drawn, object units; 0: nothing written
        float traceEnd; // as above
    };
    const Case cases[] = {
        { "point, -300", 0.0f, Vector3f::Zero(), -300.0f, true, 0.0f, 0.0f },
        { "point, -1e6", 0.0f, Vector3f::Zero(), -1e6f, true, 0.0f, 0.0f },
        { "point, NaN", 0.0f, Vector3f::Zero(), nan, true, 0.0f, 0.0f },
        { "point, infinite", 0.0f, Vector3f::Zero(), inf, true, 1.6f, 0.0f },
        { "trace, -1e6", 2.0f, along, -1e6f, true, 0.0f, 0.0f },
        { "trace, NaN", 2.0f, along, nan, true, 0.0f, 0.0f },
        { "trace, infinite", 2.0f, along, inf, true, 1.6f, 6.4f },
        { "trace at infinite speed: the square", 2.0f, Vector3f(inf, 0, 0), 1.0f, true, 1.0f, 0.0f },
        { "unlimited point, -2", 0.0f, Vector3f::Zero(), -2.0f, false, 0.0f, 0.0f },
        { "unlimited point, infinite", 0.0f, Vector3f::Zero(), inf, false, 0.0f, 0.0f },
        { "unlimited trace, -2", 2.0f, along, -2.0f, false, 0.0f, 0.0f },
    };
    const Vector3f position(0, 0, -100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tavril::ParticleSizeLimit limit
            = c.limited ? tavril::ParticleSizeLimit(Eigen::Matrix4f::Identity(), 0.001f) : tavril::ParticleSizeLimit();
        const Particle p = particleAt(position, c.velocity, c.size);
        renderInto(c.traceLength, limit, &p, 1);
        const std::vector<Corner> got = corners(stream.data(), 0);
        if (c.halfWidth == 0.0f) {
            EXPECT_EQ(got[0].x, -99.0f);
            EXPECT_EQ(got[2].y, -99.0f);
            continue;
        }
        EXPECT_NEAR(got[0].x, -c.halfWidth, 1e-4f);
        EXPECT_NEAR(got[0].y, -c.halfWidth, 1e-4f);
        EXPECT_NEAR(got[2].y, c.halfWidth, 1e-4f);
        EXPECT_NEAR(got[1].x, c.traceEnd + c.halfWidth, 1e-4f);
        EXPECT_EQ(got[1].z, -100.0f);
    }

    // Read back: an emitter growing from -300 to -1e6 km 100 km ahead lights
    // nothing, where it once covered the view; an infinite one 32 columns.
    rc->setProjection(ViewProjection::createPerspective(float(2.0 * std::atan(0.128)), 1.0f, 1.0f, 1e4f));
    rc->setPixelSize(0.001f);
    struct Drawn {
        float startSize;
        float endSize;
        int litColumns;
    };
    tavril::Material material;
    material.diffuse = tavril::Spectrum(1.0f, 1.0f, 1.0f);
    material.blendMode = tavril::Material::Additive;
    for (const Drawn& d : { Drawn { -300.0f, -1e6f, 0 }, Drawn { nan, nan, 0 }, Drawn { inf, inf, 32 } }) {
        SCOPED_TRACE(d.startSize);
        for (float traceLength : { 0.0f, 2.0f }) {
            auto emitter = makeCounted<tavril::ParticleEmitter>();
            emitter->setGenerator(makeCounted<tavril::PointGenerator>(position, Vector3f::Zero()));
            emitter->setStartSize(d.startSize);
            emitter->setEndSize(d.endSize);
            emitter->setEndTime(10.0);
            emitter->setTraceLength(traceLength);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            rc->bindMaterial(material);
            rc->drawParticles(*emitter, 5.5);
            const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
            int litColumns = 0;
            for (int x = 0; x < kSize; ++x) {
                litColumns += pixels[std::size_t(4 * ((kSize / 2) * kSize + x))] > 0;
            }
            int lit = 0;
            for (std::size_t i = 0; i < pixels.size(); i += 4) {
                lit += pixels[i] > 0;
            }
            EXPECT_NEAR(litColumns, d.litColumns, 1) << traceLength;
            EXPECT_NEAR(lit, d.litColumns * d.litColumns, 2 * d.litColumns + 1) << traceLength;
        }
    }
}

TEST_F(ParticleDrawing, FullBatchFillsTheStreamArrayExactly)
{
    std::vector<Particle> batch(RenderContext::ParticleBufferCapacity, particleAt(Vector3f(1, 2, 3), Vector3f::Zero(), 0.5f));
    tavril::PointParticleRenderer(*rc, stream.data(), Eigen::Matrix3f::Identity())
        .renderParticles(batch.data(), batch.size());
    const std::vector<Corner> last = corners(stream.data(), int(batch.size()) - 1);
    EXPECT_FLOAT_EQ(last[3].x, 0.5f);
    EXPECT_FLOAT_EQ(last[3].y, 2.5f);
    EXPECT_FLOAT_EQ(stream.back(), 1.0f) << "the last colour component";
}

// A white particle of opacity 0.5, additive: grey 0.2 + 0.5.
TEST_F(ParticleDrawing, AdditiveParticlesLeaveLightingAndDepthWritesOn)
{
    glClearColor(0.2f, 0.2f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    auto emitter = makeCounted<tavril::ParticleEmitter>();
    emitter->setStartSize(2.0f);
    emitter->setEndSize(2.0f);
    emitter->setSpawnRate(1.0);
    emitter->setLifetime(1.0);
    emitter->setEndTime(10.0);

    tavril::Material material;
    material.diffuse = tavril::Spectrum(1.0f, 1.0f, 1.0f);
    material.blendMode = tavril::Material::Additive;
    material.opacity = 0.5f;
    rc->bindMaterial(material);
    rc->drawParticles(*emitter, 5.5);

    GLint blendSource = 0;
    GLint blendDestination = 0;
    glGetIntegerv(GL_BLEND_SRC, &blendSource);
    glGetIntegerv(GL_BLEND_DST, &blendDestination);
    EXPECT_EQ(blendSource, GL_SRC_ALPHA);
    EXPECT_EQ(blendDestination, GL_ONE);
    const testsupport::Rgba inside = readPixel(kSize / 2, kSize / 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(inside[i], 51 + 128, 2) << i;
    }
    const testsupport::Rgba outside = readPixel(kSize / 2 + 40, kSize / 2);
    EXPECT_NEAR(outside[0], 51, 2) << "size 2 of 8: the square ends 32 pixels from the centre";

    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(ParticleDrawing, SystemDrawsOnlyInTheTranslucentPass)
{
    auto system = makeCounted<tavril::ParticleSystemGeometry>();
    auto emitter = makeCounted<tavril::ParticleEmitter>();
    emitter->setGenerator(makeCounted<tavril::DiscGenerator>(5.0f, Vector3f(0, 0, 0)));
    emitter->setSpawnRate(400.0);
    emitter->setLifetime(1.0);
    emitter->setEndTime(10.0);
    emitter->setStartSize(0.1f);
    emitter->setEndSize(0.3f);
    emitter->setColorKey(0, Vector3f(1.0f, 0.8f, 0.2f), 0.8f);
    emitter->setColorKey(1, Vector3f(0.2f, 0.3f, 1.0f), 0.2f);
    emitter->setColorKeyCount(2);
    system->addEmitter(emitter.get(), nullptr);
    auto jet = makeCounted<tavril::ParticleEmitter>();
    jet->setGenerator(makeCounted<tavril::PointGenerator>(Vector3f(0, -6, 0), Vector3f(0, 8, 0)));
    jet->setSpawnRate(20.0);
    jet->setLifetime(1.5);
    jet->setEndTime(10.0);
    jet->setStartSize(0.15f);
    jet->setEndSize(0.15f);
    jet->setTraceLength(0.05f);
    system->addEmitter(jet.get(), nullptr);

    auto litPixels = [] {
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
        int count = 0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            count += pixels[i] > 0;
        }
        return count;
    };
    for (int pass : { 0, 1 }) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rc->setRenderPass(pass);
        system->render(*rc, 5.0);
        if (pass == 0) {
            EXPECT_EQ(litPixels(), 0);
        } else {
            EXPECT_GT(litPixels(), 1000);
        }
    }
    testsupport::saveScreenshotPng("particle_system");
    // Nothing lies outside the disc of radius 5 plus the largest size, except the jet.
    EXPECT_EQ(readPixel(kSize / 2 + 110, kSize / 2 + 110)[0], 0);
}

// An emitter without a texture (a catalog emitter that names none) draws each
// particle as a square of its colour, faded by its opacity: lit to its
// corners, beyond the circle a round sprite would fill, and dark outside.
// The system's material adds its emissive (1, 1, 0) to the colour.
TEST_F(ParticleDrawing, UntexturedParticlesAreSquaresOfTheirColour)
{
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    auto emitter = makeCounted<tavril::ParticleEmitter>();
    emitter->setGenerator(makeCounted<tavril::PointGenerator>(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    // One particle alive at a time, 2 units (32 pixels) from its centre to each side.
    emitter->setSpawnRate(1.0);
    emitter->setLifetime(1.0);
    emitter->setEndTime(10.0);
    emitter->setStartSize(2.0f);
    emitter->setEndSize(2.0f);
    emitter->setColorKey(0, Vector3f(1.0f, 0.5f, 0.25f), 0.8f);
    auto system = makeCounted<tavril::ParticleSystemGeometry>();
    system->addEmitter(emitter.get(), nullptr);
    rc->setRenderPass(1);
    system->render(*rc, 5.5);
    testsupport::saveScreenshotPng("untextured_particle");

    const float emissive[3] = { 1.0f, 1.0f, 0.0f };
    const float key[3] = { 1.0f, 0.5f, 0.25f };
    int expected[3];
    for (int i = 0; i < 3; ++i) {
        expected[i] = int(std::lround(255.0f * std::min(1.0f, key[i] + emissive[i]) * 0.8f));
    }
    for (const auto& [dx, dy] : { std::pair { 0, 0 }, std::pair { 28, 28 }, std::pair { -28, 28 },
             std::pair { -28, -28 }, std::pair { 28, -28 }, std::pair { 30, 0 } }) {
        const testsupport::Rgba pixel = readPixel(kSize / 2 + dx, kSize / 2 + dy);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pixel[i], expected[i], 2) << dx << ", " << dy << " channel " << i;
        }
    }
    for (const auto& [dx, dy] : { std::pair { 36, 0 }, std::pair { 0, -36 }, std::pair { 36, 36 } }) {
        EXPECT_EQ(readPixel(kSize / 2 + dx, kSize / 2 + dy)[0], 0) << dx << ", " << dy;
    }
}

// Emitters asking together for more than a system draws are each thinned by
// the same share, not cut off where the budget runs out. Each emitter's
// particles all lie on one spot, in squares of 1, 4 or 16 pixels (16 pixels
// to a unit here), so the fragments drawn weigh each emitter's count apart.
TEST_F(ParticleDrawing, OverBudgetSystemThinsEveryEmitterAlike)
{
    struct Spot {
        Vector3f position; // a pixel centre for odd widths, a pixel corner for even ones
        float halfWidth;
        int pixels;
    };
    const Spot spots[] = {
        { Vector3f(1.0f / 32, 1.0f / 32, 0), 1.0f / 32, 1 },
        { Vector3f(2, 2, 0), 1.0f / 16, 4 },
        { Vector3f(-2, 2, 0), 1.0f / 8, 16 },
    };
    struct Case {
        const char* name;
        std::vector<double> live; // spawn rate × lifetime of emitter i, on spot i
        double share;
    };
    const double budget = double(tavril::MaxSystemParticles);
    const Case cases[] = {
        { "within the budget", { budget / 4, budget / 2 }, 1.0 },
        { "two over it", { 0.75 * budget, 0.75 * budget }, 2.0 / 3.0 },
        { "three at the emitter cap", { 200000, 200000, 200000 }, budget / 600000 },
        // Shared by its whole demand, not by the part one frame of it could draw.
        { "one asking for a million", { 1e6, budget / 2 }, budget / (1e6 + budget / 2) },
    };
    glDisable(GL_DEPTH_TEST);
    rc->setRenderPass(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto system = makeCounted<tavril::ParticleSystemGeometry>();
        double expected = 0.0;
        for (std::size_t i = 0; i < c.live.size(); ++i) {
            auto emitter = makeCounted<tavril::ParticleEmitter>();
            emitter->setGenerator(makeCounted<tavril::PointGenerator>(spots[i].position, Vector3f::Zero()));
            emitter->setSpawnRate(c.live[i] / 10.0);
            emitter->setLifetime(10.0);
            emitter->setEndTime(100.0);
            emitter->setStartSize(spots[i].halfWidth);
            emitter->setEndSize(spots[i].halfWidth);
            system->addEmitter(emitter.get(), nullptr);
            expected += std::round(c.live[i] * c.share) * spots[i].pixels;
        }
        const std::uint64_t fragments = testsupport::countFragments([&] { system->render(*rc, 50.00001); });
        // A particle either way of the rounding on each spot.
        EXPECT_NEAR(double(fragments), expected, 21.0);
    }
}
