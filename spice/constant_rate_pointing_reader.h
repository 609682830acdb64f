#pragma once

#include "spice/ck_segment_reader.h"

namespace spice {

// CK type 2: intervals over which the structure turns at a constant angular
// velocity. Each of the N records holds the quaternion at the interval's
// start, the angular velocity and the seconds per tick; then come the N start
// times, the N stop times and a directory of (N - 1) / 100 entries.
class ConstantRatePointingReader : public CkSegmentReader {
public:
    // Null after signalling an error when the array's size fits no record count.
    static std::unique_ptr<ConstantRatePointingReader> open(const DafArray& array);

    LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing) override;

private:
    ConstantRatePointingReader(const DafArray& array, std::int64_t records)
        : m_array(array)
        , m_records(records)
    {
    }

    static constexpr std::int64_t kRecordSize = 8;

    DafArray m_array;
    std::int64_t m_records;
};

} // namespace spice
