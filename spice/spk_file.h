#pragma once

#include "spice/daf_file.h"
#include "spice/kernel_registry.h"
#include "spice/spk_segment.h"

#include <memory>
#include <vector>

namespace spice {

// A loaded SPK file: its DAF and its segments in file order.
class SpkFile : public BinaryKernel {
public:
    // The registry's opener for SPK files; null after signalling an error.
    static std::shared_ptr<BinaryKernel> open(const std::string& path, const KernelFileIdentity& identity);

    const DafFile& daf() const { return *m_daf; }
    std::vector<SpkSegment>& segments() { return m_segments; }

private:
    explicit SpkFile(std::unique_ptr<DafFile> daf);

    std::unique_ptr<DafFile> m_daf;
    std::vector<SpkSegment> m_segments;
};

} // namespace spice
