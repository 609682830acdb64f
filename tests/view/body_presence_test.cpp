#include "app/view/body_presence.h"

#include "tavril/scene/arc.h"
#include "tavril/scene/body_fixed_frame.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/entity.h"
#include "tavril/scene/frame_axes.h"
#include "tavril/scene/observer_controller.h"
#include "tavril/scene/relative_position_vector.h"
#include "tavril/scene/relative_velocity_vector.h"
#include "tavril/scene/rotation_model.h"
#include "tavril/scene/trajectory.h"
#include "tavril/scene/two_vector_frame.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using tavril::CountedPtr;
using tavril::Entity;

namespace {

// The orientation of a body whose attitude data fail: it is drawn, but has no axes.
class FailingRotation : public tavril::RotationModel {
public:
    Eigen::Quaterniond orientation(double) const override { return tavril::noAxes(); }
    Eigen::Vector3d angularVelocity(double) const override { return Eigen::Vector3d::Constant(std::nan("")); }
};

} // namespace

// One question, one answer: where the camera may anchor (the nearest body up
// a chain that has a position) is where a body is present, and a body placed
// about one that does not exist, or has no position, or in axes that turn
// with such a body, is absent with it and says why.
TEST(BodyPresence, TheCameraAnchorsWhereABodyIsPresentAndAbsenceNamesItsCause)
{
    const auto earth = testsupport::makeFixedEntity("Earth", Eigen::Vector3d(1.496e8, 0.0, 0.0));
    const auto moon = testsupport::makeFixedEntity("Moon", Eigen::Vector3d(3.844e5, 0.0, 0.0), earth);
    // Two arcs: about the Earth from 0 to 100, about the Moon to 300.
    const auto probe = testsupport::makeFixedEntity("Lunar Probe", Eigen::Vector3d(7000.0, 0.0, 0.0), earth);
    {
        const CountedPtr<tavril::Arc> parking(testsupport::arcOf(*probe));
        parking->setDuration(100.0);
        const auto lunar = tavril::makeCounted<tavril::Arc>();
        lunar->setCenter(moon);
        lunar->setDuration(200.0);
        probe->chronology()->clearArcs();
        probe->chronology()->setBeginning(0.0);
        probe->chronology()->addArc(parking);
        probe->chronology()->addArc(lunar);
    }
    const auto plume = testsupport::makeFixedEntity("Plume", Eigen::Vector3d(0.0, 0.0, 0.01), probe);
    const auto lamp = testsupport::makeFixedEntity("Lamp", Eigen::Vector3d(0.0, 0.01, 0.0), plume);
    const auto overflowing = testsupport::makeEntity("Runaway", testsupport::makeOverflowingOrbit(1e4), earth);
    const auto onRunaway = testsupport::makeFixedEntity("Rider", Eigen::Vector3d(1.0, 0.0, 0.0), overflowing);
    const auto relic = testsupport::makeFixedEntity("Relic", Eigen::Vector3d(5.0, 0.0, 0.0), earth);
    testsupport::setLifetime(*relic, -1e4, -5e3);
    // About the Earth, in the probe's body-fixed axes; in axes toward the
    // plume; and about the first of them.
    const auto rider = testsupport::makeFixedEntity("Probe Rider", Eigen::Vector3d(0.0, 9000.0, 0.0), earth);
    testsupport::arcOf(*rider)->setTrajectoryFrame(tavril::makeCounted<tavril::BodyFixedFrame>(probe));
    const auto pointer = testsupport::makeFixedEntity("Pointer", Eigen::Vector3d(0.0, 0.0, 8000.0), earth);
    testsupport::arcOf(*pointer)->setTrajectoryFrame(tavril::makeCounted<tavril::TwoVectorFrame>(
        tavril::makeCounted<tavril::RelativePositionVector>(earth, plume), tavril::TwoVectorFrame::PositiveX,
        tavril::makeCounted<tavril::RelativeVelocityVector>(earth, plume), tavril::TwoVectorFrame::PositiveY));
    const auto riderMoon = testsupport::makeFixedEntity("Rider Moon", Eigen::Vector3d(10.0, 0.0, 0.0), rider);
    // In the body-fixed axes of a body that is there but whose attitude fails.
    const auto tumbler = testsupport::makeFixedEntity("Tumbler", Eigen::Vector3d(0.0, 0.0, 7000.0), earth);
    testsupport::arcOf(*tumbler)->setRotationModel(tavril::makeCounted<FailingRotation>());
    const auto tumblerRider = testsupport::makeFixedEntity("Tumbler Rider", Eigen::Vector3d(0.0, 9.0, 0.0), earth);
    testsupport::arcOf(*tumblerRider)->setTrajectoryFrame(tavril::makeCounted<tavril::BodyFixedFrame>(tumbler));

    const double late = 3.0 * testsupport::kOrbitOverflowTime;
    const QString gone = "does not exist at this time";
    const QString noPosition = "has no position at this time";
    struct Case {
        const Entity* body;
        double t;
        BodyPresence presence;
        const Entity* anchor;
        QString absence;
    };
    const Case cases[] = {
        { probe.get(), 50.0, BodyPresence::Present, probe.get(), "" },
        { lamp.get(), 250.0, BodyPresence::Present, lamp.get(), "" },
        // Before the first arc the chain is the first arc's, after the last the last's.
        { probe.get(), -10.0, BodyPresence::NotExisting, earth.get(), gone },
        { probe.get(), 300.5, BodyPresence::NotExisting, moon.get(), gone },
        { plume.get(), 300.5, BodyPresence::WithoutPosition, moon.get(),
            noPosition + " (it moves about Lunar Probe, which does not exist at this time)" },
        { lamp.get(), -10.0, BodyPresence::WithoutPosition, earth.get(),
            noPosition + " (it moves about Lunar Probe, which does not exist at this time)" },
        { overflowing.get(), late, BodyPresence::WithoutPosition, earth.get(), noPosition },
        { onRunaway.get(), late, BodyPresence::WithoutPosition, earth.get(),
            noPosition + " (it moves about Runaway, which has no position at this time)" },
        { relic.get(), 0.0, BodyPresence::NotExisting, earth.get(), gone },
        { probe.get(), std::numeric_limits<double>::quiet_NaN(), BodyPresence::NotExisting, nullptr, gone },
        { rider.get(), 250.0, BodyPresence::Present, rider.get(), "" },
        { rider.get(), 300.5, BodyPresence::WithoutPosition, earth.get(),
            noPosition + " (it moves in axes that turn with Lunar Probe, which does not exist at this time)" },
        { pointer.get(), -10.0, BodyPresence::WithoutPosition, earth.get(),
            noPosition + " (it moves in axes that turn with Lunar Probe, which does not exist at this time)" },
        { riderMoon.get(), 300.5, BodyPresence::WithoutPosition, earth.get(),
            noPosition + " (it moves about Lunar Probe, which does not exist at this time)" },
        { tumbler.get(), 0.0, BodyPresence::Present, tumbler.get(), "" },
        { tumblerRider.get(), 0.0, BodyPresence::WithoutPosition, earth.get(),
            noPosition + " (it moves in axes that turn with Tumbler, which has no orientation at this time)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body->name() + " at " + std::to_string(c.t));
        Entity* body = const_cast<Entity*>(c.body);
        EXPECT_EQ(bodyPresenceAt(*body, c.t), c.presence);
        EXPECT_EQ(tavril::nearestBodyWithPosition(body, c.t) == body, c.presence == BodyPresence::Present);
        EXPECT_EQ(tavril::nearestBodyWithPosition(body, c.t), c.anchor);
        EXPECT_EQ(bodyAbsenceText(*body, c.t), c.absence);
    }
}
