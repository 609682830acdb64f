#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/body.h"
#include "tavril/scene/counted_ptr.h"
#include "tests/support/resting_spk_kernel.h"

#include <memory>
#include <string>

class SpiceSensor;
class UniverseCatalog;
class UniverseView;

namespace testsupport {

// A small solar system for the panels' tests, registered in an object
// catalog and admitted to the view's universe (in place of bodies of the
// same names):
// - "Sun", "Earth" and "Mars": globes (ellipsoids) at rest; Earth turns.
// - "Probe": a spacecraft with a mesh, 7000 km from Earth's centre, with a
//   radiation table (kRadiationTimes) and two sensors, "Probe Camera"
//   (shown at all times) and "Probe Spectrometer" (only during observations,
//   of which it has none).
// - "Relay": a spacecraft with a mesh, 1234.5 km beyond Probe at t = 0 and
//   moving away from it at 1 km/s.
// - "Lander": a spacecraft with a mesh on a SPICE kernel of its own, at rest
//   kLanderOffset from Earth's centre from -kLanderDataEnd to kLanderDataEnd
//   and without a position outside that span.
// - "Comet": a body with a globe on data of its own (a Chebyshev polynomial)
//   from -kCometDataEnd to kCometDataEnd, two AU from the Sun on the far
//   side from Mars and moving at 1 km/s, held at the ends of its data
//   outside them.
// - "Moonlet": a point about Comet on data of its own (a Chebyshev
//   polynomial) from -kMoonletDataEnd to kMoonletDataEnd, 5000 km from it
//   at the start of its data and 15,000 km at their end, held at the ends
//   as well, as the Moon about the Earth outside the planetary files.
// - "Camera Map": an observation of Probe Camera coloured by a resolution
//   scheme, with no resolution data.
// - "Mars <Trojan> & Co" and "Mariner 1" to "Mariner 5": points whose names
//   begin like Mars'.
// Every arc spans testsupport::kArcBeginning .. + kArcDuration (±30 years).
struct PanelTestUniverse {
    tavril::CountedPtr<tavril::Body> sun;
    tavril::CountedPtr<tavril::Body> earth;
    tavril::CountedPtr<tavril::Body> mars;
    tavril::CountedPtr<tavril::Body> probe;
    tavril::CountedPtr<tavril::Body> relay;
    tavril::CountedPtr<tavril::Body> camera;
    tavril::CountedPtr<tavril::Body> spectrometer;
    tavril::CountedPtr<tavril::Body> cameraMap;
    tavril::CountedPtr<tavril::Body> lander;
    tavril::CountedPtr<tavril::Body> comet;
    tavril::CountedPtr<tavril::Entity> moonlet;
    std::shared_ptr<LoadedRestingKernel> landerKernel;

    SpiceSensor* cameraSensor() const;
    SpiceSensor* spectrometerSensor() const;
};

// Probe's radiation samples: at these TDB seconds the dose rates are
// kInstantRadiation (rad/s) and the doses kTotalRadiation (rad).
constexpr double kRadiationTimes[] = { 1000.0, 2000.0, 3000.0, 4000.0 };
constexpr double kInstantRadiation[] = { 0.0, 0.125, 0.25, 1.0 };
constexpr double kTotalRadiation[] = { 0.0, 1.5e6, 2.0e6, 3.0e6 };
// Where the colours of Probe's radiation scheme begin (rad).
constexpr double kRadiationSchemeStarts[] = { 0.0, 1000.0, 100000.0 };
// Where the colours of Camera Map's resolution scheme begin (m).
constexpr double kResolutionSchemeStarts[] = { 0.0, 1500.0, 12345.6, 250000.0 };

constexpr double kLanderDataEnd = 1e6; // TDB seconds
constexpr double kLanderOffset = 6400.0; // km along +x
constexpr double kCometDataEnd = 1e7; // TDB seconds
constexpr double kMoonletDataEnd = 5e6; // TDB seconds

PanelTestUniverse buildPanelTestUniverse(UniverseCatalog& catalog, UniverseView& view);

// A sensor body on `source`, looking at `target` with a 10,000 km frustum of that colour.
tavril::CountedPtr<tavril::Body> makeSensorBody(const std::string& name, const tavril::Spectrum& color,
    const tavril::CountedPtr<tavril::Body>& source, const tavril::CountedPtr<tavril::Body>& target);

} // namespace testsupport
