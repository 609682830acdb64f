#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/error_subsystem.h"
#include "spice/frame_transforms.h"
#include "spice/spk_ephemeris.h"

#include <cmath>

namespace {

// The speed of light in km/s.
constexpr double kSpeedOfLight = 299792.458;

} // namespace

extern "C" {

void spkgeo_c(SpiceInt targ, SpiceDouble et, ConstSpiceChar* ref, SpiceInt obs, SpiceDouble state[6], SpiceDouble* lt)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("spkgeo_c");
    if (!spice::checkInputString(ref, "ref", "spkgeo_c")) {
        return;
    }
    if (state == nullptr || lt == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of spkgeo_c is a null pointer.");
        return;
    }
    int frame = 0;
    if (!spice::FrameTransforms::instance().requireCode(ref, frame)) {
        return;
    }
    if (!spice::SpkEphemeris::instance().geometricState(targ, et, frame, obs, state)) {
        return;
    }
    *lt = std::sqrt(state[0] * state[0] + state[1] * state[1] + state[2] * state[2]) / kSpeedOfLight;
}

} // extern "C"
