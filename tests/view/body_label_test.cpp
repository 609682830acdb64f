/*
 * Checks the labels that attachBodyLabel hangs on bodies: whether one is made, what it shows and
 * at which distances it fades. Helpers build bodies whose orbit radius can be set freely, since
 * the fade is derived from that radius, the body's class and its own size. The label is registered
 * on the entity under the name "label", and the tests look it up there as well as through the
 * returned pointer. A body whose arcs change centre gets a MultiLabelVisualizer with a label for
 * each arc instead of a single one.
 */
#include "app/view/body_label.h"

#include "app/catalog/body_info.h"
#include "tavril/geometry/label_geometry.h"
#include "tavril/render/texture_font.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/texture_properties.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/trajectory.h"
#include "tavril/visualizers/label_visualizer.h"
#include "tavril/visualizers/multi_label_visualizer.h"
#include "tests/support/scene_builders.h"
#include "tests/support/sphere_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using tavril::CountedPtr;
using tavril::LabelGeometry;
using tavril::LabelVisualizer;
using tavril::makeCounted;
using tavril::MultiLabelVisualizer;
using tavril::Spectrum;

namespace {

// A path of a set bounding radius: an open orbit's is negative or infinite.
class RadiusTrajectory : public tavril::Trajectory {
public:
    // Takes the radius as given, without a check, so that negative and infinite values reach the
    // code under test. The state is a constant point and has no connection with the radius.
    explicit RadiusTrajectory(double radius)
        : m_radius(radius)
    {
    }
    tavril::StateVector state(double /*t*/) const override
    {
        return tavril::StateVector(Eigen::Vector3d(1.0, 0.0, 0.0), Eigen::Vector3d::Zero());
    }
    double boundingSphereRadius() const override { return m_radius; }

private:
    double m_radius;
};

CountedPtr<tavril::Body> bodyWith(const std::string& name, double orbitRadius, double bodyRadius)
{
    auto body = testsupport::makeFixedBody(name, Eigen::Vector3d(orbitRadius, 0.0, 0.0),
        makeCounted<testsupport::SphereGeometry>(bodyRadius));
    // Replaces the path made by makeFixedBody, so the orbit size seen by the label code is exactly
    // orbitRadius, even when it is negative or infinite.
    testsupport::arcOf(*body)->setTrajectory(makeCounted<RadiusTrajectory>(orbitRadius));
    return body;
}

// Keeps the font and icon alive while the tests run and passes them as plain pointers, so a label
// can be checked for holding these very objects.
struct Labelling {
    CountedPtr<tavril::TextureFont> font = makeCounted<tavril::TextureFont>();
    CountedPtr<tavril::TextureMap> icon = makeCounted<tavril::TextureMap>("disk", nullptr, tavril::TextureProperties());
    Spectrum color = Spectrum(1.0f, 0.5f, 0.25f);

    CountedPtr<tavril::Visualizer> attach(tavril::Entity* entity, const BodyInfo* info, const QString& text,
        double fadeSize, bool visible = true) const
    {
        return attachBodyLabel(entity, info, text, font.get(), icon.get(), color, fadeSize, visible);
    }
};

// Gives null for a visualizer of another kind as well as for a null pointer, which lets a test
// tell a single label from a set of labels per arc.
LabelGeometry* labelOf(tavril::Visualizer* visualizer)
{
    auto* label = dynamic_cast<LabelVisualizer*>(visualizer);
    return label ? label->labelGeometry() : nullptr;
}

} // namespace

TEST(BodyLabel, SingleLabelsAndTheirFade)
{
    const Labelling labelling;
    const double inf = std::numeric_limits<double>::infinity();
    BodyInfo asteroid;
    asteroid.bodyClass = BodyClass::Asteroid;
    BodyInfo moon;
    moon.bodyClass = BodyClass::Satellite;

    // Range (40, 20 s / r, 40, 20 s / r); a fade size of 0 means no range.
    const struct {
        const char* name;
        double orbitRadius;
        double bodyRadius;
        const BodyInfo* info;
        // 0 leaves the size to be derived from the orbit: 3000 for the moon but 1000 for the
        // asteroid on the same orbit. A positive value overrides that, and a negative one turns
        // the fade off.
        double fadeSize;
        double expectedSize;
    } cases[] = {
        { "asteroid", 3000.0, 10.0, &asteroid, 0.0, 1000.0 },
        { "moon", 3000.0, 10.0, &moon, 0.0, 3000.0 },
        { "no information", 3000.0, 10.0, nullptr, 0.0, 3000.0 },
        { "catalog fade size", 3000.0, 10.0, &asteroid, 50.0, 50.0 },
        { "radius-0 globe counts as 1 km", 3000.0, 0.0, &moon, 0.0, 3000.0 },
        { "hyperbolic orbit", -3000.0, 10.0, &moon, 0.0, 0.0 },
        { "parabolic orbit", inf, 10.0, &moon, 0.0, 0.0 },
        { "negative catalog fade size", 3000.0, 10.0, &moon, -5.0, 0.0 },
        { "Sun", 3000.0, 10.0, nullptr, 0.0, 0.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name is also the body's name, and that is what the "Sun" row relies on: it has
        // a usable orbit but must get no fade range.
        auto body = bodyWith(c.name, c.orbitRadius, c.bodyRadius);
        const auto visualizer = labelling.attach(body.get(), c.info, "Vesta", c.fadeSize, false);
        ASSERT_TRUE(visualizer);
        EXPECT_EQ(body->visualizer("label"), visualizer.get());
        EXPECT_FALSE(visualizer->isVisible());
        EXPECT_EQ(visualizer->depthAdjustment(), 1);
        LabelGeometry* label = labelOf(visualizer.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), "Vesta");
        EXPECT_EQ(label->font(), labelling.font.get());
        EXPECT_EQ(label->icon(), labelling.icon.get());
        EXPECT_EQ(label->iconSize(), 6.0f);
        EXPECT_EQ(label->color(), labelling.color);
        EXPECT_EQ(label->iconColor(), labelling.color);
        if (c.expectedSize == 0.0) {
            EXPECT_EQ(label->fadeRange(), nullptr);
            EXPECT_EQ(label->fadeSize(), 1.0f);
            continue;
        }
        // A radius of 0 would divide by zero, so it counts as 1. The asteroid's range ends at 20 *
        // 1000 / 10 = 2000, the moon's at 6000 and the radius-0 globe's at 60000.
        const double radius = c.bodyRadius > 0.0 ? c.bodyRadius : 1.0;
        const float fadeOut = float(20.0 * c.expectedSize / radius);
        EXPECT_FLOAT_EQ(label->fadeSize(), float(c.expectedSize));
        ASSERT_NE(label->fadeRange(), nullptr);
        EXPECT_EQ(label->fadeRange()->minimum(), 40.0f);
        EXPECT_EQ(label->fadeRange()->maximum(), fadeOut);
        EXPECT_EQ(label->fadeRange()->fadeInWidth(), 40.0f);
        EXPECT_EQ(label->fadeRange()->fadeOutWidth(), fadeOut);
    }

    // Without geometry the body counts as 1 km.
    auto point = testsupport::makeFixedEntity("point", Eigen::Vector3d(500.0, 0.0, 0.0));
    // The returned counted pointer is gone after this statement. The label stays valid because the
    // entity still holds the visualizer under "label".
    LabelGeometry* label = labelOf(labelling.attach(point.get(), nullptr, "point", 0.0).get());
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->fadeRange(), nullptr);
    EXPECT_FLOAT_EQ(label->fadeRange()->maximum(), 20.0f * 500.0f);
    EXPECT_TRUE(point->visualizer("label")->isVisible());

    // An empty text keeps the icon.
    auto quiet = bodyWith("quiet", 3000.0, 10.0);
    label = labelOf(labelling.attach(quiet.get(), nullptr, QString(), 0.0).get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->icon(), labelling.icon.get());
}

TEST(BodyLabel, HiddenAndInternalBodiesGetNoLabel)
{
    const Labelling labelling;
    EXPECT_FALSE(labelling.attach(nullptr, nullptr, "none", 0.0));
    auto internal = testsupport::makeFixedEntity("_x", Eigen::Vector3d(1.0, 0.0, 0.0));
    EXPECT_FALSE(labelling.attach(internal.get(), nullptr, "_x", 0.0));
    EXPECT_EQ(internal->visualizer("label"), nullptr);
    auto hidden = testsupport::makeFixedEntity("hidden", Eigen::Vector3d(1.0, 0.0, 0.0));
    // Hiding the entity itself prevents the label altogether, unlike visible = false in attach,
    // which still makes a label and only hides it.
    hidden->setVisible(false);
    EXPECT_FALSE(labelling.attach(hidden.get(), nullptr, "hidden", 0.0));
    EXPECT_EQ(hidden->visualizer("label"), nullptr);
}

// Centred on the Earth for 1000 s, then on the Moon: one label per arc,
// switching at the second arc's start, each faded by its own orbit.
TEST(BodyLabel, SpacecraftChangingCentreGetsALabelPerArc)
{
    const Labelling labelling;
    auto earth = testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero());
    auto moon = testsupport::makeFixedEntity("Moon", Eigen::Vector3d(384400.0, 0.0, 0.0));
    auto craft = bodyWith("craft", 7000.0, 0.01);
    tavril::Chronology* chronology = craft->chronology();
    testsupport::arcOf(*craft)->setCenter(earth);
    testsupport::arcOf(*craft)->setDuration(1000.0);
    // Arc starts are counted from here: the first arc lasts 1000 s, so the second begins at 5000 +
    // 1000 = 6000.
    chronology->setBeginning(5000.0);
    auto second = makeCounted<tavril::Arc>();
    second->setCenter(moon);
    second->setTrajectory(makeCounted<RadiusTrajectory>(2000.0));
    second->setDuration(1000.0);
    chronology->addArc(second);

    BodyInfo info;
    info.bodyClass = BodyClass::Spacecraft;
    const auto visualizer = labelling.attach(craft.get(), &info, "craft", 0.0);
    auto* multiLabel = dynamic_cast<MultiLabelVisualizer*>(visualizer.get());
    ASSERT_NE(multiLabel, nullptr);
    EXPECT_EQ(craft->visualizer("label"), visualizer.get());
    EXPECT_EQ(visualizer->depthAdjustment(), 1);
    EXPECT_EQ(multiLabel->startTimes(), (std::vector<double> { 5000.0, 6000.0 }));
    // The moment of the switch belongs to the later arc: 5999 still finds the first label and 6000
    // already the second.
    LabelVisualizer* nearEarth = multiLabel->find(5999.0);
    LabelVisualizer* nearMoon = multiLabel->find(6000.0);
    ASSERT_NE(nearEarth, nullptr);
    ASSERT_NE(nearMoon, nullptr);
    ASSERT_NE(nearEarth, nearMoon);
    EXPECT_FLOAT_EQ(nearEarth->labelGeometry()->fadeSize(), 7000.0f);
    EXPECT_FLOAT_EQ(nearMoon->labelGeometry()->fadeSize(), 2000.0f);
    EXPECT_EQ(nearMoon->labelGeometry()->text(), "craft");

    // Arcs all about one centre: a single label.
    auto orbiter = bodyWith("orbiter", 7000.0, 0.01);
    // The two arcs have different radii, 7000 and 8000, and still share one label, since a change
    // of centre and not of orbit size calls for a label per arc.
    auto again = makeCounted<tavril::Arc>();
    again->setTrajectory(makeCounted<RadiusTrajectory>(8000.0));
    again->setDuration(1000.0);
    orbiter->chronology()->addArc(again);
    EXPECT_NE(labelOf(labelling.attach(orbiter.get(), &info, "orbiter", 0.0).get()), nullptr);
}
