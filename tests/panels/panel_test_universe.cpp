/*
 * Builds a small solar system and returns handles to its main bodies. Geometry and info helpers
 * feed the body makers, and a local lambda then enters each body in the catalog and the view
 * together. Positions are relative to a centre body, so a centre has to exist before whatever is
 * placed about it. Probe is entered late, once its info holds the radiation table and lists both
 * sensors as children.
 */
#include "tests/panels/panel_test_universe.h"

#include "app/catalog/body_info.h"
#include "app/catalog/radiation_exposure_table.h"
#include "app/catalog/universe_catalog.h"
#include "app/ephemeris/chebyshev_poly_trajectory.h"
#include "app/ephemeris/spice_trajectory.h"
#include "app/ephemeris/simple_rotation_model.h"
#include "app/observations/spice_sensor.h"
#include "app/observations/stored_sensor_observations.h"
#include "app/view/universe_view.h"
#include "tavril/geometry/mesh_geometry.h"
#include "tavril/geometry/submesh.h"
#include "tavril/geometry/world_geometry.h"
#include "tavril/render/draw_batch.h"
#include "tavril/scene/arc.h"
#include "tests/support/linear_trajectory.h"
#include "tests/support/mesh_builders.h"
#include "tests/support/scene_builders.h"

#include <QString>

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace testsupport {

using tavril::Body;
using tavril::CountedPtr;
using tavril::makeCounted;

namespace {

constexpr double kAu = 149597870.7; // km
constexpr double kProbeOrbitRadius = 7000.0; // km
constexpr double kRelayOffset = 1234.5; // km beyond Probe at t = 0
constexpr double kRelaySpeed = 1.0; // km/s
// One turn takes 2π / 7.292115e-5 ≈ 86,164 s, a sidereal day.
constexpr double kEarthRotationRate = 7.292115e-5; // rad/s

CountedPtr<tavril::Geometry> globe(double equatorialRadius, double polarRadius)
{
    auto geometry = makeCounted<tavril::WorldGeometry>();
    // The axes are full lengths, so the radii are doubled: Earth's 6378.137 and 6356.752 km become
    // 12756.274 and 12713.504 km, the shorter one along z.
    geometry->setEllipsoidAxes(Eigen::Vector3f(float(2.0 * equatorialRadius), float(2.0 * equatorialRadius),
        float(2.0 * polarRadius)));
    return geometry;
}

// A flat 6 × 4 m diamond.
CountedPtr<tavril::Geometry> spacecraftMesh()
{
    // Vertices are in km, so 0.003 is 3 m. They run round the rim in order, which lets one fan
    // cover the diamond with two triangles, (0, 1, 2) and (0, 2, 3).
    auto submesh = makeCounted<tavril::Submesh>(
        positionVertices({ { 0.003f, 0, 0 }, { 0, 0.002f, 0 }, { -0.003f, 0, 0 }, { 0, -0.002f, 0 } }));
    submesh->addDrawBatch(std::make_unique<tavril::DrawBatch>(tavril::DrawBatch::TriangleFan, 2, 0u), 0);
    auto mesh = makeCounted<tavril::MeshGeometry>();
    mesh->addSubmesh(submesh.get());
    return mesh;
}

CountedPtr<BodyInfo> infoOfClass(BodyClass bodyClass, const char* description = "")
{
    auto info = makeCounted<BodyInfo>();
    info->bodyClass = bodyClass;
    info->description = QString::fromUtf8(description);
    return info;
}

// Makes a body at rest on its centre and then swaps the trajectory of its arc, so the zero
// position is only a placeholder; `position` applies at t = 0.
CountedPtr<Body> makeMovingBody(const std::string& name, const Eigen::Vector3d& position,
    const Eigen::Vector3d& velocity, const CountedPtr<tavril::Geometry>& geometry,
    const CountedPtr<tavril::Entity>& center)
{
    auto body = makeFixedBody(name, Eigen::Vector3d::Zero(), geometry, center);
    arcOf(*body)->setTrajectory(makeCounted<LinearTrajectory>(position, velocity));
    return body;
}

} // namespace

// The sensor itself is the body's geometry. `source` is also the body's centre, with a zero
// offset, so the sensor body stays with its spacecraft.
CountedPtr<Body> makeSensorBody(const std::string& name, const tavril::Spectrum& color,
    const CountedPtr<Body>& source, const CountedPtr<Body>& target)
{
    auto sensor = makeCounted<SpiceSensor>(-1000);
    sensor->setSource(source.get());
    sensor->setTarget(target.get());
    sensor->setRange(10000.0);
    sensor->setFrustumColor(color);
    return makeFixedBody(name, Eigen::Vector3d::Zero(), sensor, source);
}

SpiceSensor* PanelTestUniverse::cameraSensor() const
{
    // The cast is unchecked and relies on makeSensorBody having given the body a SpiceSensor as
    // geometry. `camera` must be set before this is called.
    return static_cast<SpiceSensor*>(camera->geometry());
}

SpiceSensor* PanelTestUniverse::spectrometerSensor() const
{
    return static_cast<SpiceSensor*>(spectrometer->geometry());
}

PanelTestUniverse buildPanelTestUniverse(UniverseCatalog& catalog, UniverseView& view)
{
    auto add = [&](const CountedPtr<tavril::Entity>& body, const CountedPtr<BodyInfo>& info) {
        catalog.addBody(QString::fromStdString(body->name()), body.get(), info.get());
        view.replaceEntity(body, info.get());
    };

    PanelTestUniverse u;
    u.sun = makeFixedBody("Sun", Eigen::Vector3d::Zero(), globe(696000.0, 696000.0));
    add(u.sun, infoOfClass(BodyClass::Star, "Our star."));

    u.earth = makeFixedBody("Earth", Eigen::Vector3d(kAu, 0.0, 0.0), globe(6378.137, 6356.752), u.sun);
    arcOf(*u.earth)->setRotationModel(makeCounted<SimpleRotationModel>(0.0, 0.0, kEarthRotationRate, 0.0, 0.0));
    add(u.earth, infoOfClass(BodyClass::Planet, "The third planet."));

    u.mars = makeFixedBody("Mars", Eigen::Vector3d(1.523679 * kAu, 0.0, 0.0), globe(3396.19, 3376.2), u.sun);
    add(u.mars, infoOfClass(BodyClass::Planet, "The fourth planet, <i>red</i> with iron oxide."));

    u.probe = makeFixedBody("Probe", Eigen::Vector3d(kProbeOrbitRadius, 0.0, 0.0), spacecraftMesh(), u.earth);
    auto probeInfo = infoOfClass(BodyClass::Spacecraft, "A spacecraft with two sensors.");
    std::vector<RadiationSample> samples;
    // The three arrays are read in parallel, so both dose arrays need an entry for each time; i =
    // 1 gives { 2000.0, 0.125, 1.5e6 }.
    for (std::size_t i = 0; i < std::size(kRadiationTimes); ++i) {
        samples.push_back({ kRadiationTimes[i], kInstantRadiation[i], kTotalRadiation[i] });
    }
    probeInfo->radiationTable = makeCounted<RadiationExposureTable>(samples);
    tavril::ColorScheme radiationScheme;
    const tavril::Spectrum radiationColors[] = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
    // Green starts at 0, yellow at 1000 and red at 100000 rad. A start added to the header needs a
    // colour here too, or the loop reads past the array.
    for (std::size_t i = 0; i < std::size(kRadiationSchemeStarts); ++i) {
        radiationScheme.addColorAt(radiationColors[i], kRadiationSchemeStarts[i]);
    }
    probeInfo->radiationTable->setColorScheme(radiationScheme);

    // x = 8234.5 km + 1 km/s · t, so at t = 1000 s Relay is 2234.5 km from Probe.
    u.relay = makeMovingBody("Relay", Eigen::Vector3d(kProbeOrbitRadius + kRelayOffset, 0.0, 0.0),
        Eigen::Vector3d(kRelaySpeed, 0.0, 0.0), spacecraftMesh(), u.earth);
    add(u.relay, infoOfClass(BodyClass::Spacecraft, "A spacecraft without sensors."));

    // A code the toolkit names no body: its failures are recorded by number.
    constexpr int landerCode = -424242;
    constexpr int earthCode = 399;
    // Held by shared pointer so that the kernel object lives as long as a copy of the returned
    // struct does; Lander's trajectory depends on its data.
    u.landerKernel = std::make_shared<LoadedRestingKernel>(
        landerCode, earthCode, Eigen::Vector3d(kLanderOffset, 0.0, 0.0), -kLanderDataEnd, kLanderDataEnd);
    u.lander
        = makeBody("Lander", makeCounted<SpiceTrajectory>(landerCode, earthCode, "J2000"), spacecraftMesh(), u.earth);
    add(u.lander, infoOfClass(BodyClass::Spacecraft, "A spacecraft on SPICE data of its own."));

    // x = -2 AU + kCometDataEnd·T1 km: 1 km/s along x over its data.
    const double cometCoefficients[] = { -2.0 * kAu, kCometDataEnd, 0.0, 0.0, 0.0, 0.0 };
    // The last two arguments are the start and the length of the span, not its end. T1 equals its
    // argument, here t / kCometDataEnd, so the constant cancels and x = -2 AU + t km; changing
    // only the coefficient changes the speed.
    u.comet = makeBody("Comet",
        makeCounted<ChebyshevPolyTrajectory>(cometCoefficients, 1u, 1, -kCometDataEnd, 2.0 * kCometDataEnd),
        globe(5.0, 5.0), u.sun);
    add(u.comet, infoOfClass(BodyClass::Other, "A body on data of its own."));
    // x = 10,000 km + 5,000 km·T1 about the comet.
    const double moonletCoefficients[] = { 1e4, 5e3, 0.0, 0.0, 0.0, 0.0 };
    // T1 is t / 5e6 here, so x is 5000 km at the start, 10,000 km at t = 0 and 15,000 km at the
    // end. From 5e6 to 1e7 s Comet still moves while Moonlet keeps its last offset.
    u.moonlet = makeEntity("Moonlet",
        makeCounted<ChebyshevPolyTrajectory>(moonletCoefficients, 1u, 1, -kMoonletDataEnd, 2.0 * kMoonletDataEnd),
        u.comet);
    add(u.moonlet, infoOfClass(BodyClass::Other, "A body about the comet on data of its own."));

    u.camera = makeSensorBody("Probe Camera", tavril::Spectrum(1.0f, 0.5f, 0.0f), u.probe, u.mars);
    u.spectrometer = makeSensorBody("Probe Spectrometer", tavril::Spectrum(0.0f, 0.5f, 1.0f), u.probe, u.mars);
    u.spectrometerSensor()->setOnlyVisibleDuringObservations(true);
    probeInfo->addChild(u.camera.get(), BodyClass::Sensor);
    probeInfo->addChild(u.spectrometer.get(), BodyClass::Sensor);
    add(u.probe, probeInfo);
    add(u.camera, infoOfClass(BodyClass::Sensor));
    add(u.spectrometer, infoOfClass(BodyClass::Sensor));

    // The observations become the geometry of a body at the centre of Mars, which is the camera's
    // target.
    auto observations = makeCounted<StoredSensorObservations>();
    observations->setSensor(u.cameraSensor());
    observations->setShowResWithColor(true);
    tavril::ColorScheme resolutionScheme;
    const tavril::Spectrum resolutionColors[]
        = { { 1.0f, 0.0f, 1.0f }, { 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
    // Paired by index like the radiation colours: 2000 m falls in the blue, which begins at 1500
    // m.
    for (std::size_t i = 0; i < std::size(kResolutionSchemeStarts); ++i) {
        resolutionScheme.addColorAt(resolutionColors[i], kResolutionSchemeStarts[i]);
    }
    observations->setColorScheme(resolutionScheme);
    u.cameraMap = makeFixedBody("Camera Map", Eigen::Vector3d::Zero(), observations, u.mars);
    add(u.cameraMap, infoOfClass(BodyClass::Observation, "What the camera saw."));

    // Opposite Mars at the same distance from the Sun. The entities from here on have no field in
    // the struct and have to be looked up by name.
    add(makeFixedEntity("Mars <Trojan> & Co", Eigen::Vector3d(-1.523679 * kAu, 0.0, 0.0), u.sun),
        infoOfClass(BodyClass::Asteroid, "Shares Mars' orbit."));
    // The add-on scenes' own descriptions: four and five lines in the find panel.
    add(makeFixedEntity("Enceladus' Geysers", Eigen::Vector3d(0.0, -1.0 * kAu, 0.0), u.sun),
        infoOfClass(BodyClass::Other,
            "Jets of ice grains from the four tiger stripe fractures near Enceladus' south pole, as the Cassini "
            "spacecraft observed them."));
    add(makeFixedEntity("Aurora Borealis", Eigen::Vector3d(0.0, -1.1 * kAu, 0.0), u.sun),
        infoOfClass(BodyClass::Other,
            "A curtain of aurora over the Earth's northern auroral oval: green oxygen light from 100 to 250 km "
            "above the surface, red above it."));
    // z separates the five points: Mariner 1 is at 1e6 km, Mariner 5 at 5e6 km.
    for (int i = 1; i <= 5; ++i) {
        add(makeFixedEntity("Mariner " + std::to_string(i), Eigen::Vector3d(0.0, 1.2 * kAu, i * 1.0e6), u.sun),
            infoOfClass(BodyClass::Spacecraft));
    }
    return u;
}

} // namespace testsupport
