/*
 * Builds scene objects whose motion, attitude and field of view come from the kernels
 * SyntheticMission loads, so that fixture must be set up first. Each body gets a chronology with a
 * single arc, and the camera is then attached to the finished bodies.
 */
#include "tests/support/synthetic_mission_entities.h"

#include "app/ephemeris/spice_rotation_model.h"
#include "app/ephemeris/spice_trajectory.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/chronology.h"
#include "tavril/scene/fixed_point_trajectory.h"

#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/scene_builders.h"
#include "tests/support/synthetic_mission.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

tavril::CountedPtr<tavril::Body> makeBody(const std::string& name,
    const tavril::CountedPtr<tavril::Trajectory>& trajectory, const std::string& bodyFrame,
    const tavril::CountedPtr<tavril::Entity>& center)
{
    auto body = tavril::makeCounted<tavril::Body>();
    body->setName(name);
    auto arc = tavril::makeCounted<tavril::Arc>();
    arc->setCenter(center);
    arc->setTrajectory(trajectory);
    arc->setRotationModel(tavril::makeCounted<SpiceRotationModel>(bodyFrame, "J2000"));
    arc->setDuration(kArcDuration);
    body->chronology()->setBeginning(kArcBeginning);
    body->chronology()->addArc(arc);
    return body;
}

} // namespace

SyntheticMissionBodies makeSyntheticMissionBodies()
{
    SyntheticMissionBodies bodies;
    bodies.earth = makeBody(
        "EARTH", tavril::makeCounted<tavril::FixedPointTrajectory>(Eigen::Vector3d::Zero()), "IAU_EARTH", nullptr);
    bodies.earth->setGeometry(
        tavril::makeCounted<EllipsoidGeometry>(Eigen::Vector3d::Constant(SyntheticMission::EarthRadius)));
    // Made after the Earth, which is the centre of its arc; the trajectory is relative to the same
    // body, 399.
    bodies.spacecraft
        = makeBody("MISSION", tavril::makeCounted<SpiceTrajectory>(SyntheticMission::SpacecraftId, 399, "J2000"),
            "MISSION_CAMERA", bodies.earth);
    return bodies;
}

tavril::CountedPtr<SpiceSensor> makeSyntheticMissionCamera(const SyntheticMissionBodies& bodies)
{
    auto camera = tavril::makeCounted<SpiceSensor>(SyntheticMission::CameraId);
    if (!camera->readFieldOfView()) {
        // This records a failure without stopping the test, so callers must check for null before
        // using the camera.
        ADD_FAILURE() << camera->errorMessage();
        return nullptr;
    }
    // Far beyond the orbit's 7000 km radius, so the range does not cut the view short of the
    // Earth.
    camera->setRange(1.0e5);
    camera->setSource(bodies.spacecraft.get());
    camera->setTarget(bodies.earth.get());
    return camera;
}

} // namespace testsupport
