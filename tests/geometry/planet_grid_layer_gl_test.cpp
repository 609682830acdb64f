#include "tavril/geometry/planet_grid_layer.h"

#include "tavril/geometry/world_geometry.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/screenshot.h"
#include "tests/support/solid_glyph_font.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::PlanetGridLayer;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::ViewProjection;
using tavril::WorldGeometry;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;
constexpr double Pi = 3.14159265358979323846;
constexpr double Degree = Pi / 180.0;
constexpr double Radius = 6378.0;
constexpr double PixelSize = 0.001;

// Puts the process-wide grid-label switch back as it was.
struct LabelSwitch {
    bool visible = PlanetGridLayer::labelsVisible();
    ~LabelSwitch() { PlanetGridLayer::setLabelsVisible(visible); }
};

bool isGreen(const testsupport::Rgba& pixel)
{
    return pixel[1] > 128 && pixel[0] < 64 && pixel[2] < 64;
}

int greenPixelCount()
{
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    int count = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        count += isGreen({ pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3] }) ? 1 : 0;
    }
    return count;
}

// A camera 1000 km over (0°, 0°) of a sphere of radius 6378 km, looking
// at the centre with north up, a milliradian per pixel.
class PlanetGridDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(kSize, kSize);
        rc->setPixelSize(float(PixelSize));
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

        globe = makeCounted<WorldGeometry>();
        globe->setEllipsoidAxes(Eigen::Vector3f::Constant(float(2.0 * Radius)));
        globe->material()->diffuse = Spectrum(0.0f, 0.0f, 0.0f);
        grid = makeCounted<PlanetGridLayer>();
        grid->setColor(Spectrum(0.0f, 1.0f, 0.0f));
        grid->setOpacity(1.0f);
        grid->setVisible(true);
        globe->setLayer("grid", grid.get());
    }

    void TearDown() override
    {
        globe = nullptr;
        grid = nullptr;
        rc.reset();
        RenderContext::releaseAll();
    }

    // Eye at eyeDistance km along +x of the globe, looking towards −x, +z up.
    void setEye(double eyeDistance)
    {
        m_eyeDistance = eyeDistance;
        // Near and far about the globe, as the renderer's depth spans set them.
        const double fovY = 2.0 * std::atan(PixelSize * kSize / 2.0);
        const double nearDistance = std::max((eyeDistance - Radius) * 0.5, 1.0);
        rc->setProjection(ViewProjection::createPerspective(
            float(fovY), 1.0f, float(nearDistance), float(eyeDistance + 2.0 * Radius)));
        Eigen::Matrix4f modelView = Eigen::Matrix4f::Zero();
        modelView(0, 1) = 1.0f;
        modelView(1, 2) = 1.0f;
        modelView(2, 0) = 1.0f;
        modelView(2, 3) = -float(eyeDistance);
        modelView(3, 3) = 1.0f;
        rc->setModelView(modelView);
        rc->setModelTranslation(Eigen::Vector3d(0.0, 0.0, -eyeDistance));
    }

    void draw()
    {
        // Blended drawing leaves depth writes off, which would keep the clear
        // from reaching the depth buffer.
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rc->setRenderPass(0);
        globe->render(*rc, 0.0);
    }

    // Window coordinates of a surface point, by the test's own pinhole.
    Eigen::Vector2d project(double longitudeDegrees, double latitudeDegrees) const
    {
        const double lon = longitudeDegrees * Degree;
        const double lat = latitudeDegrees * Degree;
        const Eigen::Vector3d p
            = Radius * Eigen::Vector3d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
        const double depth = m_eyeDistance - p.x();
        return Eigen::Vector2d(kSize / 2.0 + p.y() / depth / PixelSize, kSize / 2.0 + p.z() / depth / PixelSize);
    }

    // Whether a green pixel lies within a pixel of where the point projects,
    // across the line: along a column for a parallel, along a row for a meridian.
    ::testing::AssertionResult lineNear(double longitudeDegrees, double latitudeDegrees, bool parallel) const
    {
        const Eigen::Vector2d at = project(longitudeDegrees, latitudeDegrees);
        const int x = int(std::floor(at.x()));
        const int y = int(std::floor(at.y()));
        for (int d = -1; d <= 1; ++d) {
            if (isGreen(parallel ? testsupport::readPixel(x, y + d) : testsupport::readPixel(x + d, y))) {
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "no line within a pixel of (" << at.x() << ", " << at.y() << ")";
    }

    std::unique_ptr<RenderContext> rc;
    CountedPtr<WorldGeometry> globe;
    CountedPtr<PlanetGridLayer> grid;
    double m_eyeDistance = 0.0;
};

} // namespace

// 1000 km up with a milliradian per pixel the lines are 1° apart; the ±1°
// lines fall 111 pixels from the centre.
TEST_F(PlanetGridDrawing, OneDegreeLinesWhereTheyProject)
{
    LabelSwitch restore;
    PlanetGridLayer::setLabelsVisible(false);
    setEye(Radius + 1000.0);
    draw();
    EXPECT_NEAR(project(0.0, 1.0).y() - kSize / 2.0, 111.0, 0.5);

    struct Case {
        const char* name;
        double longitude;
        double latitude;
        bool parallel;
    };
    const Case cases[] = {
        { "equator", 0.3, 0.0, true },
        { "equator, west", -0.5, 0.0, true },
        { "1°N", 0.3, 1.0, true },
        { "1°S", -0.3, -1.0, true },
        { "prime meridian", 0.0, 0.3, false },
        { "1°E", 1.0, -0.4, false },
        { "1°W", -1.0, 0.5, false },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(lineNear(c.longitude, c.latitude, c.parallel)) << c.name;
    }
    // Between the lines the surface shows.
    EXPECT_FALSE(isGreen(testsupport::readPixel(int(project(0.5, 0.5).x()), int(project(0.5, 0.5).y()))));
    // The equator and the prime meridian cross at the centre.
    int centre = 0;
    for (int y = kSize / 2 - 1; y <= kSize / 2; ++y) {
        for (int x = kSize / 2 - 1; x <= kSize / 2; ++x) {
            centre += isGreen(testsupport::readPixel(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(centre, 1);
    testsupport::saveScreenshotPng("planet_grid_lines");

    // Labels add pixels of the grid's colour in its font.
    PlanetGridLayer::setLabelsVisible(true);
    const int linesOnly = greenPixelCount();
    grid->setFont(testsupport::makeSolidGlyphFont("0123456789.,NSEW\xb0", 3, 5).get());
    draw();
    EXPECT_GT(greenPixelCount(), linesOnly);
    testsupport::saveScreenshotPng("planet_grid_labels");

    // The target spacing is 10.8° per globe radius of altitude: at 5 radii
    // (54°) the lines fade to 0.8, at 9 radii (97°) they are gone.
    PlanetGridLayer::setLabelsVisible(false);
    setEye(Radius * 6.0);
    draw();
    EXPECT_GT(greenPixelCount(), 0);
    setEye(Radius * 10.0);
    draw();
    EXPECT_EQ(greenPixelCount(), 0);
}

// From the centre no direction is up: nothing is drawn, and no GL error.
TEST_F(PlanetGridDrawing, NothingFromTheCentre)
{
    LabelSwitch restore;
    PlanetGridLayer::setLabelsVisible(true);
    grid->setFont(testsupport::makeSolidGlyphFont("0123456789.,NSEW\xb0", 3, 5).get());
    globe->setLayer("grid", grid.get());
    setEye(0.0);
    glDisable(GL_CULL_FACE);
    draw();
    EXPECT_EQ(greenPixelCount(), 0);
}
