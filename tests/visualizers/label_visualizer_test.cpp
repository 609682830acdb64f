#include "tavril/visualizers/label_visualizer.h"

#include "tavril/scene/pick_context.h"
#include "tavril/visualizers/multi_label_visualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

using tavril::CountedPtr;
using tavril::LabelVisualizer;
using tavril::makeCounted;
using tavril::MultiLabelVisualizer;
using tavril::PickContext;

namespace {

constexpr double kPixel = 0.001;
constexpr double kRange = 1000.0;

// A font with one glyph 'W' 40 pixels wide and 10 high: ascent 10, and
// "W" 40 pixels long.
CountedPtr<tavril::TextureFont> fakeMetricsFont()
{
    auto font = makeCounted<tavril::TextureFont>();
    tavril::Glyph glyph;
    glyph.character = 'W';
    glyph.width = 40.0f;
    glyph.height = 10.0f;
    glyph.advance = 40.0f;
    font->addGlyph(glyph);
    font->buildCharacterMap();
    return font;
}

// The same with "é" 20 pixels long, and the letters of its UTF-8 bytes in
// Latin-1, "Ã" and "©", 30 each.
CountedPtr<tavril::TextureFont> fakeMetricsFontWithAccents()
{
    auto font = fakeMetricsFont();
    const std::pair<std::uint32_t, float> accents[] = { { 0xE9, 20.0f }, { 0xC3, 30.0f }, { 0xA9, 30.0f } };
    for (const auto& [code, advance] : accents) {
        tavril::Glyph glyph;
        glyph.character = code;
        glyph.width = advance;
        glyph.height = 10.0f;
        glyph.advance = advance;
        font->addGlyph(glyph);
    }
    font->buildCharacterMap();
    return font;
}

// The ray from a camera kRange in front of the label (looking down −z, the
// label at the origin) through the pixel offset (right, up) from the label.
PickContext rayThroughPixel(double right, double up)
{
    PickContext context;
    context.pixelAngle = float(kPixel);
    context.pickOrigin = Eigen::Vector3d(0.0, 0.0, kRange);
    context.pickDirection = Eigen::Vector3d(std::tan(right * kPixel), std::tan(up * kPixel), -1.0).normalized();
    return context;
}

bool pick(const LabelVisualizer& label, double right, double up)
{
    const PickContext context = rayThroughPixel(right, up);
    return label.rayPick(context, context.pickOrigin, 0.0);
}

} // namespace

TEST(LabelVisualizer, PicksItsTextBoxAndIcon)
{
    const auto font = fakeMetricsFont();
    LabelVisualizer label("W", font.get(), tavril::Spectrum::White(), 6.0f);
    EXPECT_EQ(label.className(), "LabelVisualizer");
    ASSERT_NE(label.labelGeometry(), nullptr);
    EXPECT_EQ(label.labelGeometry()->className(), "LabelGeometry");
    EXPECT_EQ(label.labelGeometry()->text(), "W");
    EXPECT_TRUE(label.labelGeometry()->isFixedApparentSize());
    EXPECT_EQ(label.labelGeometry()->depthSpanPolicy(), tavril::Geometry::PaddedNearFar);
    EXPECT_FLOAT_EQ(label.labelGeometry()->boundingSphereRadius(), 0.1f);

    const struct {
        double right, up;
        bool hit;
    } cases[] = {
        { 5, 3, true },
        { -1, 3, false },
        { 5, 11, false },
        { 41, 3, false },
        { 39, 9, true },
        { 5, -1, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pick(label, c.right, c.up), c.hit) << c.right << ", " << c.up;
    }

    // A ray straight at the label point hits; one pointing away misses.
    EXPECT_TRUE(pick(label, 0, 0));
    PickContext away = rayThroughPixel(5, 3);
    away.pickDirection = -away.pickDirection;
    EXPECT_FALSE(label.rayPick(away, away.pickOrigin, 0.0)) << "behind the ray";

    // The icon counts only when the label has one: 6 px, so within 3 px.
    EXPECT_FALSE(pick(label, -2, -2));
    const auto icon = makeCounted<tavril::TextureMap>("icon", nullptr, tavril::TextureProperties());
    label.labelGeometry()->setIcon(icon.get());
    EXPECT_EQ(label.labelGeometry()->apparentSize(), 6.0f);
    EXPECT_TRUE(pick(label, -2, -2));
    EXPECT_FALSE(pick(label, -3, -3));

    // A ray from the label point itself has no line of sight: no hit, no division by zero.
    PickContext fromLabel = rayThroughPixel(5, 3);
    EXPECT_FALSE(label.rayPick(fromLabel, Eigen::Vector3d::Zero(), 0.0));

    // A ray in the label's own plane (dz = 0) never comes from a pixel; the
    // text test then reads NaN and misses.
    PickContext sideways;
    sideways.pixelAngle = float(kPixel);
    sideways.pickDirection = Eigen::Vector3d(0.0, 1.0, 0.0);
    EXPECT_FALSE(label.rayPick(sideways, Eigen::Vector3d(0.0, -1.0, 0.01), 0.0)) << "dz = 0";
}

// The text box of a UTF-8 name spans its letters as drawn: "Wé" is 60
// pixels long, not the 100 of "WÃ©".
TEST(LabelVisualizer, TextBoxOfANameOutsideAsciiSpansItsLetters)
{
    const auto font = fakeMetricsFontWithAccents();
    LabelVisualizer label("W\xc3\xa9", font.get(), tavril::Spectrum::White(), 6.0f);
    EXPECT_EQ(font->textWidthUtf8(label.labelGeometry()->text()), 60.0f);
    const struct {
        double right;
        bool hit;
    } cases[] = { { 45, true }, { 59, true }, { 61, false }, { 99, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(pick(label, c.right, 3), c.hit) << c.right;
    }
}

TEST(LabelVisualizer, FadedOrFontlessLabelsAreNotPicked)
{
    const auto font = fakeMetricsFont();
    LabelVisualizer label("W", font.get(), tavril::Spectrum::White(), 6.0f);
    // Fade size 60 km at 1000 km and 0.001 rad per pixel looks 60 px: the
    // range (40, 100, 40, 20) gives 0.5, picked; 35 px gives 0.25, not picked.
    label.labelGeometry()->setFadeRange(makeCounted<tavril::FadeRange>(40.0f, 100.0f, 40.0f, 20.0f).get());
    label.labelGeometry()->setFadeSize(60.0f);
    EXPECT_TRUE(pick(label, 5, 3));
    label.labelGeometry()->setFadeSize(50.0f);
    EXPECT_FALSE(pick(label, 5, 3));
    EXPECT_FALSE(pick(label, 0, 0)) << "faded labels miss even straight on";

    LabelVisualizer fontless("W", nullptr, tavril::Spectrum::White(), 6.0f);
    EXPECT_FALSE(pick(fontless, 5, 3));
    EXPECT_TRUE(pick(fontless, 0, 0));
}

TEST(MultiLabelVisualizer, FindsTheLabelInEffect)
{
    const auto font = fakeMetricsFont();
    auto first = makeCounted<LabelVisualizer>("W", font.get(), tavril::Spectrum::White(), 6.0f);
    auto second = makeCounted<LabelVisualizer>("WW", font.get(), tavril::Spectrum::White(), 6.0f);

    MultiLabelVisualizer none;
    EXPECT_EQ(none.className(), "Visualizer");
    EXPECT_EQ(none.find(0.0), nullptr);
    const PickContext context = rayThroughPixel(5, 3);
    EXPECT_FALSE(none.rayPick(context, context.pickOrigin, 0.0));

    MultiLabelVisualizer one;
    one.addLabel(100.0, first);
    for (double t : { -1e9, 0.0, 100.0, 1e9 }) {
        EXPECT_EQ(one.find(t), first.get()) << t;
    }

    MultiLabelVisualizer two;
    two.addLabel(0.0, first);
    two.addLabel(100.0, second);
    ASSERT_NE(two.multiLabelGeometry(), nullptr);
    const struct {
        double t;
        LabelVisualizer* label;
    } cases[] = { { -1.0, second.get() }, { 0.0, first.get() }, { 99.999, first.get() }, { 100.0, second.get() },
        { 1e9, second.get() } };
    for (const auto& c : cases) {
        EXPECT_EQ(two.find(c.t), c.label) << c.t;
        EXPECT_EQ(two.multiLabelGeometry()->find(c.t), c.label->labelGeometry()) << c.t;
    }

    // 45 px right of the label lies on "WW" (80 px) only.
    const PickContext far = rayThroughPixel(45, 3);
    EXPECT_FALSE(two.rayPick(far, far.pickOrigin, 50.0));
    EXPECT_TRUE(two.rayPick(far, far.pickOrigin, 150.0));
}

// A fade size of 1000 km at 1 mrad per pixel looks 40 pixels wide from 25,000 km.
TEST(LabelVisualizer, LabelsDrawNothingOverDistancesWhereTheyAreFadedThroughout)
{
    LabelVisualizer label("W", nullptr, tavril::Spectrum::White(), 6.0f);
    tavril::LabelGeometry* geometry = label.labelGeometry();
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(geometry->drawsNothingWithin(3e4f, 1e9f, 1e-3f, 0.0)) << "without a fade range";
    geometry->setFadeRange(makeCounted<tavril::FadeRange>(40.0f, 2e7f, 40.0f, 2e7f).get());
    geometry->setFadeSize(1000.0f);
    const struct {
        float nearest;
        float farthest;
        bool nothing;
    } cases[] = {
        { 2.6e4f, 1e9f, true },
        { 2.4e4f, 1e9f, false },
        { 2.6e4f, infinity, true },
        { 0.0f, 1e9f, false },
        // Closer than 0.05 km the label has grown past its fade-out size.
        { 1e-5f, 4e-5f, true },
        { 1e-5f, 0.1f, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(geometry->drawsNothingWithin(c.nearest, c.farthest, 1e-3f, 0.0), c.nothing)
            << c.nearest << " to " << c.farthest;
    }

    geometry->setFadeSize(0.0f);
    EXPECT_FALSE(geometry->drawsNothingWithin(2.6e4f, 1e9f, 1e-3f, 0.0)) << "no fade size";
    geometry->setFadeSize(1000.0f);
    EXPECT_FALSE(geometry->drawsNothingWithin(2.6e4f, 1e9f, 0.0f, 0.0)) << "no pixel size";
    geometry->setFadeRange(nullptr);
    geometry->setOpacity(0.0f);
    EXPECT_TRUE(geometry->drawsNothingWithin(0.0f, infinity, 1e-3f, 0.0)) << "transparent";

    // A multi-label answers for the label in effect, and for none before the first.
    auto faded = makeCounted<LabelVisualizer>("W", nullptr, tavril::Spectrum::White(), 6.0f);
    faded->labelGeometry()->setFadeRange(makeCounted<tavril::FadeRange>(40.0f, 2e7f, 40.0f, 2e7f).get());
    faded->labelGeometry()->setFadeSize(1000.0f);
    auto plain = makeCounted<LabelVisualizer>("W", nullptr, tavril::Spectrum::White(), 6.0f);
    MultiLabelVisualizer multi;
    multi.addLabel(0.0, faded);
    multi.addLabel(100.0, plain);
    EXPECT_TRUE(multi.multiLabelGeometry()->drawsNothingWithin(3e4f, 1e9f, 1e-3f, 50.0));
    EXPECT_FALSE(multi.multiLabelGeometry()->drawsNothingWithin(3e4f, 1e9f, 1e-3f, 150.0));
}
