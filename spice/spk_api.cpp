/*
 * Offers the geometric state of one body relative to another, with its one-way light time, through
 * the toolkit's C interface. The call checks its arguments, turns the frame name into a code, and
 * leaves the chaining of segments to the ephemeris object. Errors are reported through the error
 * subsystem, not by a return value.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/error_subsystem.h"
#include "spice/frame_transforms.h"
#include "spice/spk_ephemeris.h"

#include <algorithm>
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
    // The state, then the light time, which overflows for states near the largest doubles.
    double result[7];
    if (!spice::SpkEphemeris::instance().geometricState(targ, et, frame, obs, result)) {
        return;
    }
    result[6] = std::sqrt(result[0] * result[0] + result[1] * result[1] + result[2] * result[2]) / kSpeedOfLight;
    if (!spice::checkFiniteResult(result, 7, "state", "spkgeo_c")) {
        return;
    }
    // The caller's arrays are written only after the last check, so a call that fails leaves them
    // as they were.
    std::copy(result, result + 6, state);
    *lt = result[6];
}

} // extern "C"
