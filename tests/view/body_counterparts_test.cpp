/*
 * Checks that frames and decorations tied to one set of bodies can be moved to another set holding
 * bodies of the same names. The fixture builds both sets and a lookup from an old body to its new
 * one, which the tests pass to frameForCounterparts and decorationForCounterparts. A carried frame
 * is compared with one built directly on the new bodies, and a carried decoration is read back
 * setting by setting. An empty result means that something could not be carried, for instance
 * because the lookup returned null for a body it needs.
 */
#include "app/view/body_counterparts.h"

#include "app/ephemeris/spice_frame.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/constant_frame_direction.h"
#include "tavril/scene/dun_body_fixed_frame.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/inertial_frame.h"
#include "tavril/scene/intermediate_frame.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_frame.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/two_body_rotating_frame.h"
#include "tavril/scene/two_vector_frame.h"
#include "tavril/visualizers/direction_vector_visualizer.h"
#include "tavril/visualizers/frame_visualizer.h"
#include "tavril/visualizers/velocity_vector_visualizer.h"
#include "tavril/visualizers/view_ellipse_visualizer.h"
#include "tests/support/eigen_expect.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using tavril::CountedPtr;
using tavril::Entity;
using tavril::Frame;
using tavril::makeCounted;

namespace {

// Old and new bodies of the same names, placed differently, and one old body
// ("Vulcan") that has no counterpart.
class BodyCounterparts : public ::testing::Test {
protected:
    BodyCounterparts()
    {
        for (const char* name : { "Sun", "Earth", "Moon" }) {
            // The size is read before this pass inserts, so the offsets run 1, 2, 3. The old Earth
            // and Moon lie at (2, 0, 0) and (3, 0, 0), the new ones at (0, 20, 1) and (0, 30, 1):
            // the line between them turns from X to Y, so a frame left on the old bodies would not
            // match.
            const double offset = m_newBodies.size() + 1.0;
            m_oldBodies[name] = testsupport::makeFixedEntity(name, Eigen::Vector3d(offset, 0.0, 0.0));
            m_newBodies[name] = testsupport::makeFixedEntity(name, Eigen::Vector3d(0.0, 10.0 * offset, 1.0));
        }
        m_oldBodies["Vulcan"] = testsupport::makeFixedEntity("Vulcan", Eigen::Vector3d(0.0, 0.0, 5.0));
    }

    CountedPtr<Entity> old(const std::string& name) const { return m_oldBodies.at(name); }
    Entity* renewed(const std::string& name) const { return m_newBodies.at(name).get(); }

    // The lookup goes by name, and null stands for "no counterpart", as for Vulcan. This
    // initializer runs before the two maps below are constructed, which is fine because it only
    // captures this; the map is not read until the lookup is called.
    const BodyCounterpart counterpart = [this](const Entity& body) -> Entity* {
        const auto found = m_newBodies.find(body.name());
        return found == m_newBodies.end() ? nullptr : found->second.get();
    };

private:
    std::map<std::string, CountedPtr<Entity>> m_oldBodies;
    std::map<std::string, CountedPtr<Entity>> m_newBodies;
};

} // namespace

// Each kind of frame about bodies turns as the same kind about the new bodies
// (checked against the frame built on them directly); frames about no body
// are kept; a frame about a body without a counterpart is not carried.
TEST_F(BodyCounterparts, FramesTurnWithTheNewBodies)
{
    const auto locked = [](const CountedPtr<Entity>& center, const CountedPtr<Entity>& target) {
        return makeCounted<tavril::TwoVectorFrame>(makeCounted<tavril::RelativePositionVector>(center, target),
            tavril::TwoVectorFrame::NegativeZ, makeCounted<tavril::RelativeVelocityVector>(center, target),
            tavril::TwoVectorFrame::PositiveY);
    };
    // Differs from locked in its second vector, the Y axis of a frame fixed to the target. That
    // body sits two objects deep, inside a frame inside a direction, and has to be replaced there
    // as well.
    const auto level = [](const CountedPtr<Entity>& center, const CountedPtr<Entity>& target) {
        return makeCounted<tavril::TwoVectorFrame>(makeCounted<tavril::RelativePositionVector>(center, target),
            tavril::TwoVectorFrame::NegativeZ,
            makeCounted<tavril::ConstantFrameDirection>(
                makeCounted<tavril::BodyFixedFrame>(target), Eigen::Vector3d::UnitY()),
            tavril::TwoVectorFrame::PositiveY);
    };
    using Build = std::function<CountedPtr<Frame>(const CountedPtr<Entity>&, const CountedPtr<Entity>&)>;
    // build receives two bodies, but the single-body kinds ignore the second. aboutTwoBodies marks
    // the kinds that use both.
    struct Case {
        const char* kind;
        Build build;
        bool aboutTwoBodies;
    } cases[] = {
        { "body-fixed", [](const auto& a, const auto&) { return makeCounted<tavril::BodyFixedFrame>(a); }, false },
        { "older body-fixed", [](const auto& a, const auto&) { return makeCounted<tavril::DunBodyFixedFrame>(a); },
            false },
        { "intermediate", [](const auto& a, const auto&) { return makeCounted<tavril::IntermediateFrame>(a); }, false },
        { "relative velocity", [](const auto& a, const auto&) { return makeCounted<tavril::RelativeVelocityFrame>(a); },
            false },
        { "two-body rotating",
            [](const auto& a, const auto& b) { return makeCounted<tavril::TwoBodyRotatingFrame>(b, a); }, true },
        { "locked", locked, true },
        { "locked level", level, true },
    };
    const double t = 100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const CountedPtr<Frame> oldFrame = c.build(old("Moon"), old("Earth"));
        const CountedPtr<Frame> carried = frameForCounterparts(oldFrame.get(), counterpart);
        ASSERT_TRUE(carried);
        // A new object of the same class is expected, so holders of the old frame keep it
        // unchanged.
        EXPECT_NE(carried, oldFrame);
        EXPECT_EQ(carried->className(), oldFrame->className());
        const CountedPtr<Frame> expected
            = c.build(CountedPtr<Entity>(renewed("Moon")), CountedPtr<Entity>(renewed("Earth")));
        EXPECT_TRUE(testsupport::rotationsNear(carried->orientation(t), expected->orientation(t), 1e-15));
        EXPECT_FALSE(frameForCounterparts(c.build(old("Vulcan"), old("Earth")).get(), counterpart));
        // A single-body kind built with Vulcan second never refers to Vulcan and would be carried,
        // so this refusal is expected of the two-body kinds alone.
        if (c.aboutTwoBodies) {
            EXPECT_FALSE(frameForCounterparts(c.build(old("Moon"), old("Vulcan")).get(), counterpart));
        }
    }
    tavril::Frame* icrf = tavril::InertialFrame::icrf();
    EXPECT_EQ(frameForCounterparts(icrf, counterpart).get(), icrf);
    // Built from a frame name and not from an Entity, so there is nothing to replace and the same
    // object comes back, even though the name mentions the Earth.
    const auto spice = makeCounted<SpiceFrame>("IAU_EARTH");
    EXPECT_EQ(frameForCounterparts(spice.get(), counterpart), spice);
    EXPECT_FALSE(frameForCounterparts(nullptr, counterpart));
}

// Arrows and terminators go onto the new body with every setting the user
// gave them, pointing at the new bodies; one that points at a body without a
// counterpart is not carried, nor is a kind the user does not put on bodies.
TEST_F(BodyCounterparts, DecorationsKeepTheirSettingsAndFollowTheNewBodies)
{
    const tavril::Spectrum color(1.0f, 0.5f, 0.25f);
    const auto toSun = makeCounted<tavril::DirectionVectorVisualizer>(12756.0, old("Sun"));
    toSun->setColor(color);
    toSun->setScale(2.5);
    toSun->setOpacity(0.4f);
    toSun->setVisible(false);
    toSun->setLabel("Anti-Sun");
    toSun->setLabelEnabled(false);
    // Turns the arrow round, so the direction checked below is Earth minus Sun: (0, 20, 1) - (0,
    // 10, 1) normalizes to (0, 1, 0). With the old Sun at (1, 0, 0) the X part would not vanish.
    toSun->setAntiVector(true);
    toSun->setDepthAdjustment(1);
    const auto carried = decorationForCounterparts(*toSun, counterpart);
    const auto* direction = dynamic_cast<const tavril::DirectionVectorVisualizer*>(carried.get());
    ASSERT_TRUE(direction);
    EXPECT_EQ(direction->target(), renewed("Sun"));
    EXPECT_EQ(direction->vectorGeometry()->size(), 12756.0);
    EXPECT_EQ(direction->color(), color);
    EXPECT_EQ(direction->scale(), 2.5);
    EXPECT_EQ(direction->opacity(), 0.4f);
    EXPECT_FALSE(direction->isVisible());
    EXPECT_EQ(direction->label(), "Anti-Sun");
    EXPECT_FALSE(direction->isLabelEnabled());
    EXPECT_TRUE(direction->isAntiVector());
    EXPECT_EQ(direction->depthAdjustment(), 1);
    // Pointing away from the new Sun.
    EXPECT_TRUE(testsupport::vectorsNear(direction->direction(renewed("Earth"), 0.0),
        (renewed("Earth")->position(0.0) - renewed("Sun")->position(0.0)).normalized(), 1e-15));
    EXPECT_FALSE(
        decorationForCounterparts(*makeCounted<tavril::DirectionVectorVisualizer>(1.0, old("Vulcan")), counterpart));

    // Built without reference to another body, so the same object can be handed on as it is.
    const auto velocity = makeCounted<tavril::VelocityVectorVisualizer>(1.0);
    EXPECT_EQ(decorationForCounterparts(*velocity, counterpart), velocity);
    const auto inertialAxis = makeCounted<tavril::FrameVisualizer>("X", 1.0);
    inertialAxis->setFrame(CountedPtr<Frame>(tavril::InertialFrame::icrf()));
    EXPECT_EQ(decorationForCounterparts(*inertialAxis, counterpart), inertialAxis);
    const auto lockedAxis = makeCounted<tavril::FrameVisualizer>("Y", 1.0);
    lockedAxis->setFrame(makeCounted<tavril::BodyFixedFrame>(old("Moon")));
    // Here too the same object comes back, but its frame has been exchanged in place. The
    // decoration passed in is therefore changed by the call and no longer follows the old Moon.
    EXPECT_EQ(decorationForCounterparts(*lockedAxis, counterpart), lockedAxis);
    EXPECT_EQ(dynamic_cast<tavril::BodyFixedFrame*>(lockedAxis->frame())->body(), renewed("Moon"));

    // Depends on two bodies, the one it is drawn on and the one it is seen from. Both are
    // exchanged in place, which leaves the colour untouched, and a missing counterpart for the
    // second is enough to refuse it.
    const auto terminator = makeCounted<tavril::ViewEllipseVisualizer>(old("Earth"), old("Sun"));
    terminator->viewEllipse()->setColor(color);
    EXPECT_EQ(decorationForCounterparts(*terminator, counterpart), terminator);
    EXPECT_EQ(terminator->viewEllipse()->body(), renewed("Earth"));
    EXPECT_EQ(terminator->viewEllipse()->viewpoint(), renewed("Sun"));
    EXPECT_EQ(terminator->viewEllipse()->color(), color);
    EXPECT_FALSE(decorationForCounterparts(
        *makeCounted<tavril::ViewEllipseVisualizer>(old("Earth"), old("Vulcan")), counterpart));

    // A plain Visualizer is none of the handled kinds, so the result is empty although no body is
    // missing.
    EXPECT_FALSE(decorationForCounterparts(*makeCounted<tavril::Visualizer>(nullptr), counterpart));
}
