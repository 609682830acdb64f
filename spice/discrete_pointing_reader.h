#pragma once

#include "spice/ck_segment_reader.h"

namespace spice {

// CK type 1: discrete pointing instances (a quaternion, and an angular
// velocity when the segment has rates) at strictly increasing times. The
// array holds the NPREC records, their NPREC times, a directory of
// (NPREC - 1) / 100 times, then NPREC. Pointing exists at the instances only.
class DiscretePointingReader : public CkSegmentReader {
public:
    // Null after signalling an error when the count does not fit the array.
    static std::unique_ptr<DiscretePointingReader> open(bool hasAngularVelocity, const DafArray& array);

    // The instance at `ticks` exactly; without stored rates the angular velocity is zero.
    LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing) override;

private:
    DiscretePointingReader(const DafArray& array, bool hasAngularVelocity, std::int64_t instances)
        : m_array(array)
        , m_recordSize(hasAngularVelocity ? 7 : 4)
        , m_instances(instances)
    {
    }

    DafArray m_array;
    std::int64_t m_recordSize;
    std::int64_t m_instances;
};

} // namespace spice
