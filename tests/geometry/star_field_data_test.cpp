/*
 * Renders star and sky-image files from the data directory and checks colour and brightness at
 * known places in the sky. A test skips when its file is absent; otherwise it creates a render
 * context, clears the window, applies a SkyView to the context and renders its layers, in that
 * order. In the Orion test the same SkyView also projects a star's direction to a pixel, so the
 * expected place and the drawn image share one camera. Contexts and layers are locals of the test
 * bodies, so they are destroyed before the fixture's TearDown runs.
 */
#include "app/catalog/star_catalog_file.h"
#include "common/constants.h"
#include "tavril/geometry/constellations_layer.h"
#include "tavril/geometry/sky_image_layer.h"
#include "tavril/geometry/stars_layer.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/sky_view.h"

#include <QFile>
#include <QImage>

#include <memory>

namespace {

class StarFieldData : public testsupport::GLTest {
protected:
    void TearDown() override { tavril::RenderContext::releaseAll(); }
};

// Orion from the data directory's star file: red Betelgeuse and blue-white
// Rigel at their published J2000 positions.
TEST_F(StarFieldData, OrionFromTheStarFile)
{
    const QString fileName = QStringLiteral(ORRELIS_DATA_DIR "/tycho2.stars");
    if (!QFile::exists(fileName)) {
        GTEST_SKIP() << "no tycho2.stars: run scripts/prepare-data.sh";
    }
    const auto catalog = loadStarCatalog(fileName);
    ASSERT_TRUE(catalog);
    testsupport::DebugLogCapture quiet;
    std::unique_ptr<tavril::RenderContext> rc(
        tavril::RenderContext::createContext(true, tavril::RenderContext::DepthShadowMaps));
    ASSERT_TRUE(rc) << quiet.text();

    tavril::StarsLayer stars(catalog.get());
    stars.setLimitingMagnitude(8.0f);
    tavril::ConstellationsLayer figures(catalog.get());
    figures.setColor(tavril::Spectrum(0.2f, 0.3f, 0.6f));
    figures.buildLines();
    // The view looks at declination 0 with 20° to either side, so Betelgeuse at +7.4° and Rigel at
    // −8.2° both fall inside the image.
    const testsupport::SkyView view { testsupport::skyDirection(83.8, 0.0), Eigen::Vector3d::UnitZ(),
        40.0 * kRadiansPerDegree };
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view.apply(*rc);
    // The figures go first, so that the stars are drawn over their lines.
    figures.render(*rc, 0.0);
    stars.render(*rc, 0.0);
    testsupport::saveScreenshot("orion");

    struct Case {
        const char* name;
        double ra;
        double dec;
        bool redder;
    };
    const Case cases[] = { { "Betelgeuse", 88.79294, 7.40706, true }, { "Rigel", 78.63447, -8.20164, false } };
    for (const Case& c : cases) {
        const Eigen::Vector2d p = view.project(testsupport::skyDirection(c.ra, c.dec));
        // Off the saturated core, where the halo's colour shows.
        const testsupport::Rgba halo = testsupport::readPixel(int(p.x()) + 4, int(p.y()));
        const testsupport::Rgba core = testsupport::readPixel(int(p.x()), int(p.y()));
        // The sum can reach 765, so 600 asks for an average above 200 per channel.
        EXPECT_GT(core[0] + core[1] + core[2], 600) << c.name;
        if (c.redder) {
            EXPECT_GT(halo[0], 1.5 * halo[2]) << c.name;
        } else {
            // Blue may fall up to 5 counts short of red, so a nearly white halo still passes.
            EXPECT_GE(halo[2] + 5, halo[0]) << c.name;
        }
    }
}

// The data directory's Milky Way, turned by the view's orientation for it:
// bright towards the galactic centre, dark towards the galactic pole.
TEST_F(StarFieldData, MilkyWayIsBrightTowardsTheGalacticCentre)
{
    QImage image(QStringLiteral(ORRELIS_DATA_DIR "/textures/milkyway.jpg"));
    if (image.isNull()) {
        GTEST_SKIP() << "no textures/milkyway.jpg: run scripts/prepare-data.sh";
    }
    // At four bytes per pixel a QImage has no padding at the end of its rows, so the buffer is
    // exactly width × height × 4 bytes, as R8G8B8A8 needs.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    testsupport::DebugLogCapture quiet;
    std::unique_ptr<tavril::RenderContext> rc(
        tavril::RenderContext::createContext(true, tavril::RenderContext::DepthShadowMaps));
    ASSERT_TRUE(rc) << quiet.text();
    tavril::TextureProperties properties;
    properties.addressT = tavril::TextureProperties::Clamp;
    auto texture = tavril::makeCounted<tavril::TextureMap>("milkyway.jpg", nullptr, properties);
    ASSERT_TRUE(texture->generate(image.constBits(), std::uint64_t(image.sizeInBytes()), image.width(),
        image.height(), tavril::TextureMap::R8G8B8A8));

    tavril::SkyImageLayer milkyWay;
    milkyWay.setTexture(texture.get());
    milkyWay.setOrientation(tavril::milkyWayOrientation());
    // The image must be visible from inside the sky with back faces culled, so a reversed winding
    // would leave the window black and fail the brightness checks.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Mean brightness of the middle 32 × 32 pixels looking at a direction.
    const auto brightness = [&](double ra, double dec, const char* screenshot) {
        const testsupport::SkyView view { testsupport::skyDirection(ra, dec), Eigen::Vector3d::UnitZ(), 60.0 * kRadiansPerDegree };
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        view.apply(*rc);
        milkyWay.render(*rc, 0.0);
        testsupport::saveScreenshot(screenshot);
        const int half = testsupport::GLTestContext::Width / 2;
        const std::vector<std::uint8_t> pixels = testsupport::readPixels(half - 16, half - 16, 32, 32);
        double sum = 0.0;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            sum += pixels[i] + pixels[i + 1] + pixels[i + 2];
        }
        // The block holds 1024 pixels with three colour bytes counted in each, so the result is a
        // mean between 0 and 255.
        return sum / (3.0 * 32 * 32);
    };
    const double centre = brightness(266.40, -28.94, "milky_way_galactic_centre");
    const double pole = brightness(192.86, 27.13, "milky_way_galactic_pole");
    glDisable(GL_CULL_FACE);
    EXPECT_GT(centre, 60.0);
    // The ratio ties the two views together: a centre of 60 needs a pole darker than 15.
    EXPECT_GT(centre, 4.0 * pole);
}

} // namespace
