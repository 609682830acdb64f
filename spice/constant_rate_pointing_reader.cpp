/*
 * Evaluates segments whose intervals have a constant angular velocity. The size of the array gives
 * the record count when the reader is opened; a request then searches the start times, checks the
 * matching stop time and turns the attitude at the start by the angle covered since. The clock is
 * not needed, because the record itself holds the seconds per tick.
 */
#include "spice/constant_rate_pointing_reader.h"

#include <Eigen/Geometry>

#include <cmath>

namespace spice {

std::unique_ptr<ConstantRatePointingReader> ConstantRatePointingReader::open(const DafArray& array)
{
    // size = 10 N + (N - 1) / 100; with N - 1 = 100 q + r that is 1001 q + 10 r + 10, r < 100.
    const std::int64_t size = array.size();
    const std::int64_t rest = size - 10;
    if (rest < 0 || (rest % 1001) % 10 != 0) {
        array.invalid("its " + std::to_string(size)
            + " words are not N records of 8 words, N start and N stop times and a directory of (N - 1) / 100 "
              "entries for any N");
        return nullptr;
    }
    // For 101 records the size is 1010 + 1 = 1011, so rest is 1001 and this gives 100 * 1 + 0 + 1
    // = 101.
    const std::int64_t records = 100 * (rest / 1001) + (rest % 1001) / 10 + 1;
    return std::unique_ptr<ConstantRatePointingReader>(new ConstantRatePointingReader(array, records));
}

LinkStatus ConstantRatePointingReader::pointing(double ticks, const SpacecraftClock& /*clock*/, Pointing& pointing)
{
    // The start times follow the records at word 8 N and the stop times follow those at word 9 N.
    const std::int64_t starts = kRecordSize * m_records;
    const std::int64_t stops = starts + m_records;
    std::int64_t index = 0;
    if (!findLastAtOrBefore(m_array, starts, m_records, ticks, index)) {
        return LinkStatus::Failed;
    }
    if (index < 0) {
        return LinkStatus::Missing;
    }
    double start = 0.0;
    double stop = 0.0;
    double record[kRecordSize];
    if (!m_array.read(starts + index, 1, &start) || !m_array.read(stops + index, 1, &stop)
        || !m_array.read(kRecordSize * index, kRecordSize, record)) {
        return LinkStatus::Failed;
    }
    // The stop time itself still belongs to the interval; later ticks fall in the gap before the
    // next start or after the last interval.
    if (ticks > stop) {
        return LinkStatus::Missing;
    }
    Eigen::Matrix3d atStart;
    if (!cMatrixFromQuaternion(m_array, record, atStart)) {
        return LinkStatus::Failed;
    }
    const Eigen::Vector3d angularVelocity(record[4], record[5], record[6]);
    const double secondsPerTick = record[7];
    if (!angularVelocity.allFinite() || !std::isfinite(secondsPerTick)) {
        m_array.invalid(
            "record " + std::to_string(index + 1) + " holds an angular velocity or rate that is not finite");
        return LinkStatus::Failed;
    }
    // The structure's axes turn about the angular velocity: C(t) = C(start) Rot(axis, angle)ᵀ.
    const double speed = angularVelocity.norm();
    // A structure at rest keeps its starting attitude; the test on the speed also keeps the axis
    // below from being divided by zero.
    pointing.cMatrix = atStart;
    if (speed > 0.0) {
        const double angle = speed * (ticks - start) * secondsPerTick;
        pointing.cMatrix = atStart * Eigen::AngleAxisd(angle, angularVelocity / speed).toRotationMatrix().transpose();
    }
    pointing.angularVelocity = angularVelocity;
    return LinkStatus::Linked;
}

} // namespace spice
