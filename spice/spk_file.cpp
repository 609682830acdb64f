/*
 * Opens a DAF as an SPK file and builds one segment object for each of its summaries. The summary
 * shape is checked before any segment is made, because the segments pick their descriptor fields
 * out of the summaries by fixed position.
 */
#include "spice/spk_file.h"

#include "spice/error_subsystem.h"

namespace spice {

namespace {

// Every SPK summary has two doubles (the coverage) and six integers.
constexpr int kSpkDoubles = 2;
constexpr int kSpkIntegers = 6;

} // namespace

std::shared_ptr<BinaryKernel> SpkFile::open(const std::string& path, const KernelFileIdentity& identity)
{
    std::unique_ptr<DafFile> daf = DafFile::open(path, identity);
    if (!daf) {
        return nullptr;
    }
    if (daf->doubleCount() != kSpkDoubles || daf->integerCount() != kSpkIntegers) {
        signalError("SPICE(INVALIDFORMAT)",
            "The file '" + path + "' is an SPK file whose summaries have " + std::to_string(daf->doubleCount())
                + " double and " + std::to_string(daf->integerCount())
                + " integer components; SPK summaries have 2 and 6.");
        return nullptr;
    }
    return std::shared_ptr<BinaryKernel>(new SpkFile(std::move(daf)));
}

// The file is taken over first because the segments are built with a reference to the DafFile that
// m_daf owns. Room is reserved so that adding segments does not move those already built. Segments
// are numbered from 1, as error messages show them.
SpkFile::SpkFile(std::unique_ptr<DafFile> daf)
    : m_daf(std::move(daf))
{
    const std::vector<DafSummary>& summaries = m_daf->summaries();
    m_segments.reserve(summaries.size());
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        m_segments.emplace_back(*m_daf, summaries[i], static_cast<int>(i + 1));
    }
}

} // namespace spice
