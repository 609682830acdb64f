#pragma once

#include "spice/kernel_registry.h"
#include "spice/segment_file.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace spice {

// The segments of every loaded file of one kind, by the ID they give data
// for (a body, a structure, a frame), in the toolkit's priority order: later
// files before earlier ones, and within a file later segments before earlier
// ones. It follows the kernel registry's loads and unloads.
template <class Segment> class SegmentIndex {
public:
    using Key = int (*)(const Segment&);

    explicit SegmentIndex(Key key)
        : m_key(key)
    {
    }

    // The segments for `id`, highest priority first; valid until the next call.
    const std::vector<Segment*>& segmentsFor(int id)
    {
        refresh();
        const auto found = m_segments.find(id);
        return found == m_segments.end() ? m_none : found->second;
    }

private:
    void refresh()
    {
        const KernelRegistry& registry = KernelRegistry::instance();
        if (registry.generation() == m_generation) {
            return;
        }
        m_segments.clear();
        const std::vector<LoadedKernel>& kernels = registry.kernels();
        for (auto kernel = kernels.rbegin(); kernel != kernels.rend(); ++kernel) {
            auto* file = dynamic_cast<SegmentFile<Segment>*>(kernel->binary.get());
            if (file == nullptr) {
                continue;
            }
            std::vector<Segment>& segments = file->segments();
            for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) {
                m_segments[m_key(*segment)].push_back(&*segment);
            }
        }
        m_generation = registry.generation();
    }

    Key m_key;
    std::uint64_t m_generation = ~std::uint64_t(0);
    std::unordered_map<int, std::vector<Segment*>> m_segments;
    const std::vector<Segment*> m_none;
};

} // namespace spice
