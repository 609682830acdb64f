#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/binary_kernel_readers.h"
#include "spice/error_subsystem.h"
#include "spice/kernel_pool.h"
#include "spice/kernel_registry.h"
#include "spice/text_utilities.h"

#include <algorithm>

extern "C" {

void furnsh_c(ConstSpiceChar* file)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("furnsh_c");
    if (spice::checkInputString(file, "file", "furnsh_c")) {
        spice::installBinaryKernelReaders();
        spice::KernelRegistry::instance().furnish(file);
    }
}

void unload_c(ConstSpiceChar* file)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("unload_c");
    if (spice::checkInputString(file, "file", "unload_c")) {
        spice::KernelRegistry::instance().unload(file);
    }
}

void gdpool_c(
    ConstSpiceChar* name, SpiceInt start, SpiceInt room, SpiceInt* n, SpiceDouble* values, SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("gdpool_c");
    if (!spice::checkInputString(name, "name", "gdpool_c")) {
        return;
    }
    if (n == nullptr || values == nullptr || found == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of gdpool_c is a null pointer.");
        return;
    }
    *n = 0;
    *found = SPICEFALSE;
    if (room < 1) {
        spice::signalError("SPICE(BADARRAYSIZE)",
            "gdpool_c was given room for " + std::to_string(room) + " values; it needs room for at least one.");
        return;
    }
    const spice::PoolValues* variable = spice::KernelPool::instance().find(spice::trimRight(name));
    if (variable == nullptr || !variable->numeric) {
        return;
    }
    *found = SPICETRUE;
    // A negative start counts as 0; a start past the end returns no values.
    const std::size_t first = static_cast<std::size_t>(std::max(start, 0));
    if (first >= variable->numbers.size()) {
        return;
    }
    const std::size_t count = std::min(variable->numbers.size() - first, static_cast<std::size_t>(room));
    std::copy_n(variable->numbers.begin() + static_cast<std::ptrdiff_t>(first), count, values);
    *n = static_cast<SpiceInt>(count);
}

} // extern "C"
