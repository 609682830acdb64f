/*
 * Returns a cell's card field, or 0 when returnOnEntry is true or, after signalling an error, for
 * a null pointer.
 */
#include "SpiceUsr.h"

#include "spice/error_subsystem.h"

extern "C" {

SpiceInt card_c(SpiceCell* cell)
{
    if (spice::returnOnEntry()) {
        return 0;
    }
    if (cell == nullptr) {
        spice::ModuleTrace trace("card_c");
        spice::signalError("SPICE(NULLPOINTER)", "The cell given to card_c is a null pointer.");
        return 0;
    }
    return cell->card;
}

} // extern "C"
