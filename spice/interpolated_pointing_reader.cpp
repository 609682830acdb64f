/*
 * Turns a clock time into a C-matrix and angular velocity by turning at a constant rate between
 * two stored instances. open checks the counts against the array's size and fixes the offsets that
 * later reads use. pointing finds the last instance and the last interval start not after the
 * request, then interpolates if the next instance shares that interval; failing that, it takes an
 * exact hit or reports the time missing.
 */
#include "spice/interpolated_pointing_reader.h"

#include "spice/spacecraft_clock.h"

#include <Eigen/Geometry>

namespace spice {

std::unique_ptr<InterpolatedPointingReader> InterpolatedPointingReader::open(
    bool hasAngularVelocity, const DafArray& array)
{
    std::unique_ptr<InterpolatedPointingReader> reader(new InterpolatedPointingReader(array, hasAngularVelocity));
    const std::int64_t size = array.size();
    // The least array holds one record, its time, one interval start and the two counts: 8 words
    // without rates, 11 with them.
    if (size < reader->m_recordSize + 4) {
        array.invalid("it has " + std::to_string(size) + " words, too few for one pointing instance");
        return nullptr;
    }
    std::int64_t& instances = reader->m_instances;
    std::int64_t& intervals = reader->m_intervals;
    if (!array.readCountFromEnd(
            1, 1, (size - 3) / (reader->m_recordSize + 1), "number of pointing instances", instances)
        || !array.readCountFromEnd(2, 1, instances, "number of intervals", intervals)) {
        return nullptr;
    }
    // Integer division gives up to 100 entries no directory. With rates, 250 instances in 101
    // intervals need 2000 + 2 + 101 + 1 + 2 = 2106 words.
    const std::int64_t expected
        = instances * (reader->m_recordSize + 1) + (instances - 1) / 100 + intervals + (intervals - 1) / 100 + 2;
    if (expected != size) {
        array.invalid("its " + std::to_string(instances) + " pointing instances in " + std::to_string(intervals)
            + " intervals need " + std::to_string(expected) + " words, but it has " + std::to_string(size));
        return nullptr;
    }
    reader->m_timesOffset = instances * reader->m_recordSize;
    reader->m_startsOffset = reader->m_timesOffset + instances + (instances - 1) / 100;
    return reader;
}

double InterpolatedPointingReader::time(std::int64_t index, bool& ok) const
{
    double value = 0.0;
    // Once ok is false nothing more is read, so callers can chain calls and test it once.
    ok = ok && m_array.read(m_timesOffset + index, 1, &value);
    return value;
}

bool InterpolatedPointingReader::instance(
    std::int64_t index, Eigen::Matrix3d& cMatrix, Eigen::Vector3d& angularVelocity) const
{
    double record[7] = {};
    if (!m_array.read(index * m_recordSize, m_recordSize, record) || !cMatrixFromQuaternion(m_array, record, cMatrix)) {
        return false;
    }
    angularVelocity = Eigen::Vector3d(record[4], record[5], record[6]);
    return true;
}

LinkStatus InterpolatedPointingReader::pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing)
{
    std::int64_t index = 0;
    std::int64_t interval = 0;
    if (!findLastAtOrBefore(m_array, m_timesOffset, m_instances, ticks, index)
        || !findLastAtOrBefore(m_array, m_startsOffset, m_intervals, ticks, interval)) {
        return LinkStatus::Failed;
    }
    if (index < 0 || interval < 0) {
        return LinkStatus::Missing;
    }
    const bool lastInterval = interval + 1 >= m_intervals;
    double intervalStart = 0.0;
    double nextIntervalStart = 0.0;
    bool ok = m_array.read(m_startsOffset + interval, 1, &intervalStart)
        && (lastInterval || m_array.read(m_startsOffset + interval + 1, 1, &nextIntervalStart));
    // Whether the instance i, at time t, belongs to the interval that holds the request time.
    auto inInterval = [&](std::int64_t i, double t) {
        // The range test on i is needed because a neighbour that does not exist comes with the
        // time 0.0, which could fall inside the interval.
        return i >= 0 && i < m_instances && t >= intervalStart && (lastInterval || t < nextIntervalStart);
    };
    const double before = time(index, ok);
    const double after = index + 1 < m_instances ? time(index + 1, ok) : 0.0;
    const double previous = index > 0 ? time(index - 1, ok) : 0.0;
    if (!ok) {
        return LinkStatus::Failed;
    }
    const bool hasNext = inInterval(index + 1, after);
    // With instances at 0, 10, 20 and 30 and intervals starting at 0 and 20, a request at 15 is
    // missing, since 20 opens the next interval, while one at 10 takes its instance as stored.
    if (!inInterval(index, before) || (before != ticks && !hasNext)) {
        // Between two intervals, or past the last instance: no extrapolation.
        return LinkStatus::Missing;
    }

    Eigen::Matrix3d first;
    Eigen::Matrix3d second;
    Eigen::Vector3d firstRate;
    Eigen::Vector3d secondRate;
    if (!hasNext) {
        // At the last instance of its interval; without stored rates, the rate of the step that ends here.
        if (!instance(index, first, firstRate)) {
            return LinkStatus::Failed;
        }
        pointing.cMatrix = first;
        pointing.angularVelocity = m_recordSize == 7 ? firstRate : Eigen::Vector3d::Zero();
        // A lone instance has no step to take a rate from, and equal times would make stepRate
        // divide by zero.
        if (m_recordSize == 7 || !inInterval(index - 1, previous) || !(previous < before)) {
            return LinkStatus::Linked;
        }
        if (!instance(index - 1, second, secondRate)) {
            return LinkStatus::Failed;
        }
        // Here second holds the earlier instance, so it is passed as the start.
        pointing.angularVelocity = stepRate(second, previous, first, before, clock);
        return LinkStatus::Linked;
    }

    if (!instance(index, first, firstRate) || !instance(index + 1, second, secondRate)) {
        return LinkStatus::Failed;
    }
    // C2ᵀ = R12 C1ᵀ: R12 turns the structure's axes, in base coordinates, from the first instance to the second.
    const Eigen::AngleAxisd step(second.transpose() * first);
    const double fraction = (ticks - before) / (after - before);
    // Halfway, at 15 between 10 and 20, half the angle is applied. A fraction of 0 gives first,
    // and the full angle would give second.
    pointing.cMatrix = first * Eigen::AngleAxisd(step.angle() * fraction, step.axis()).toRotationMatrix().transpose();
    pointing.angularVelocity = m_recordSize == 7 ? Eigen::Vector3d((1.0 - fraction) * firstRate + fraction * secondRate)
                                                 : stepRate(first, before, second, after, clock);
    return LinkStatus::Linked;
}

Eigen::Vector3d InterpolatedPointingReader::stepRate(const Eigen::Matrix3d& from, double fromTicks,
    const Eigen::Matrix3d& to, double toTicks, const SpacecraftClock& clock)
{
    // The angle lies between 0 and pi, so a turn of more than half a revolution between instances
    // is taken as the shorter one the other way.
    const Eigen::AngleAxisd step(to.transpose() * from);
    return step.axis() * step.angle() / (clock.etFromTicks(toTicks) - clock.etFromTicks(fromTicks));
}

} // namespace spice
