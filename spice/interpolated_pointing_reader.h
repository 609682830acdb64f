#pragma once

#include "spice/ck_segment_reader.h"

namespace spice {

// CK type 3: pointing instances (a quaternion, and an angular velocity when
// the segment has rates) grouped into intervals, within which the structure
// turns at a constant rate about a fixed axis from one instance to the next.
// The array holds the NPREC records, their NPREC times, a directory of
// (NPREC - 1) / 100 times, the NUMINT interval start times, their directory
// of (NUMINT - 1) / 100 entries, then NUMINT and NPREC.
class InterpolatedPointingReader : public CkSegmentReader {
public:
    // Null after signalling an error when the counts do not fit the array.
    static std::unique_ptr<InterpolatedPointingReader> open(bool hasAngularVelocity, const DafArray& array);

    // Without stored rates, the angular velocity is that of the interpolation
    // itself: the turn from one instance to the next over the seconds between them.
    LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing) override;

private:
    InterpolatedPointingReader(const DafArray& array, bool hasAngularVelocity)
        : m_array(array)
        , m_recordSize(hasAngularVelocity ? 7 : 4)
    {
    }

    double time(std::int64_t index, bool& ok) const;
    // The C-matrix and stored angular velocity of an instance; false after signalling an error.
    bool instance(std::int64_t index, Eigen::Matrix3d& cMatrix, Eigen::Vector3d& angularVelocity) const;

    // The angular velocity of the constant-rate turn from one instance to a later one.
    static Eigen::Vector3d stepRate(const Eigen::Matrix3d& from, double fromTicks, const Eigen::Matrix3d& to,
        double toTicks, const SpacecraftClock& clock);

    DafArray m_array;
    std::int64_t m_recordSize;
    std::int64_t m_instances = 0;
    std::int64_t m_intervals = 0;
    std::int64_t m_timesOffset = 0;
    std::int64_t m_startsOffset = 0;
};

} // namespace spice
