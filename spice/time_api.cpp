/*
 * Formats an epoch by a time picture for C callers. The text is copied out only when both text
 * arguments pass their checks and TimePicture::format succeeds; otherwise the call just returns.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/error_subsystem.h"
#include "spice/time_picture.h"

extern "C" {

void timout_c(SpiceDouble et, ConstSpiceChar* pictur, SpiceInt lenout, SpiceChar* output)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("timout_c");
    if (!spice::checkInputString(pictur, "pictur", "timout_c")
        || !spice::checkOutputString(output, lenout, "output", "timout_c")) {
        return;
    }
    std::string text;
    if (spice::TimePicture(pictur).format(et, text)) {
        spice::copyToOutput(text, lenout, output);
    }
}

} // extern "C"
