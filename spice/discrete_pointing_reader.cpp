/*
 * Serves one CK type 1 array. open() checks that the stored count explains the array's exact
 * length, so that pointing() can compute word offsets from it; pointing() then looks up the last
 * instance at or before the requested time and answers only on an exact match.
 */
#include "spice/discrete_pointing_reader.h"

namespace spice {

std::unique_ptr<DiscretePointingReader> DiscretePointingReader::open(bool hasAngularVelocity, const DafArray& array)
{
    const std::int64_t recordSize = hasAngularVelocity ? 7 : 4;
    std::int64_t instances = 0;
    if (!array.readCountFromEnd(1, 1, (array.size() - 1) / (recordSize + 1), "number of pointing instances", instances)) {
        return nullptr;
    }
    // Records and times, then the directory and the count itself: 101 instances of 4 words need
    // 101 * 5 + 1 + 1 = 507 words.
    const std::int64_t expected = instances * (recordSize + 1) + (instances - 1) / 100 + 1;
    if (expected != array.size()) {
        array.invalid("its " + std::to_string(instances) + " pointing instances need " + std::to_string(expected)
            + " words, but it has " + std::to_string(array.size()));
        return nullptr;
    }
    return std::unique_ptr<DiscretePointingReader>(new DiscretePointingReader(array, hasAngularVelocity, instances));
}

LinkStatus DiscretePointingReader::pointing(double ticks, const SpacecraftClock& /*clock*/, Pointing& pointing)
{
    const std::int64_t timesOffset = m_instances * m_recordSize;
    std::int64_t index = 0;
    if (!findLastAtOrBefore(m_array, timesOffset, m_instances, ticks, index)) {
        return LinkStatus::Failed;
    }
    double time = 0.0;
    // A negative index is an ordinary gap in the data, hence Missing; a read that fails is Failed.
    if (index < 0 || !m_array.read(timesOffset + index, 1, &time)) {
        return index < 0 ? LinkStatus::Missing : LinkStatus::Failed;
    }
    if (time != ticks) {
        return LinkStatus::Missing;
    }
    // Zero-filled, so that a 4-word record leaves elements 4 to 6, the angular velocity, at zero.
    double record[7] = {};
    if (!m_array.read(index * m_recordSize, m_recordSize, record)
        || !cMatrixFromQuaternion(m_array, record, pointing.cMatrix)) {
        return LinkStatus::Failed;
    }
    pointing.angularVelocity = Eigen::Vector3d(record[4], record[5], record[6]);
    if (!pointing.angularVelocity.allFinite()) {
        m_array.invalid("instance " + std::to_string(index + 1) + " holds an angular velocity that is not finite");
        return LinkStatus::Failed;
    }
    return LinkStatus::Linked;
}

} // namespace spice
