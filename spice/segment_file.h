#pragma once

#include "spice/daf_file.h"
#include "spice/error_subsystem.h"
#include "spice/kernel_registry.h"

#include <memory>
#include <string>
#include <vector>

namespace spice {

// A loaded binary kernel made of segments (SPK, CK, binary PCK): its DAF and
// one Segment per array, in file order. Segment gives the summary layout of
// its kind (kSummaryDoubles, kSummaryIntegers and kKindName) and is made from
// the DAF, an array's summary (whose addresses the DAF checked) and the
// array's number from 1.
template <class Segment> class SegmentFile : public BinaryKernel {
public:
    // The registry's opener for this kind of kernel; null after signalling an error.
    static std::shared_ptr<BinaryKernel> open(const std::string& path, const KernelFileIdentity& identity)
    {
        std::unique_ptr<DafFile> daf = DafFile::open(path, identity);
        if (!daf) {
            return nullptr;
        }
        if (daf->doubleCount() != Segment::kSummaryDoubles || daf->integerCount() != Segment::kSummaryIntegers) {
            signalError("SPICE(INVALIDFORMAT)",
                "The file '" + path + "' holds " + Segment::kKindName + " data, but its summaries have "
                    + std::to_string(daf->doubleCount()) + " double and " + std::to_string(daf->integerCount())
                    + " integer components; " + Segment::kKindName + " summaries have "
                    + std::to_string(Segment::kSummaryDoubles) + " and " + std::to_string(Segment::kSummaryIntegers)
                    + ".");
            return nullptr;
        }
        return std::shared_ptr<BinaryKernel>(new SegmentFile(std::move(daf)));
    }

    const DafFile& daf() const { return *m_daf; }
    const DafFile* dafFile() const override { return m_daf.get(); }
    std::vector<Segment>& segments() { return m_segments; }

private:
    explicit SegmentFile(std::unique_ptr<DafFile> daf)
        : m_daf(std::move(daf))
    {
        const std::vector<DafSummary>& summaries = m_daf->summaries();
        m_segments.reserve(summaries.size());
        for (std::size_t i = 0; i < summaries.size(); ++i) {
            m_segments.emplace_back(*m_daf, summaries[i], static_cast<int>(i + 1));
        }
    }

    std::unique_ptr<DafFile> m_daf;
    std::vector<Segment> m_segments;
};

} // namespace spice
