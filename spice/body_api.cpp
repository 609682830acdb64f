/*
 * Translates between body names and integer codes for C callers by asking the shared name table.
 * Both functions return at once when returnOnEntry is true and check their arguments before using
 * them; an unknown body is an ordinary result, not an error.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/body_name_table.h"
#include "spice/error_subsystem.h"

extern "C" {

void bodn2c_c(ConstSpiceChar* name, SpiceInt* code, SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("bodn2c_c");
    if (!spice::checkInputString(name, "name", "bodn2c_c")) {
        return;
    }
    if (code == nullptr || found == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of bodn2c_c is a null pointer.");
        return;
    }
    int value = 0;
    bool known = false;
    *found = SPICEFALSE;
    // A false return means an error was signalled, so both tests must pass before code is written;
    // otherwise it keeps the caller's value.
    if (spice::BodyNameTable::instance().codeForName(name, value, known) && known) {
        *code = value;
        *found = SPICETRUE;
    }
}

void bodc2s_c(SpiceInt code, SpiceInt lenout, SpiceChar* name)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("bodc2s_c");
    if (!spice::checkOutputString(name, lenout, "name", "bodc2s_c")) {
        return;
    }
    std::string text;
    bool known = false;
    if (!spice::BodyNameTable::instance().nameForCode(code, text, known)) {
        return;
    }
    // An unnamed code is written as its decimal digits.
    spice::copyToOutput(known ? text : std::to_string(code), lenout, name);
}

} // extern "C"
