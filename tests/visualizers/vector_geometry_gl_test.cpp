#include "tavril/visualizers/vector_geometry.h"

#include "tavril/render/render_context.h"
#include "tavril/render/universe_renderer.h"
#include "tavril/render/view_projection.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/universe.h"
#include "tavril/visualizers/body_fixed_frame_visualizer.h"
#include "tavril/visualizers/velocity_vector_visualizer.h"

#include "tests/support/debug_log_capture.h"
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sky_view.h"
#include "tests/support/solid_glyph_font.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using tavril::CountedPtr;
using tavril::makeCounted;
using tavril::RenderContext;
using tavril::Spectrum;
using tavril::TextureFont;
using tavril::VectorGeometry;
using tavril::VectorVisualizer;
using tavril::ViewProjection;
using testsupport::readPixel;
using testsupport::readPixels;
using testsupport::Rgba;

namespace {

constexpr int kSize = testsupport::GLTestContext::Width;
constexpr float kFov = float(EIGEN_PI / 2);
// 90° over 256 pixels: one unit at distance 16 spans 8 pixels.
constexpr float kPixelSize = 1.0f / 128.0f;
// The test font's glyphs: 6 × 8 blocks, 3 pixels above the pen.
constexpr int kGlyphWidth = 6;
constexpr int kGlyphHeight = 8;
constexpr int kGlyphRise = 3;

using Image = std::vector<std::uint8_t>;

Image readWindow()
{
    return readPixels(0, 0, kSize, kSize);
}

// Pixels that differ between two images, and their bounds.
struct PixelBox {
    int left = kSize, right = -1, bottom = kSize, top = -1;
    int count = 0;

    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
        ++count;
    }
};

PixelBox differences(const Image& before, const Image& after)
{
    PixelBox box;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t(y * kSize + x) * 4;
            if (std::abs(int(before[i]) - int(after[i])) > 2 || std::abs(int(before[i + 1]) - int(after[i + 1])) > 2
                || std::abs(int(before[i + 2]) - int(after[i + 2])) > 2) {
                box.add(x, y);
            }
        }
    }
    return box;
}

::testing::AssertionResult colorNear(const Rgba& pixel, int red, int green, int blue)
{
    if (std::abs(pixel[0] - red) <= 2 && std::abs(pixel[1] - green) <= 2 && std::abs(pixel[2] - blue) <= 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                         << int(pixel[2]) << "), expected (" << red << ", " << green << ", " << blue
                                         << ") ±2";
}

class VectorGeometryGLTest : public testsupport::GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // As the renderer draws: back faces of the closed arrow culled.
        glEnable(GL_CULL_FACE);
        useContext(true);
        ASSERT_TRUE(m_rc);
        // With "é" and the letters its UTF-8 bytes are in Latin-1, "Ã" and "©".
        m_font = testsupport::makeSolidGlyphFont(U"AXL\u00e9\u00c3\u00a9", kGlyphWidth, kGlyphHeight, kGlyphRise);
        ASSERT_TRUE(m_font);
    }

    // A fresh render context, composing GLSL programs or fixed-function only,
    // with a 90° perspective over the window.
    void useContext(bool glsl)
    {
        testsupport::DebugLogCapture quiet;
        m_rc.reset(RenderContext::createContext(glsl, RenderContext::DepthShadowMaps));
        if (m_rc) {
            m_rc->setViewportSize(kSize, kSize);
            m_rc->setPixelSize(kPixelSize);
            m_rc->setProjection(ViewProjection::createPerspective(kFov, 1.0f, 0.1f, 100.0f));
        }
    }

    void TearDown() override
    {
        m_font = nullptr;
        m_rc.reset();
        RenderContext::releaseAll();
    }

    // A white arrow of the view's proportions, labelled "X" in the test font.
    static CountedPtr<VectorGeometry> labelledArrow(double size, TextureFont* font)
    {
        auto arrow = makeCounted<VectorGeometry>(0.9f, 0.01f, 0.1f, 0.02f);
        arrow->setSize(size);
        arrow->setColor(Spectrum(1.0f, 1.0f, 1.0f));
        arrow->setFont(font);
        arrow->setLabelEnabled(true);
        return arrow;
    }

    // Clears the window and draws the arrow in one pass with its origin at
    // eye position origin, turned by rotation.
    void draw(VectorGeometry& arrow, int pass, const Eigen::Vector3f& origin,
        const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity())
    {
        glClear(GL_COLOR_BUFFER_BIT);
        m_rc->setRenderPass(pass);
        m_rc->resetModelView();
        m_rc->translateModelView(origin);
        m_rc->rotateModelView(rotation);
        arrow.render(*m_rc, 0.0);
        EXPECT_EQ(m_rc->modelViewDepth(), 0u);
    }

    // The pixels the label adds to the arrow drawn in the opaque pass.
    PixelBox labelPixels(VectorGeometry& arrow, const Eigen::Vector3f& origin,
        const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity())
    {
        const bool enabled = arrow.isLabelEnabled();
        arrow.setLabelEnabled(false);
        draw(arrow, 0, origin, rotation);
        const Image bare = readWindow();
        arrow.setLabelEnabled(enabled);
        draw(arrow, 0, origin, rotation);
        return differences(bare, readWindow());
    }

    std::unique_ptr<RenderContext> m_rc;
    CountedPtr<TextureFont> m_font;
};

} // namespace

TEST_F(VectorGeometryGLTest, OpaqueArrowsDrawInTheOpaquePassAndTheirLabelsInBoth)
{
    // 20 units from eye x −10 at distance 16: the shaft runs from window x 48
    // to 208 along y = 128; the label's block covers x 208..213, y 131..138.
    const Eigen::Vector3f origin(-10.0f, 0.0f, -16.0f);
    const auto arrow = labelledArrow(20.0, m_font.get());
    struct Case {
        float opacity;
        int pass;
        int shaft;
        int label;
    };
    const Case cases[] = {
        { 1.0f, 0, 255, 255 },
        { 1.0f, 1, 0, 255 },
        { 0.5f, 0, 0, 0 },
        // Once per pass: 128, not 191 from a second blend.
        { 0.5f, 1, 128, 128 },
    };
    for (bool glsl : { false, true }) {
        useContext(glsl);
        ASSERT_TRUE(m_rc);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "GLSL " << glsl << ", opacity " << c.opacity << ", pass " << c.pass);
            arrow->setOpacity(c.opacity);
            draw(*arrow, c.pass, origin);
            EXPECT_TRUE(colorNear(readPixel(128, 128), c.shaft, c.shaft, c.shaft)) << "shaft";
            EXPECT_TRUE(colorNear(readPixel(90, 127), c.shaft, c.shaft, c.shaft)) << "shaft";
            EXPECT_TRUE(colorNear(readPixel(210, 135), c.label, c.label, c.label)) << "label";
            EXPECT_TRUE(colorNear(readPixel(213, 131), c.label, c.label, c.label)) << "label";
            EXPECT_TRUE(colorNear(readPixel(128, 140), 0, 0, 0)) << "beside the arrow";
        }
    }
    testsupport::saveScreenshot("vector_geometry_translucent_pass");
}

TEST_F(VectorGeometryGLTest, LabelShowsOnceHalfTheArrowSpansTenPixels)
{
    // At distance 16 a unit spans 8 pixels: 2.375 units are 19 pixels, 2.5 are 20.
    const Eigen::Vector3f origin(0.0f, 0.0f, -16.0f);
    m_rc->setDefaultFont(m_font.get());
    struct Case {
        std::string name;
        double size;
        bool ownFont;
        bool defaultFont;
        bool enabled;
        int labelPixels;
    };
    const std::vector<Case> cases = {
        { "19 pixels", 2.375, true, true, true, 0 },
        { "20 pixels", 2.5, true, true, true, kGlyphWidth * kGlyphHeight },
        { "the context's font", 2.5, false, true, true, kGlyphWidth * kGlyphHeight },
        { "no font at all", 2.5, false, false, true, 0 },
        { "label switched off", 2.5, true, true, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_rc->setDefaultFont(c.defaultFont ? m_font.get() : nullptr);
        const auto arrow = labelledArrow(c.size, c.ownFont ? m_font.get() : nullptr);
        arrow->setLabelEnabled(c.enabled);
        draw(*arrow, 0, origin);
        const Image labelled = readWindow();
        arrow->setLabelEnabled(false);
        draw(*arrow, 0, origin);
        const PixelBox label = differences(readWindow(), labelled);
        EXPECT_EQ(label.count, c.labelPixels);
        if (c.labelPixels > 0) {
            // The tip at window x 128 + 20 = 148 and y 128.
            EXPECT_EQ(label.left, 148);
            EXPECT_EQ(label.bottom, 128 + kGlyphRise);
        }
    }
}

TEST_F(VectorGeometryGLTest, LabelSitsOnTheSideAwayFromTheArrow)
{
    // 20-unit arrows whose tips land on pixel corners 80 pixels from the centre.
    struct Case {
        std::string name;
        Eigen::Vector3f origin;
        Eigen::Quaternionf rotation;
        int left;
        int bottom;
    };
    const std::vector<Case> cases = {
        // The tip at (208, 128): the label starts there.
        { "right", { -10.0f, 0.0f, -16.0f }, Eigen::Quaternionf::Identity(), 208, 128 + kGlyphRise },
        // The tip at (48, 128): the label ends there.
        { "left", { 10.0f, 0.0f, -16.0f }, Eigen::Quaternionf(Eigen::AngleAxisf(float(EIGEN_PI), Eigen::Vector3f::UnitY())),
            48 - kGlyphWidth, 128 + kGlyphRise },
        // The tip at (128, 48): the label drops by twice the width of "A".
        { "down", { 0.0f, 10.0f, -16.0f },
            Eigen::Quaternionf(Eigen::AngleAxisf(float(-EIGEN_PI / 2), Eigen::Vector3f::UnitZ())), 128,
            48 - 2 * kGlyphWidth + kGlyphRise },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new arrow has no remembered direction: rounding in the turn
        // (a few millionths of a pixel across the screen axis) keeps its side.
        const auto arrow = labelledArrow(20.0, m_font.get());
        const PixelBox label = labelPixels(*arrow, c.origin, c.rotation);
        EXPECT_EQ(label.count, kGlyphWidth * kGlyphHeight);
        EXPECT_EQ(label.left, c.left);
        EXPECT_EQ(label.right, c.left + kGlyphWidth - 1);
        EXPECT_EQ(label.bottom, c.bottom);
        EXPECT_EQ(label.top, c.bottom + kGlyphHeight - 1);
    }
}

// Labels are UTF-8 and measured as drawn: "Xé" is two glyphs long, starts
// at the tip of an arrow pointing right and ends at the tip of one pointing
// left, where its bytes one a character would be "XÃ©", three glyphs long.
TEST_F(VectorGeometryGLTest, LabelOfANameOutsideAsciiIsPlacedByItsLetters)
{
    struct Case {
        std::string name;
        Eigen::Vector3f origin;
        Eigen::Quaternionf rotation;
        int left;
    };
    const std::vector<Case> cases = {
        { "right", { -10.0f, 0.0f, -16.0f }, Eigen::Quaternionf::Identity(), 208 },
        { "left", { 10.0f, 0.0f, -16.0f },
            Eigen::Quaternionf(Eigen::AngleAxisf(float(EIGEN_PI), Eigen::Vector3f::UnitY())), 48 - 2 * kGlyphWidth },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto arrow = labelledArrow(20.0, m_font.get());
        arrow->setLabel("X\xc3\xa9");
        const PixelBox label = labelPixels(*arrow, c.origin, c.rotation);
        EXPECT_EQ(label.count, 2 * kGlyphWidth * kGlyphHeight);
        EXPECT_EQ(label.left, c.left);
        EXPECT_EQ(label.right, c.left + 2 * kGlyphWidth - 1);
        EXPECT_EQ(label.bottom, 128 + kGlyphRise);
    }
}

// A probe seen from the origin down −z with its body axes and velocity
// arrows, labelled in the built-in font, drawn by the renderer.
TEST_F(VectorGeometryGLTest, BodyAxesAndVelocityArrowsShowWithTheirLabels)
{
    const Eigen::Vector3d position(0.0, 0.0, -20.0);
    const Eigen::Vector3d velocity(2.0, -1.0, 0.0);
    CountedPtr<tavril::Entity> probe
        = testsupport::makeEntity("Probe", makeCounted<testsupport::LinearTrajectory>(position, velocity));
    const Eigen::Quaterniond attitude(Eigen::AngleAxisd(0.9, Eigen::Vector3d(1.0, -1.2, 0.4).normalized()));
    testsupport::arcOf(*probe)->setRotationModel(makeCounted<tavril::FixedRotationModel>(attitude));

    struct Arrow {
        std::string tag;
        CountedPtr<VectorVisualizer> visualizer;
        Eigen::Vector3d direction;
    };
    std::vector<Arrow> arrows;
    for (const char* axis : { "X", "Y", "Z" }) {
        auto visualizer = makeCounted<tavril::BodyFixedFrameVisualizer>(axis, 8.0);
        arrows.push_back({ std::string("Body Fixed: ") + axis, visualizer,
            attitude * tavril::VectorVisualizer::axisVector(axis) });
    }
    auto velocityArrow = makeCounted<tavril::VelocityVectorVisualizer>(8.0);
    velocityArrow->setColor(Spectrum(0.25f, 1.0f, 1.0f));
    arrows.push_back({ "Velocity direction", velocityArrow, velocity.normalized() });
    for (const Arrow& arrow : arrows) {
        probe->setVisualizer(arrow.tag, arrow.visualizer);
    }
    auto universe = makeCounted<tavril::Universe>();
    universe->addEntity(probe);

    tavril::UniverseRenderer renderer;
    ASSERT_TRUE(renderer.initializeGraphics(0));
    const auto render = [&](bool labels) {
        for (const Arrow& arrow : arrows) {
            arrow.visualizer->setLabelEnabled(labels);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_EQ(renderer.beginViewSet(universe.get(), 0.0), 0);
        ASSERT_EQ(renderer.renderView(nullptr, Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity(),
                      ViewProjection::createPerspective(kFov, 1.0f, 0.01f, 1e4f), Eigen::Vector4i(0, 0, kSize, kSize),
                      nullptr),
            0);
        ASSERT_EQ(renderer.endViewSet(), 0);
    };
    render(false);
    const Image bare = readWindow();
    render(true);
    const Image labelled = readWindow();
    testsupport::saveScreenshot("vector_visualizers_body_axes_and_velocity");

    // Window position of a point seen from the origin down −z, 90° over 256 pixels.
    const auto window = [](const Eigen::Vector3d& point) {
        return Eigen::Vector2d(128.0 + 128.0 * point.x() / -point.z(), 128.0 + 128.0 * point.y() / -point.z());
    };
    TextureFont* font = TextureFont::defaultFont();
    ASSERT_NE(font, nullptr);
    std::vector<Eigen::Vector4i> labelBoxes;
    for (const Arrow& arrow : arrows) {
        SCOPED_TRACE(arrow.tag);
        const Spectrum color = arrow.visualizer->color();
        const int red = int(std::lround(color.red() * 255.0f));
        const int green = int(std::lround(color.green() * 255.0f));
        const int blue = int(std::lround(color.blue() * 255.0f));

        // Some pixel next to a point 60% along the arrow shows its colour.
        const Eigen::Vector2d middle = window(position + 0.6 * 8.0 * arrow.direction);
        bool shaftSeen = false;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                shaftSeen = shaftSeen
                    || colorNear(readPixel(int(middle.x()) + dx, int(middle.y()) + dy), red, green, blue);
            }
        }
        EXPECT_TRUE(shaftSeen) << "near " << middle.transpose();

        // The label's pixels lie in the box beside the tip, away from the arrow.
        const Eigen::Vector2d base = window(position);
        const Eigen::Vector2d tip = window(position + 8.0 * arrow.direction);
        const std::string& text = arrow.visualizer->label();
        const float textWidth = font->textWidth(text);
        const int anchorX = int(std::floor(tip.x() + 0.5)) + (tip.x() < base.x() ? -int(std::ceil(textWidth)) : 0);
        const int anchorY
            = int(std::floor(tip.y() + 0.5)) + (tip.y() < base.y() ? -int(std::ceil(2.0f * font->textWidth("A"))) : 0);
        const int left = anchorX - 2;
        const int right = anchorX + int(std::ceil(textWidth)) + 2;
        const int bottom = anchorY - int(std::ceil(font->maxDescent())) - 2;
        const int top = anchorY + int(std::ceil(font->maxAscent())) + 2;
        labelBoxes.emplace_back(left, right, bottom, top);
        int inside = 0;
        int brightest = -1;
        Rgba brightestPixel {};
        for (int y = std::max(bottom, 0); y <= std::min(top, kSize - 1); ++y) {
            for (int x = std::max(left, 0); x <= std::min(right, kSize - 1); ++x) {
                const std::size_t i = std::size_t(y * kSize + x) * 4;
                if (labelled[i] == bare[i] && labelled[i + 1] == bare[i + 1] && labelled[i + 2] == bare[i + 2]) {
                    continue;
                }
                ++inside;
                const int sum = labelled[i] + labelled[i + 1] + labelled[i + 2];
                if (sum > brightest) {
                    brightest = sum;
                    brightestPixel = { labelled[i], labelled[i + 1], labelled[i + 2], labelled[i + 3] };
                }
            }
        }
        EXPECT_GT(inside, 10) << "label box " << left << ".." << right << " × " << bottom << ".." << top;
        // The text takes the arrow's colour.
        const float level = float(std::max({ brightestPixel[0], brightestPixel[1], brightestPixel[2] }))
            / (255.0f * std::max({ color.red(), color.green(), color.blue() }));
        EXPECT_TRUE(colorNear(brightestPixel, int(std::lround(red * level)), int(std::lround(green * level)),
            int(std::lround(blue * level))));
    }
    // Nothing else changed with the labels.
    int outside = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const std::size_t i = std::size_t(y * kSize + x) * 4;
            const bool changed
                = labelled[i] != bare[i] || labelled[i + 1] != bare[i + 1] || labelled[i + 2] != bare[i + 2];
            const bool boxed = std::any_of(labelBoxes.begin(), labelBoxes.end(), [&](const Eigen::Vector4i& box) {
                return x >= box[0] && x <= box[1] && y >= box[2] && y <= box[3];
            });
            outside += changed && !boxed ? 1 : 0;
        }
    }
    EXPECT_EQ(outside, 0);
}
