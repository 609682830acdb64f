/*
 * C entry points that load and unload kernels, list the loaded ones and read kernel pool
 * variables. Each returns at once if returnOnEntry says so, then opens a trace, checks its
 * arguments and hands the work to the shared registry or pool. Failures are signalled through the
 * error subsystem, as the functions return nothing. The two pool readers share findPoolSlice, and
 * the two listing functions share kernelsOfKind, so each pair follows the same rules.
 */
#include "SpiceUsr.h"

#include "spice/api_arguments.h"
#include "spice/binary_kernel_readers.h"
#include "spice/error_subsystem.h"
#include "spice/kernel_pool.h"
#include "spice/kernel_registry.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The type word kdata_c gives for a kernel kind.
const char* kernelTypeWord(spice::KernelKind kind)
{
    switch (kind) {
    case spice::KernelKind::Spk:
        return "SPK";
    case spice::KernelKind::Ck:
        return "CK";
    case spice::KernelKind::Pck:
        return "PCK";
    case spice::KernelKind::Ek:
        return "EK";
    case spice::KernelKind::Dsk:
        return "DSK";
    case spice::KernelKind::Meta:
        return "META";
    case spice::KernelKind::Text:
    case spice::KernelKind::Unknown:
        // A kernel of unknown kind is thus counted and reported as TEXT. With no default label, a
        // compiler can warn when an enumerator is not handled here.
        break;
    }
    return "TEXT";
}

// The loaded kernels whose type word the kind list names ("ALL" names every
// one; words it does not know are ignored), in load order.
std::vector<const spice::LoadedKernel*> kernelsOfKind(const char* kind)
{
    // Case does not matter, and blanks or commas separate the words, so "spk, ck" selects both
    // kinds. A list without words selects nothing.
    const std::vector<std::string> words = spice::splitWords(spice::toUpper(kind), " ,");
    const auto named = [&words](const spice::LoadedKernel& kernel) {
        return std::any_of(words.begin(), words.end(), [&kernel](const std::string& word) {
            return word == "ALL" || word == kernelTypeWord(kernel.kind);
        });
    };
    // These pointers refer to the registry's entries, so use them before anything is loaded or
    // unloaded. A kernel matched by several words, as in "ALL SPK", is added once.
    std::vector<const spice::LoadedKernel*> kernels;
    for (const spice::LoadedKernel& kernel : spice::KernelRegistry::instance().kernels()) {
        if (named(kernel)) {
            kernels.push_back(&kernel);
        }
    }
    return kernels;
}

// The values a pool reader returns: those of the variable from `first`, `count` of them.
struct PoolSlice {
    const spice::PoolValues* variable = nullptr;
    std::size_t first = 0;
    std::size_t count = 0;
};

// The common part of the pool readers: checks the outputs and the room,
// finds the variable of the kind asked for and sets `n` and `found`. The
// slice has no variable when there is nothing to copy.
PoolSlice findPoolSlice(const char* routine, const char* name, bool numeric, SpiceInt start, SpiceInt room, SpiceInt* n,
    SpiceBoolean* found)
{
    // Both pointers are tested before anything is written, so a null one leaves the other output
    // as it was.
    if (n == nullptr || found == nullptr) {
        spice::signalError(
            "SPICE(NULLPOINTER)", std::string("An output argument of ") + routine + " is a null pointer.");
        return {};
    }
    *n = 0;
    *found = SPICEFALSE;
    // By now the count is 0 and found is false, so this error leaves both outputs defined.
    if (room < 1) {
        spice::signalError("SPICE(BADARRAYSIZE)",
            std::string(routine) + " was given room for " + std::to_string(room)
                + " values; it needs room for at least one.");
        return {};
    }
    const spice::PoolValues* variable = spice::KernelPool::instance().find(spice::trimRight(name));
    // A variable of the other type counts as not found, without an error: gdpool_c does not find a
    // string variable.
    if (variable == nullptr || variable->numeric != numeric) {
        return {};
    }
    *found = SPICETRUE;
    // A negative start counts as 0; a start past the end returns no values.
    const std::size_t first = static_cast<std::size_t>(std::max(start, 0));
    // Without this return the unsigned subtraction below would wrap round. For 5 values and a
    // start of 7, found stays true with a count of 0.
    if (first >= variable->size()) {
        return {};
    }
    // For 5 values, start 3 and room 10, two values are returned.
    const std::size_t count = std::min(variable->size() - first, static_cast<std::size_t>(room));
    *n = static_cast<SpiceInt>(count);
    return { variable, first, count };
}

} // namespace

extern "C" {

void furnsh_c(ConstSpiceChar* file)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("furnsh_c");
    if (spice::checkInputString(file, "file", "furnsh_c")) {
        // This runs on each call before furnish, so it must tolerate being repeated.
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
    // Tested ahead of findPoolSlice, so with null values neither the count nor found is written.
    if (values == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of gdpool_c is a null pointer.");
        return;
    }
    const PoolSlice slice = findPoolSlice("gdpool_c", name, true, start, room, n, found);
    if (slice.variable != nullptr) {
        std::copy_n(slice.variable->numbers.begin() + static_cast<std::ptrdiff_t>(slice.first), slice.count, values);
    }
}

void gcpool_c(
    ConstSpiceChar* name, SpiceInt start, SpiceInt room, SpiceInt lenout, SpiceInt* n, void* cvals, SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("gcpool_c");
    if (!spice::checkInputString(name, "name", "gcpool_c")
        || !spice::checkOutputString(static_cast<const char*>(cvals), lenout, "cvals", "gcpool_c")) {
        return;
    }
    const PoolSlice slice = findPoolSlice("gcpool_c", name, false, start, room, n, found);
    auto* out = static_cast<char*>(cvals);
    // The output is a block of rows of lenout characters: with lenout 32, the third string starts
    // at byte 64. The caller must provide room times lenout characters, and rows past the count
    // are left as they were.
    for (std::size_t i = 0; slice.variable != nullptr && i < slice.count; ++i) {
        spice::copyToOutput(
            slice.variable->strings[slice.first + i], lenout, out + i * static_cast<std::size_t>(lenout));
    }
}

// Counts the same list that kdata_c indexes, so the valid values of which run from 0 to the count
// less one, until a kernel is loaded or unloaded.
void ktotal_c(ConstSpiceChar* kind, SpiceInt* count)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("ktotal_c");
    if (!spice::checkInputString(kind, "kind", "ktotal_c")) {
        return;
    }
    if (count == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "The output argument `count` of ktotal_c is a null pointer.");
        return;
    }
    *count = static_cast<SpiceInt>(kernelsOfKind(kind).size());
}

void kdata_c(SpiceInt which, ConstSpiceChar* kind, SpiceInt fillen, SpiceInt typlen, SpiceInt srclen, SpiceChar* file,
    SpiceChar* filtyp, SpiceChar* srcfil, SpiceInt* handle, SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("kdata_c");
    if (!spice::checkInputString(kind, "kind", "kdata_c") || !spice::checkOutputString(file, fillen, "file", "kdata_c")
        || !spice::checkOutputString(filtyp, typlen, "filtyp", "kdata_c")
        || !spice::checkOutputString(srcfil, srclen, "srcfil", "kdata_c")) {
        return;
    }
    if (handle == nullptr || found == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "An output argument of kdata_c is a null pointer.");
        return;
    }
    const std::vector<const spice::LoadedKernel*> kernels = kernelsOfKind(kind);
    // The sign is tested first because a negative index would become a huge unsigned number in the
    // cast.
    const bool inRange = which >= 0 && static_cast<std::size_t>(which) < kernels.size();
    // An index out of range is no error: kernel stays null, the three strings are set empty, the
    // handle is 0 and found is false.
    const spice::LoadedKernel* kernel = inRange ? kernels[static_cast<std::size_t>(which)] : nullptr;
    spice::copyToOutput(kernel ? kernel->name : std::string(), fillen, file);
    spice::copyToOutput(kernel ? kernelTypeWord(kernel->kind) : "", typlen, filtyp);
    spice::copyToOutput(kernel ? kernel->source : std::string(), srclen, srcfil);
    *handle = kernel ? kernel->handle : 0;
    *found = kernel ? SPICETRUE : SPICEFALSE;
}

} // extern "C"
