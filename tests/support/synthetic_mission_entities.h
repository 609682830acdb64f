#pragma once

#include "app/observations/spice_sensor.h"
#include "tavril/scene/body.h"
#include "tavril/scene/counted_ptr.h"

namespace testsupport {

// The bodies of SyntheticMission on its loaded kernels, in ICRF axes taken
// as the toolkit's J2000: the Earth at the origin, turning as "IAU_EARTH",
// with an ellipsoid of its radius, and the spacecraft about it, its body axes
// those of "MISSION_CAMERA". Both are named as the toolkit names them.
struct SyntheticMissionBodies {
    tavril::CountedPtr<tavril::Body> earth;
    tavril::CountedPtr<tavril::Body> spacecraft;
};
SyntheticMissionBodies makeSyntheticMissionBodies();

// The mission's camera (SyntheticMission::CameraId) on the spacecraft,
// looking at the Earth with a range of 100,000 km; null, with a test failure
// that gives the reason, when its field of view does not read.
tavril::CountedPtr<SpiceSensor> makeSyntheticMissionCamera(const SyntheticMissionBodies& bodies);

} // namespace testsupport
