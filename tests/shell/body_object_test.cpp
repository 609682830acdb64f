#include "app/shell/body_object.h"

#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/shell/visualizer_object.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/scene/arc.h"
#include "tavril/scene/body.h"
#include "tavril/scene/calendar_date.h"
#include "tavril/scene/fixed_rotation_model.h"
#include "tavril/scene/universe.h"
#include "tests/support/ellipsoid_geometry.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/marker_visualizer.h"
#include "tests/support/scene_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using tavril::CountedPtr;
using tavril::Entity;
using testsupport::kArcBeginning;
using testsupport::kArcDuration;

namespace {

constexpr double kArcEnd = kArcBeginning + kArcDuration;

// Saturn's equatorial and polar radii (km).
const Eigen::Vector3d kSaturnSemiAxes(60268.0, 60268.0, 54364.0);

CountedPtr<Entity> movingEntity(const std::string& name, const Eigen::Vector3d& velocity)
{
    return testsupport::makeEntity(
        name, tavril::makeCounted<testsupport::LinearTrajectory>(Eigen::Vector3d::Zero(), velocity));
}

// An oblate globe at the origin whose pole (its z axis) is turned onto inertial x.
CountedPtr<tavril::Body> tiltedSaturn()
{
    auto saturn = testsupport::makeFixedBody(
        "Saturn", Eigen::Vector3d::Zero(), tavril::makeCounted<testsupport::EllipsoidGeometry>(kSaturnSemiAxes));
    const Eigen::Quaterniond poleOnX(Eigen::AngleAxisd(M_PI / 2.0, Eigen::Vector3d::UnitY()));
    testsupport::arcOf(*saturn)->setRotationModel(tavril::makeCounted<tavril::FixedRotationModel>(poleOnX));
    return saturn;
}

struct GeometryCase {
    const char* name;
    CountedPtr<Entity> self;
    CountedPtr<Entity> other;
    double t;
    double distance;
    double speed;
    double altitude;
};

} // namespace

TEST(BodyObject, DistanceSpeedAndAltitudeBetweenBodies)
{
    const CountedPtr<tavril::Body> saturn = tiltedSaturn();
    const auto mesh
        = testsupport::makeFixedBody("Probe", Eigen::Vector3d::Zero(), tavril::makeCounted<tavril::MeshGeometry>());
    const GeometryCase cases[] = {
        { "fixed bodies a lunar distance apart", testsupport::makeFixedEntity("Moon", { 0.0, 384400.0, 0.0 }),
            testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()), 0.0, 384400.0, 0.0, 0.0 },
        { "opposite motions add", movingEntity("A", { 1.0, 0.0, 0.0 }), movingEntity("B", { -2.0, 0.0, 0.0 }), 10.0,
            30.0, 3.0, 0.0 },
        { "the last instant of the other body's arc counts",
            testsupport::makeFixedEntity("Moon", { 0.0, 384400.0, 0.0 }),
            testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()), kArcEnd, 384400.0, 0.0, 0.0 },
        { "one second past the other body's arc", testsupport::makeFixedEntity("Moon", { 0.0, 384400.0, 0.0 }),
            testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero()), kArcEnd + 1.0, 0.0, 0.0, 0.0 },
        // Along inertial z lies the tilted globe's equator; read in inertial
        // axes the point would be over the pole, 15636 km up.
        { "over the equator of a turned globe", testsupport::makeFixedEntity("Probe", { 0.0, 0.0, 70000.0 }), saturn,
            0.0, 70000.0, 0.0, 70000.0 - 60268.0 },
        { "over the pole of a turned globe", testsupport::makeFixedEntity("Probe", { 70000.0, 0.0, 0.0 }), saturn, 0.0,
            70000.0, 0.0, 70000.0 - 54364.0 },
        { "a mesh has no surface to measure", testsupport::makeFixedEntity("Probe", { 70000.0, 0.0, 0.0 }), mesh, 0.0,
            70000.0, 0.0, 0.0 },
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        BodyObject self(c.self.get());
        BodyObject other(c.other.get());
        EXPECT_NEAR(self.distanceTo(&other, c.t), c.distance, 1e-6);
        EXPECT_NEAR(self.relativeSpeed(&other, c.t), c.speed, 1e-12);
        EXPECT_NEAR(self.altitudeAbove(&other, c.t), c.altitude, 1e-6);
    }
}

// Past the end of a body's data (or before their start) the read-outs keep
// the model's figures, the state of the end, and say beside them that the
// position is held there, with the date, also for a body carried by a held
// centre. Inside the data, for a body whose trajectory computes any time, and
// where the body is nowhere (the absence says that) they say nothing more.
TEST(BodyObject, SaysWhereAPositionIsHeldAtTheEndOfItsData)
{
    const double dataStart = tavril::CalendarDate(1995, 3, 1, 6, 30, 0, 500000, tavril::TimeScale::UTC).toTdbSeconds();
    const double dataEnd = tavril::CalendarDate(2020, 7, 14, 12, 0, 0, 500000, tavril::TimeScale::UTC).toTdbSeconds();
    // x = 1.5e8 + 1e6·T1 km over the data: Earth moving along x.
    const double coefficients[] = { 1.5e8, 1e6, 0.0, 0.0, 0.0, 0.0 };
    const auto data = tavril::makeCounted<ChebyshevPolyTrajectory>(coefficients, 1u, 1, dataStart, dataEnd - dataStart);
    const auto earth = testsupport::makeEntity("Earth", data);
    const auto moon = testsupport::makeFixedEntity("Moon", { 0.0, 384400.0, 0.0 }, earth);
    const auto probe = movingEntity("Probe", { 1.0, 0.0, 0.0 });
    struct Case {
        const char* what;
        const CountedPtr<Entity>& body;
        double t;
        const char* hold;
    };
    const Case cases[] = {
        { "inside the data", earth, 0.0, "" },
        { "at the end", earth, data->segmentEnd(), "" },
        { "after the end", earth, dataEnd + 1e8,
            "Earth has its position held at the end of its data (2020 Jul 14, 12:00:00 UTC)" },
        { "before the start", earth, dataStart - 1e8,
            "Earth has its position held at the start of its data (1995 Mar 01, 06:30:00 UTC)" },
        { "about a held body", moon, dataEnd + 1e8,
            "Moon follows Earth, whose position is held at the end of its data (2020 Jul 14, 12:00:00 UTC)" },
        { "no range", probe, dataEnd + 1e8, "" },
        { "past its lifetime", earth, kArcEnd + 1.0, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BodyObject(c.body.get()).holdAt(c.t), QString::fromUtf8(c.hold));
    }
    BodyObject self(moon.get());
    BodyObject other(probe.get());
    const double late = dataEnd + 1e8;
    EXPECT_NEAR(self.distanceTo(&other, late),
        (earth->position(data->segmentEnd()) + Eigen::Vector3d(0.0, 384400.0, 0.0) - probe->position(late)).norm(),
        1e-6);
    EXPECT_EQ(BodyObject().holdAt(late), QString());
}

TEST(BodyObject, HandlesWithoutBodiesMeasureNothing)
{
    const auto earth = testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero());
    BodyObject body(earth.get());
    BodyObject empty;
    EXPECT_EQ(body.distanceTo(&empty, 0.0), 0.0);
    EXPECT_EQ(body.distanceTo(nullptr, 0.0), 0.0);
    EXPECT_EQ(empty.relativeSpeed(&body, 0.0), 0.0);
    EXPECT_EQ(empty.altitudeAbove(&body, 0.0), 0.0);
    EXPECT_EQ(BodyObject::bodyOf(&body), earth.get());
    EXPECT_EQ(BodyObject::bodyOf(&empty), nullptr);
    EXPECT_EQ(BodyObject::bodyOf(nullptr), nullptr);
    QObject notAHandle;
    EXPECT_EQ(BodyObject::bodyOf(&notAHandle), nullptr);
}

TEST(BodyObject, KeepsItsBodyAliveAfterTheSceneDropsIt)
{
    auto earth = testsupport::makeFixedEntity("Earth", Eigen::Vector3d::Zero());
    const Entity* raw = earth.get();
    auto handle = std::make_unique<BodyObject>(earth.get());
    EXPECT_EQ(raw->refCount(), 2);
    earth = nullptr;
    EXPECT_EQ(handle->name(), QStringLiteral("Earth"));
    EXPECT_EQ(raw->refCount(), 1);
}

// A handle whose body a universe took out (its catalog unloaded, or the body
// replaced) acts on nothing: what it would add or take away stays as it was,
// it reads as holding no body and hands none on; its names remain, and a body
// added to a universe again is the handle's to act on again.
TEST(BodyObject, ActsOnNothingOnceItsBodyLeavesTheScene)
{
    const auto universe = tavril::makeCounted<tavril::Universe>();
    const CountedPtr<tavril::Body> saturn = tiltedSaturn();
    const auto globe = tavril::makeCounted<tavril::WorldGeometry>();
    globe->setEllipsoidAxes(kSaturnSemiAxes.cast<float>());
    saturn->setGeometry(globe);
    const auto probe = testsupport::makeFixedEntity("Probe", { 70000.0, 0.0, 0.0 });
    universe->addEntity(saturn);
    universe->addEntity(probe);
    const auto arrow = tavril::makeCounted<testsupport::MarkerVisualizer>(1.0f);
    saturn->setVisualizer("Sun direction", arrow);
    BodyObject handle(saturn.get());
    BodyObject probeHandle(probe.get());
    VisualizerObject arrowHandle(arrow.get());
    ASSERT_TRUE(handle.isEllipsoid());
    ASSERT_TRUE(handle.hasVisualizer(QStringLiteral("Sun direction")));
    const double altitude = probeHandle.altitudeAbove(&handle, 0.0);
    ASSERT_GT(altitude, 0.0);
    EXPECT_FALSE(handle.isRemoved());

    universe->removeEntity(saturn);
    EXPECT_TRUE(handle.isRemoved());
    EXPECT_FALSE(probeHandle.isRemoved());
    EXPECT_EQ(handle.body(), nullptr);
    EXPECT_EQ(BodyObject::bodyOf(&handle), nullptr);
    EXPECT_EQ(handle.name(), QStringLiteral("Saturn"));
    EXPECT_EQ(handle.displayName(), QStringLiteral("Saturn"));
    EXPECT_FALSE(handle.isEllipsoid());
    EXPECT_FALSE(handle.hasVisualizer(QStringLiteral("Sun direction")));
    handle.removeVisualizer(QStringLiteral("Sun direction"));
    handle.setVisualizer(QStringLiteral("Earth direction"), &arrowHandle);
    handle.setLongLatGrid(true);
    EXPECT_EQ(saturn->visualizer("Sun direction"), arrow.get());
    EXPECT_FALSE(saturn->visualizer("Earth direction"));
    EXPECT_FALSE(globe->layer("long lat grid"));
    // Nothing is measured to or from it, and no read-out words it as there.
    EXPECT_EQ(probeHandle.distanceTo(&handle, 0.0), 0.0);
    EXPECT_EQ(probeHandle.altitudeAbove(&handle, 0.0), 0.0);
    EXPECT_EQ(handle.relativeSpeed(&probeHandle, 0.0), 0.0);
    EXPECT_FALSE(handle.hasPositionAt(0.0));
    EXPECT_EQ(handle.holdAt(0.0), QString());

    universe->addEntity(saturn);
    EXPECT_FALSE(handle.isRemoved());
    EXPECT_EQ(handle.body(), saturn.get());
    EXPECT_EQ(probeHandle.altitudeAbove(&handle, 0.0), altitude);
    handle.setLongLatGrid(true);
    EXPECT_TRUE(globe->layer("long lat grid"));
}

// The names texts show are quoted as catalog keys and values are: a line
// break cannot start a line of its own, and a long name does not fill one.
TEST(BodyObject, ShowsItsNameOnOneLine)
{
    const std::string forged = "Probe\nWarning Item 'Earth': FORGED terminal line" + std::string(3000, 'x');
    const auto probe = testsupport::makeFixedEntity(forged, Eigen::Vector3d::Zero());
    const BodyObject handle(probe.get());
    const QString shown = QStringLiteral("Probe\\nWarning Item 'Earth': FORGED terminal line") + QString(11, 'x') + "...";
    EXPECT_EQ(handle.name(), QString::fromStdString(forged));
    EXPECT_EQ(handle.displayName(), shown);
    EXPECT_EQ(handle.absenceAt(kArcEnd + 1.0), shown + " does not exist at this time");
    for (const char* name : { "Earth", "Transfer Probe", "Tiangong \u5929\u5bab", "Mars/Phobos" }) {
        const BodyObject ordinary(testsupport::makeFixedEntity(name, Eigen::Vector3d::Zero()).get());
        EXPECT_EQ(ordinary.displayName(), QString::fromUtf8(name).section(QLatin1Char('/'), -1)) << name;
    }
}
