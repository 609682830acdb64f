/*
 * Draws the coordinate grid into a GL window and reads pixels back where chosen sky directions
 * should fall. A view both sets up the render context and projects a direction to window
 * coordinates, so drawing and probing have to use the same view. One test walks through the grid's
 * lines and gaps in both styles; the other turns the equator into the ecliptic and measures its
 * height.
 */
#include "tavril/geometry/celestial_coordinate_grid.h"

#include "common/constants.h"
#include "tavril/render/render_context.h"
#include "tavril/scene/inertial_frame.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/sky_view.h"

#include <cmath>
#include <memory>

using tavril::CelestialCoordinateGrid;
using tavril::RenderContext;
using testsupport::readPixel;
using testsupport::SkyView;
using testsupport::skyDirection;

namespace {

class CelestialCoordinateGridTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        // The base class goes first, as creating a render context needs a current GL context.
        GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        m_rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(m_rc) << quiet.text();
    }

    void TearDown() override
    {
        // The render context is destroyed before the shared resources are released.
        m_rc.reset();
        RenderContext::releaseAll();
    }

    // Clears to black first, so that a lit pixel can only come from this draw, and applies the
    // view before the grid renders with it.
    void draw(CelestialCoordinateGrid& grid, const SkyView& view)
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.apply(*m_rc);
        grid.render(*m_rc, 0.0);
    }

    // Whether a line passes within a pixel of where the view puts a direction.
    static bool drawnAt(const SkyView& view, double ra, double dec)
    {
        const Eigen::Vector2d p = view.project(skyDirection(ra, dec));
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // Channel 1 is green, so the grid's colour needs a strong green part for its lines
                // to count.
                if (readPixel(int(p.x()) + dx, int(p.y()) + dy)[1] > 100) {
                    return true;
                }
            }
        }
        return false;
    }

    std::unique_ptr<RenderContext> m_rc;
};

TEST_F(CelestialCoordinateGridTest, MeridiansAndParallelsEveryTenDegrees)
{
    struct Case {
        double ra;
        double dec;
        bool fullGrid;
        bool equatorOnly;
    };
    // Each point lies on one line at most. At 45, 10 only the parallel can light it, since the
    // nearest meridians are 40 and 50; at 40, 5 only the meridian can. The last three points lie
    // between lines in both directions.
    const Case cases[] = {
        { 45.0, 0.0, true, true },
        { 45.0, 10.0, true, false },
        { 45.0, 80.0, true, false },
        { 45.0, -80.0, true, false },
        { 40.0, 5.0, true, false },
        { 50.0, -45.0, true, false },
        { 45.0, 5.0, false, false },
        { 45.0, 85.0, false, false },
        { 45.0, -85.0, false, false },
    };
    CelestialCoordinateGrid grid;
    grid.setColor(tavril::Spectrum(0.0f, 1.0f, 0.0f));
    for (int style : { CelestialCoordinateGrid::FullGrid, CelestialCoordinateGrid::EquatorOnly }) {
        grid.setStyle(style);
        for (const Case& c : cases) {
            // Aiming 2.5 degrees higher keeps the probed point off the view's centre. The highest
            // aim is 87.5 degrees, still short of the pole, where +z could not serve as the up
            // direction.
            const SkyView view { skyDirection(c.ra, c.dec + 2.5), Eigen::Vector3d::UnitZ(), 30.0 * kRadiansPerDegree };
            draw(grid, view);
            const bool expected = style == CelestialCoordinateGrid::FullGrid ? c.fullGrid : c.equatorOnly;
            EXPECT_EQ(drawnAt(view, c.ra, c.dec), expected) << "style " << style << " at " << c.ra << ", " << c.dec;
        }
    }
    grid.setStyle(CelestialCoordinateGrid::FullGrid);
    draw(grid, SkyView { skyDirection(45.0, 50.0), Eigen::Vector3d::UnitZ(), 90.0 * kRadiansPerDegree });
    testsupport::saveScreenshot("grid_full");
}

TEST_F(CelestialCoordinateGridTest, TheEclipticPassesTheObliquityAboveTheSolsticePoint)
{
    CelestialCoordinateGrid ecliptic;
    ecliptic.setStyle(CelestialCoordinateGrid::EquatorOnly);
    ecliptic.setOrientation(tavril::InertialFrame::eclipticJ2000()->orientation());
    // Ten degrees across the view make the 0.24 degrees between 23.2 and the line several pixels,
    // well outside the one-pixel tolerance of the probe.
    const SkyView view { skyDirection(90.0, 23.0), Eigen::Vector3d::UnitZ(), 10.0 * kRadiansPerDegree };
    draw(ecliptic, view);
    testsupport::saveScreenshot("grid_ecliptic");
    EXPECT_TRUE(drawnAt(view, 90.0, 23.4393));
    EXPECT_FALSE(drawnAt(view, 90.0, 23.2));
    EXPECT_FALSE(drawnAt(view, 90.0, 23.7));
}

} // namespace
