/*
 * Renders feature and observation label sets into a small window and judges them by the pixels
 * that light up. The font's glyphs are solid blocks, so a label of one letter lights exactly 48
 * pixels and the count tells how many labels were drawn. A test places the camera with setCamera,
 * fills a set, calls draw for a render pass and time, and inspects the returned Lit. Label
 * opacities are shared by the whole process, so each test saves them first through LabelOpacities.
 */
#include "tavril/visualizers/feature_label_set_geometry.h"
#include "tavril/visualizers/observation_label_set_geometry.h"

#include "tavril/render/render_context.h"
#include "tavril/render/view_projection.h"
#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/gl_test_context.h"
#include "tests/support/screenshot.h"
#include "tests/support/solid_glyph_font.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::FeatureLabelSetGeometry;
using tavril::makeCounted;
using tavril::ObservationLabelSetGeometry;
using tavril::PlacedLabel;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::TextureFont;
using tavril::ViewProjection;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;
constexpr double kFovY = 60.0 * 3.14159265358979323846 / 180.0;
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 8;
const Spectrum Green(0.0f, 1.0f, 0.0f);

// Lit pixels of the window and the box around them.
struct Lit {
    // left and bottom start one past the last pixel, so the first lit pixel replaces them. If
    // nothing is lit they stay at kSize and mean nothing.
    int count = 0;
    int left = kSize;
    int bottom = kSize;
};

Lit litPixels()
{
    const std::vector<std::uint8_t> pixels = testsupport::readPixels(0, 0, kSize, kSize);
    Lit lit;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t(y * kSize + x) * 4;
            // Each pixel has four bytes. Alpha is left out because the window is cleared to opaque
            // black, and channel values up to 2 still count as dark.
            if (pixels[i] > 2 || pixels[i + 1] > 2 || pixels[i + 2] > 2) {
                ++lit.count;
                lit.left = std::min(lit.left, x);
                lit.bottom = std::min(lit.bottom, y);
            }
        }
    }
    return lit;
}

// Puts the process-wide label opacities back as they were.
struct LabelOpacities {
    // Read on construction, so the object must be declared before a test changes either opacity.
    // Its destructor also runs when a failed ASSERT leaves the test early.
    float features = FeatureLabelSetGeometry::globalOpacity();
    float observations = ObservationLabelSetGeometry::globalOpacity();
    ~LabelOpacities()
    {
        FeatureLabelSetGeometry::setGlobalOpacity(features);
        ObservationLabelSetGeometry::setGlobalOpacity(observations);
    }
};

// A camera at the eye-space origin looking down −z at a body whose centre is
// `distance` km ahead, its axes turned by `rotation` (body to eye): the
// camera sits on the body's +z axis when the rotation is the identity.
class LabelSetDrawing : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        testsupport::DebugLogCapture quiet;
        // The fixture owns the context through rc. Log output is captured meanwhile and shown only
        // if creation fails; that failure is fatal, so the test body does not run.
        rc.reset(RenderContext::createContext(true, RenderContext::DepthShadowMaps));
        ASSERT_TRUE(rc) << quiet.text();
        rc->setViewportSize(kSize, kSize);
        rc->setPixelSize(pixelSize());
        // The aspect ratio is 1 because the window is square.
        rc->setProjection(ViewProjection::createPerspective(float(kFovY), 1.0f, 1.0f, 1.0e6f));
        font = testsupport::makeSolidGlyphFont("AB", kGlyphWidth, kGlyphHeight);
        ASSERT_TRUE(font);
        // No body is drawn either, so nothing can cover a label. One on the far side stays dark
        // only if the label set itself leaves it out.
        glDisable(GL_DEPTH_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    void TearDown() override
    {
        // Left to the fixture's destructor, the font and the context would be released only after
        // releaseAll had run.
        font = nullptr;
        rc.reset();
        RenderContext::releaseAll();
    }

    // The view is 2 tan 30° = 1.155 high at unit distance; divided by the window height, this is
    // the size of one pixel at that distance.
    static float pixelSize() { return float(2.0 * std::tan(kFovY / 2.0) / kSize); }

    void setCamera(double distance, const Eigen::Quaterniond& rotation = Eigen::Quaterniond::Identity())
    {
        m_modelView = Eigen::Matrix4d::Identity();
        m_modelView.topLeftCorner<3, 3>() = rotation.toRotationMatrix();
        // The translation is in eye space, so the body's centre lies at (0, 0, -distance) whatever
        // the rotation. The matrix is kept in double for textStart, while the context gets a float
        // copy.
        m_modelView(2, 3) = -distance;
        rc->setModelView(m_modelView.cast<float>());
    }

    // Window pixel at which text anchored at a body point starts.
    Eigen::Vector2i textStart(const Eigen::Vector3d& point) const
    {
        // The point (300, 200, 932.7) seen from 3000 km is at (300, 200, -2067.3) in eye space.
        // The focal length is 0.866 kSize pixels, so the text starts 0.126 kSize right of the
        // window's centre and 0.084 kSize above it. Adding 0.5 before floor rounds to the nearest
        // pixel.
        const Eigen::Vector3d eye = (m_modelView * point.homogeneous()).head<3>();
        const double focal = kSize / 2.0 / std::tan(kFovY / 2.0);
        return Eigen::Vector2i(int(std::floor(kSize / 2.0 + eye.x() / -eye.z() * focal + 0.5)),
            int(std::floor(kSize / 2.0 + eye.y() / -eye.z() * focal + 0.5)));
    }

    template <typename Set> Lit draw(Set& set, int pass, double t = 0.0)
    {
        // Clearing first keeps an earlier draw out of the count. setCamera must have been called,
        // as the model view is not set here.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        rc->setRenderPass(pass);
        set.render(*rc, t);
        // Rendering has to pop every model view matrix it pushed, or the next draw would start
        // from the wrong one.
        EXPECT_EQ(rc->modelViewDepth(), 0u);
        return litPixels();
    }

    std::unique_ptr<RenderContext> rc;
    CountedPtr<TextureFont> font;
    Eigen::Matrix4d m_modelView = Eigen::Matrix4d::Identity();
};

constexpr double Radius = 1000.0;
constexpr int GlyphPixels = kGlyphWidth * kGlyphHeight;

Eigen::Vector3d onSphere(double x, double y, bool nearSide)
{
    // x and y must lie within the radius, otherwise the root is NaN.
    const double z = std::sqrt(Radius * Radius - x * x - y * y);
    return Eigen::Vector3d(x, y, nearSide ? z : -z);
}

CountedPtr<FeatureLabelSetGeometry> featureSet(TextureFont* font, const Eigen::Vector3d& position, float size)
{
    auto set = makeCounted<FeatureLabelSetGeometry>();
    set->setFont(font);
    set->setBodyEllipsoid(Eigen::Vector3d::Constant(Radius));
    set->addFeature("A", position.cast<float>(), size, Green);
    return set;
}

} // namespace

// A 1000 km sphere 3000 km away through a 60° view: a feature of 300 km
// spans about 33 pixels, one of 100 km about 11.
TEST_F(LabelSetDrawing, FeaturesOnTheNearSideAndLargeEnoughAreNamed)
{
    LabelOpacities restore;
    FeatureLabelSetGeometry::setGlobalOpacity(1.0f);
    // The line of sight from 3000 km touches the sphere at z = R² / d = 333.3, which gives x =
    // 942.8. A label exactly there already counts as hidden.
    const double limbZ = Radius * Radius / 3000.0;
    const Eigen::Quaterniond halfTurn(Eigen::AngleAxisd(3.14159265358979323846, Eigen::Vector3d::UnitY()));
    struct Case {
        const char* name;
        Eigen::Vector3d position;
        float size;
        double distance;
        Eigen::Quaterniond rotation;
        bool drawn;
    };
    // Each row that stays dark differs from a drawn one in one respect. The last two rows use a
    // feature size of 5000 km, so that the feature is never too small and only the size of the
    // whole set decides.
    const Case cases[] = {
        { "near side", onSphere(300.0, 200.0, true), 300.0f, 3000.0, Eigen::Quaterniond::Identity(), true },
        { "turned to the far side", onSphere(300.0, 200.0, true), 300.0f, 3000.0, halfTurn, false },
        { "far side", onSphere(300.0, 200.0, false), 300.0f, 3000.0, Eigen::Quaterniond::Identity(), false },
        { "on the limb", Eigen::Vector3d(std::sqrt(Radius * Radius - limbZ * limbZ), 0.0, limbZ), 300.0f, 3000.0,
            Eigen::Quaterniond::Identity(), false },
        { "feature of 11 pixels", onSphere(300.0, 200.0, true), 100.0f, 3000.0, Eigen::Quaterniond::Identity(), false },
        // The whole set (1000 km about the centre) spans 22 pixels, then 19.8.
        { "set of 22 pixels", onSphere(0.0, 0.0, true), 5000.0f, 10000.0, Eigen::Quaterniond::Identity(), true },
        { "set of 20 pixels or less", onSphere(0.0, 0.0, true), 5000.0f, 11200.0, Eigen::Quaterniond::Identity(),
            false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new set for each row, so that no label carries over.
        const auto set = featureSet(font.get(), c.position, c.size);
        setCamera(c.distance, c.rotation);
        EXPECT_EQ(draw(*set, 0).count, 0) << "the opaque pass draws nothing";
        const Lit lit = draw(*set, 1);
        if (c.drawn) {
            // The full 48 pixels show that the letter was drawn once and not clipped.
            EXPECT_EQ(lit.count, GlyphPixels);
            const Eigen::Vector2i start = textStart(c.position);
            // One pixel of slack, since the context works in float and may round to the
            // neighbouring pixel.
            EXPECT_NEAR(lit.left, start.x(), 1);
            EXPECT_NEAR(lit.bottom, start.y(), 1);
            // Two right and three up is inside the 6 by 8 block. Full green there shows that the
            // label is not faded.
            EXPECT_EQ(testsupport::readPixel(lit.left + 2, lit.bottom + 3)[1], 255);
        } else {
            EXPECT_EQ(lit.count, 0);
        }
    }
    setCamera(3000.0);
    const auto set = featureSet(font.get(), onSphere(300.0, 200.0, true), 300.0f);
    // Two labels on opposite sides of the centre, for a picture to look at; their pixels are not
    // checked.
    set->addFeature("B", onSphere(-300.0, -200.0, true).cast<float>(), 300.0f, Green);
    draw(*set, 1);
    testsupport::saveScreenshotPng("feature_labels");
}

TEST_F(LabelSetDrawing, ObservationsAppearOnceTheirTimeHasPassed)
{
    LabelOpacities restore;
    ObservationLabelSetGeometry::setGlobalOpacity(1.0f);
    setCamera(3000.0);
    struct Case {
        const char* name;
        std::vector<double> times; // in the order added
        double earliest;
        std::vector<std::pair<double, int>> shown; // time, labels drawn
    };
    // An observation shows from its own time on, inclusive: at 200 the second label is already
    // there, while at 199 it is not. The second row shows that the order of adding does not
    // matter, and the third that times below zero work too.
    const Case cases[] = {
        { "after the epoch", { 100.0, 200.0 }, 100.0, { { 50.0, 0 }, { 150.0, 1 }, { 200.0, 2 }, { 250.0, 2 } } },
        { "added later first", { 200.0, 100.0 }, 100.0, { { 99.0, 0 }, { 100.0, 1 }, { 199.0, 1 }, { 250.0, 2 } } },
        { "before the epoch", { -100.0, -200.0 }, -200.0, { { -250.0, 0 }, { -150.0, 1 }, { -50.0, 2 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = makeCounted<ObservationLabelSetGeometry>();
        // An empty set reports -1. The first observation has to replace that value, not be
        // compared with it, or a set starting at 100 would still report -1.
        EXPECT_EQ(set->earliestTime(), -1.0);
        set->setFont(font.get());
        set->setBodyEllipsoid(Eigen::Vector3d::Constant(Radius));
        // Far enough apart that their blocks never touch.
        const Eigen::Vector3d positions[] = { onSphere(-300.0, 0.0, true), onSphere(300.0, 0.0, true) };
        // There are two positions, so a case can list at most two times.
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            set->addObservation("A", c.times[i], positions[i].cast<float>(), 300.0f, Green);
        }
        EXPECT_EQ(set->earliestTime(), c.earliest);
        for (const auto& [t, labels] : c.shown) {
            // The count is exact only because the two blocks do not overlap.
            EXPECT_EQ(draw(*set, 1, t).count, labels * GlyphPixels) << "t = " << t;
        }
    }
}

TEST_F(LabelSetDrawing, SurfaceLabelSwitchHidesFeaturesOnly)
{
    LabelOpacities restore;
    setCamera(3000.0);
    const auto features = featureSet(font.get(), onSphere(300.0, 200.0, true), 300.0f);
    auto observations = makeCounted<ObservationLabelSetGeometry>();
    observations->setFont(font.get());
    observations->setBodyEllipsoid(Eigen::Vector3d::Constant(Radius));
    observations->addObservation("A", 0.0, onSphere(300.0, 200.0, true).cast<float>(), 300.0f, Green);

    // Both sets hold a label at the same point, so only the opacities can make the results differ.
    // Each switch is turned off while the other is on, which shows that neither affects the other
    // kind.
    FeatureLabelSetGeometry::setGlobalOpacity(0.0f);
    ObservationLabelSetGeometry::setGlobalOpacity(1.0f);
    EXPECT_EQ(draw(*features, 1).count, 0);
    EXPECT_EQ(draw(*observations, 1, 10.0).count, GlyphPixels);

    FeatureLabelSetGeometry::setGlobalOpacity(1.0f);
    ObservationLabelSetGeometry::setGlobalOpacity(0.0f);
    EXPECT_EQ(draw(*features, 1).count, GlyphPixels);
    EXPECT_EQ(draw(*observations, 1, 10.0).count, 0);
}

// From the centre no direction points at the body, and 10 km over the pole
// of an Earth-shaped body the camera is nearer the centre than the
// equatorial radius, so the label plane would lie behind it: no label is
// placed and nothing is drawn.
TEST_F(LabelSetDrawing, NothingFromTheCentreOrFromJustOverAFlattenedPole)
{
    LabelOpacities restore;
    // Both opacities are full, so a dark window below comes from the placing and not from fading.
    FeatureLabelSetGeometry::setGlobalOpacity(1.0f);
    ObservationLabelSetGeometry::setGlobalOpacity(1.0f);
    const Eigen::Vector3d earth(6378.137, 6378.137, 6356.752);
    const Eigen::Vector3f pole(0.0f, 0.0f, float(earth.z()));
    struct Case {
        const char* name;
        double distance;
    };
    // Over the pole the camera is 6366.752 km from the centre, 11.4 km less than the equatorial
    // radius.
    const Case cases[] = { { "centre", 0.0 }, { "10 km over the pole", earth.z() + 10.0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto features = makeCounted<FeatureLabelSetGeometry>();
        auto observations = makeCounted<ObservationLabelSetGeometry>();
        features->setFont(font.get());
        observations->setFont(font.get());
        features->setBodyEllipsoid(earth);
        observations->setBodyEllipsoid(earth);
        // One label directly below the camera and two slightly to the side.
        for (float x : { 0.0f, 5.0f, 20.0f }) {
            const Eigen::Vector3f position = pole + Eigen::Vector3f(x, 0.0f, 0.0f);
            features->addFeature("A", position, 500.0f, Green);
            observations->addObservation("A", 0.0, position, 500.0f, Green);
        }
        setCamera(c.distance);
        // placeLabels takes the camera in body coordinates. With no rotation that is the distance
        // along +z, matching setCamera.
        const Eigen::Vector3f camera(0.0f, 0.0f, float(c.distance));
        // The list starts with one entry, so finding it empty shows that placeLabels clears old
        // content even when it places nothing.
        std::vector<PlacedLabel> placed(1);
        features->placeLabels(camera, pixelSize(), placed);
        EXPECT_TRUE(placed.empty());
        placed.resize(1);
        observations->placeLabels(camera, pixelSize(), 1.0, placed);
        EXPECT_TRUE(placed.empty());
        EXPECT_EQ(draw(*features, 1).count, 0);
        EXPECT_EQ(draw(*observations, 1, 1.0).count, 0);
    }
    // 100 km higher the camera is beyond the equatorial radius and the pole is named.
    auto features = makeCounted<FeatureLabelSetGeometry>();
    features->setFont(font.get());
    features->setBodyEllipsoid(earth);
    features->addFeature("A", pole, 500.0f, Green);
    // At 6456.752 km the camera is 78.6 km beyond the equatorial radius. The same pole label now
    // appears, so its absence before was due to the camera's distance and not to the setup.
    setCamera(earth.z() + 100.0);
    EXPECT_EQ(draw(*features, 1).count, GlyphPixels);
}
