/*
 * Serves getfov_c: the output arguments are checked first, then readFieldOfView fills a
 * FieldOfView, and its parts are copied out only once that read has succeeded.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/error_subsystem.h"
#include "spice/field_of_view.h"

extern "C" {

void getfov_c(SpiceInt instid, SpiceInt room, SpiceInt shapelen, SpiceInt framelen, SpiceChar* shape, SpiceChar* frame,
    SpiceDouble bsight[3], SpiceInt* n, SpiceDouble bounds[][3])
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("getfov_c");
    if (!spice::checkOutputString(shape, shapelen, "shape", "getfov_c")
        || !spice::checkOutputString(frame, framelen, "frame", "getfov_c")) {
        return;
    }
    if (bsight == nullptr || n == nullptr || bounds == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of getfov_c is a null pointer.");
        return;
    }
    spice::FieldOfView fov;
    if (!spice::readFieldOfView(instid, room, fov)) {
        return;
    }
    spice::copyToOutput(fov.shape, shapelen, shape);
    spice::copyToOutput(fov.frame, framelen, frame);
    for (int i = 0; i < 3; ++i) {
        bsight[i] = fov.boresight[i];
    }
    // This loop has no limit of its own: it relies on readFieldOfView, which was given `room`, to
    // refuse a field of view with more vectors than `bounds` has rows.
    for (std::size_t k = 0; k < fov.bounds.size(); ++k) {
        for (int i = 0; i < 3; ++i) {
            bounds[k][i] = fov.bounds[k][i];
        }
    }
    *n = static_cast<SpiceInt>(fov.bounds.size());
}

} // extern "C"
