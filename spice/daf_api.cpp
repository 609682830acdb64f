/*
 * Offers the C interface for listing the arrays of a loaded DAF. A caller begins with dafbfs_c,
 * steps with daffna_c, fetches the current summary in packed form with dafgs_c and splits it with
 * dafus_c. The first three share one search state, which holds a handle and a position rather than
 * a pointer, so the file is looked up again on later calls and an unloaded one is reported.
 * dafus_c uses no search state and works on whatever summary it is given.
 */
#include "SpiceUsr.h"

#include "spice/daf_file.h"
#include "spice/error_subsystem.h"
#include "spice/kernel_registry.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Summaries hold at most 125 words: ND doubles and NI integers packed two to a word.
constexpr int kMaxSummaryDoubles = 125;
constexpr int kMaxSummaryIntegers = 250;

// The one search in progress: the handle searched and the arrays passed so
// far; the current array is the last one passed.
struct DafSearch {
    // Zero means that no search has been begun.
    int handle = 0;
    std::size_t passed = 0;
    bool current = false;
};

DafSearch& dafSearch()
{
    static DafSearch search;
    return search;
}

// The DAF of the search in progress; null after signalling an error.
const spice::DafFile* searchedFile(const DafSearch& search)
{
    if (search.handle == 0) {
        spice::signalError("SPICE(DAFNOSEARCH)", "No DAF search has been begun: call dafbfs_c first.");
        return nullptr;
    }
    const spice::LoadedKernel* kernel = spice::KernelRegistry::instance().findHandle(search.handle);
    const spice::DafFile* daf = kernel != nullptr && kernel->binary ? kernel->binary->dafFile() : nullptr;
    if (daf == nullptr) {
        spice::signalError("SPICE(NOSUCHHANDLE)",
            "The DAF searched, handle " + std::to_string(search.handle) + ", is no longer loaded.");
    }
    return daf;
}

int clampCount(SpiceInt count, int largest)
{
    // A negative count becomes 0, so nothing is copied, and a large one stops at the limit of a
    // summary.
    return std::clamp(static_cast<int>(count), 0, largest);
}

} // namespace

extern "C" {

void dafbfs_c(SpiceInt handle)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("dafbfs_c");
    const spice::LoadedKernel* kernel = spice::KernelRegistry::instance().findHandle(handle);
    if (kernel == nullptr || !kernel->binary || kernel->binary->dafFile() == nullptr) {
        spice::signalError("SPICE(NOSUCHHANDLE)",
            "The handle " + std::to_string(handle) + " given to dafbfs_c is not that of a loaded DAF.");
        return;
    }
    // Replaces any search in progress. A handle refused above leaves the earlier search as it was.
    dafSearch() = DafSearch { handle, 0, false };
}

void daffna_c(SpiceBoolean* found)
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("daffna_c");
    if (found == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "The output argument `found` of daffna_c is a null pointer.");
        return;
    }
    DafSearch& search = dafSearch();
    const spice::DafFile* daf = searchedFile(search);
    if (daf == nullptr) {
        return;
    }
    // With two arrays, passed goes 1, 2 and then stays at 2 while current turns false, so further
    // calls keep answering that nothing was found.
    search.current = search.passed < daf->summaries().size();
    if (search.current) {
        ++search.passed;
    }
    *found = search.current ? SPICETRUE : SPICEFALSE;
}

void dafgs_c(SpiceDouble sum[])
{
    if (spice::returnOnEntry()) {
        return;
    }
    spice::ModuleTrace trace("dafgs_c");
    if (sum == nullptr) {
        spice::signalError("SPICE(NULLPOINTER)", "The output argument `sum` of dafgs_c is a null pointer.");
        return;
    }
    const DafSearch& search = dafSearch();
    const spice::DafFile* daf = searchedFile(search);
    if (daf == nullptr) {
        return;
    }
    if (!search.current) {
        spice::signalError("SPICE(NOCURRENTARRAY)",
            "No array is current in the DAF searched: daffna_c has not found one since dafbfs_c.");
        return;
    }
    // A current array means that passed is at least 1, so the index does not go below zero.
    const spice::DafSummary& summary = daf->summaries()[search.passed - 1];
    std::copy(summary.doubles.begin(), summary.doubles.end(), sum);
    // The integers fill the words after the doubles, a zero after an odd count.
    const std::size_t integerWords = (summary.integers.size() + 1) / 2;
    // Six integers take (6 + 1) / 2 = 3 words and five also take 3. Clearing them first gives the
    // unused half word a defined value, since the copy below does not reach it.
    std::fill_n(sum + summary.doubles.size(), integerWords, 0.0);
    // The integers go in as raw bytes in the machine's own order, two to a double; dafus_c takes
    // them out the same way.
    std::memcpy(sum + summary.doubles.size(), summary.integers.data(), summary.integers.size() * sizeof(std::int32_t));
}

void dafus_c(ConstSpiceDouble sum[], SpiceInt nd, SpiceInt ni, SpiceDouble dc[], SpiceInt ic[])
{
    if (spice::returnOnEntry()) {
        return;
    }
    if (sum == nullptr || dc == nullptr || ic == nullptr) {
        spice::ModuleTrace trace("dafus_c");
        spice::signalError("SPICE(NULLPOINTER)", "An argument of dafus_c is a null pointer.");
        return;
    }
    // The packed integers begin right after the doubles, so nd must be the count the summary was
    // packed with: with nd = 2 they start at sum[2].
    const int doubles = clampCount(nd, kMaxSummaryDoubles);
    const int integers = clampCount(ni, kMaxSummaryIntegers);
    std::copy_n(sum, doubles, dc);
    for (int i = 0; i < integers; ++i) {
        std::int32_t value = 0;
        // The value is copied as bytes because the storage is declared as doubles, and through a
        // 32-bit integer because SpiceInt may be wider than the packed form.
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(sum + doubles) + i * sizeof value, sizeof value);
        ic[i] = value;
    }
}

} // extern "C"
