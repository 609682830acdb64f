/*
 * Turns the pointing in loaded C-kernels into frame links. A request takes the segments of its
 * structure, finds the structure's clock, converts the epoch to ticks and asks the covering
 * segments in turn until one answers; that answer's C-matrix and angular velocity become the
 * link's rotation and rate. One shared object holds the segment index and the remembered clock
 * IDs, which are dropped when the generation of the kernel pool differs from the one they were
 * read under.
 */
#include "spice/ck_pointing.h"

#include "spice/kernel_pool.h"
#include "spice/pool_lookup.h"
#include "spice/rotations.h"
#include "spice/spacecraft_clock.h"
#include "spice/text_utilities.h"

namespace spice {

CkPointing& CkPointing::instance()
{
    static CkPointing* const pointing = new CkPointing;
    return *pointing;
}

CkPointing::CkPointing()
    : m_segments([](const CkSegment& segment) { return segment.structure(); })
{
}

int CkPointing::clockId(int structure)
{
    const std::uint64_t generation = KernelPool::instance().generation();
    if (generation != m_poolGeneration) {
        m_clockIds.clear();
        m_poolGeneration = generation;
    }
    auto found = m_clockIds.find(structure);
    if (found == m_clockIds.end()) {
        // Integer division gives the default, for example -82000 / 1000 = -82, which stands unless
        // the pool names another clock.
        int id = structure / 1000;
        poolInteger("CK_" + std::to_string(structure) + "_SCLK", id);
        found = m_clockIds.emplace(structure, id).first;
    }
    return found->second;
}

LinkStatus CkPointing::link(int structure, double et, bool withRates, FrameLink& link, MissingLink& missing)
{
    const std::vector<CkSegment*>& segments = m_segments.segmentsFor(structure);
    if (segments.empty()) {
        missing = { "SPICE(NOFRAMECONNECT)",
            "No loaded C-kernel holds pointing for the structure " + std::to_string(structure) + "." };
        return LinkStatus::Missing;
    }
    const int clockId = this->clockId(structure);
    const SpacecraftClock* clock = nullptr;
    const LinkStatus clockStatus = SpacecraftClock::find(clockId, clock, missing);
    if (clockStatus != LinkStatus::Linked) {
        return clockStatus;
    }
    const double ticks = clock->ticksFromEt(et);
    for (CkSegment* segment : segments) {
        if (!segment->covers(ticks)) {
            continue;
        }
        Pointing pointing;
        const LinkStatus status = segment->pointing(ticks, *clock, pointing);
        // A gap in this segment leaves the question to the segments after it, whereas a failure
        // ends the search at once.
        if (status == LinkStatus::Missing) {
            continue;
        }
        if (status == LinkStatus::Failed) {
            return status;
        }
        // The structure's axes turn at the angular velocity: d(Cᵀ)/dt = [ω]× Cᵀ.
        link.parent = segment->frame();
        // The C-matrix turns base coordinates into the structure's and the link goes the other
        // way; for a rotation the transpose is the inverse.
        link.toParent = FrameRotation::fixed(pointing.cMatrix.transpose());
        if (withRates) {
            link.toParent.rate = crossProductMatrix(pointing.angularVelocity) * link.toParent.rotation;
        }
        return LinkStatus::Linked;
    }
    missing = { "SPICE(NOFRAMECONNECT)",
        "The loaded C-kernels hold no pointing for the structure " + std::to_string(structure)
            + " at that time (encoded SCLK " + formatDouble(ticks) + " of the clock " + std::to_string(clockId)
            + "), neither within an interval nor at an instance." };
    return LinkStatus::Missing;
}

} // namespace spice
