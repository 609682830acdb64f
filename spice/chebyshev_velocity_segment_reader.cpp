/*
 * Evaluates states from Chebyshev series for the velocity, which are integrated to give the
 * position. open converts the directory's start and interval length from days to seconds and
 * refuses scales and lengths that are not positive normal numbers. state finds the record for the
 * requested time, keeping the last one read in memory, and for each axis adds the integral since
 * the interval's midpoint to the position stored for that midpoint.
 */
#include "spice/chebyshev_velocity_segment_reader.h"

#include "common/constants.h"
#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

std::unique_ptr<ChebyshevVelocitySegmentReader> ChebyshevVelocitySegmentReader::open(const DafArray& array)
{
    std::unique_ptr<ChebyshevVelocitySegmentReader> reader(new ChebyshevVelocitySegmentReader(array));
    const std::int64_t size = array.size();
    if (size < 7) {
        array.invalid("it has " + std::to_string(size) + " words, fewer than its 7-word directory");
        return nullptr;
    }
    double initialDay = 0.0;
    double initialFraction = 0.0;
    double intervalDays = 0.0;
    if (!array.readFromEnd(7, reader->m_distanceScale) || !array.readFromEnd(6, reader->m_timeScale)
        || !array.readFromEnd(5, initialDay) || !array.readFromEnd(4, initialFraction)
        || !array.readFromEnd(3, intervalDays)
        || !array.readCountFromEnd(2, 6, size - 7, "record size", reader->m_recordSize)) {
        return nullptr;
    }
    // Each axis takes a third of the record: a size of 33 means 10 coefficients and one position
    // per axis. The smallest size, 6, leaves one coefficient each.
    if (reader->m_recordSize % 3 != 0) {
        array.invalid("its record size " + std::to_string(reader->m_recordSize)
            + " is not 3 equal sets of velocity coefficients each followed by a position");
        return nullptr;
    }
    // Read after the record size has been accepted, because the upper limit divides by it.
    if (!array.readCountFromEnd(1, 1, (size - 7) / reader->m_recordSize, "record count", reader->m_recordCount)) {
        return nullptr;
    }
    // Subnormal scales pass a test for > 0 but overflow every scaled value.
    if (!(reader->m_distanceScale > 0.0) || !std::isnormal(reader->m_distanceScale) || !(reader->m_timeScale > 0.0)
        || !std::isnormal(reader->m_timeScale)) {
        array.invalid("its distance scale is " + formatDouble(reader->m_distanceScale) + " km and its time scale "
            + formatDouble(reader->m_timeScale) + " s");
        return nullptr;
    }
    // The reference date is subtracted before the fraction is added, because adding a small
    // fraction to a Julian date in the millions would lose digits. A start one day after the
    // reference with a fraction of 0.5 gives 86400 + 43200 = 129600 s.
    reader->m_initialEpoch = (initialDay - kJ2000JulianDate) * kSecondsPerDay + initialFraction * kSecondsPerDay;
    reader->m_intervalLength = intervalDays * kSecondsPerDay;
    if (!std::isfinite(reader->m_initialEpoch) || !(reader->m_intervalLength > 0.0)
        || !std::isnormal(reader->m_intervalLength)) {
        array.invalid("its records start at Julian date " + formatDouble(initialDay) + " + "
            + formatDouble(initialFraction) + " and last " + formatDouble(intervalDays) + " days");
        return nullptr;
    }
    reader->m_record.resize(static_cast<std::size_t>(reader->m_recordSize));
    return reader;
}

bool ChebyshevVelocitySegmentReader::state(double et, double state[6])
{
    // The record whose interval holds et; the end of the last interval belongs to the last record.
    const double position = std::floor((et - m_initialEpoch) / m_intervalLength);
    std::int64_t index = 0;
    if (position >= static_cast<double>(m_recordCount - 1)) {
        index = m_recordCount - 1;
    } else if (position > 0.0) {
        index = static_cast<std::int64_t>(position);
    }
    if (index != m_loadedRecord) {
        m_loadedRecord = -1;
        if (!m_array.read(index * m_recordSize, m_recordSize, m_record.data())) {
            return false;
        }
        m_loadedRecord = index;
    }
    const double radius = 0.5 * m_intervalLength;
    // The midpoint is computed from the index, as the records do not hold it: with intervals of
    // 100 s, index 2 is centred 250 s after the start.
    const double middle = m_initialEpoch + (static_cast<double>(index) + 0.5) * m_intervalLength;
    const double s = (et - middle) / radius;
    const std::int64_t axisSize = m_recordSize / 3;
    // With a distance scale of 150 and a time scale of 50, a stored velocity of 2 becomes 6 km/s.
    const double velocityScale = m_distanceScale / m_timeScale;
    for (int axis = 0; axis < 3; ++axis) {
        const double* data = m_record.data() + axis * axisSize;
        double velocity = 0.0;
        double integral = 0.0;
        // The axis's last word is its midpoint position, so it is left out of the coefficient
        // count.
        integrateChebyshev(data, axisSize - 1, s, velocity, integral);
        // The integral over s of a velocity in km/s, times ds/dt's inverse (radius), is in km.
        state[axis] = data[axisSize - 1] * m_distanceScale + radius * velocityScale * integral;
        state[axis + 3] = velocity * velocityScale;
    }
    return true;
}

void integrateChebyshev(const double* coefficients, std::int64_t count, double s, double& value, double& integral)
{
    // With T_(k+1) = 2 s T_k - T_(k-1): an antiderivative of T_0 is T_1, of T_1 is
    // T_2 / 4, and of T_k (k > 1) is T_(k+1) / (2 (k+1)) - T_(k-1) / (2 (k-1)).
    // T_k(0) is 0 for odd k and (-1)^(k/2) for even k.
    auto atZero = [](std::int64_t k) { return k % 2 != 0 ? 0.0 : (k % 4 == 0 ? 1.0 : -1.0); };
    double previous = 1.0; // T_(k-1)
    double current = s; // T_k
    value = coefficients[0];
    // T_1 is 0 at s = 0, so this term needs no constant subtracted.
    integral = coefficients[0] * s;
    for (std::int64_t k = 1; k < count; ++k) {
        const double next = 2.0 * s * current - previous; // T_(k+1)
        value += coefficients[k] * current;
        double antiderivative = 0.0;
        // The general formula would divide by 2 (k - 1) = 0 here. With next = 2 s s - 1 and
        // atZero(2) = -1, the term is 2 s s / 4 = s s / 2, the integral of s.
        if (k == 1) {
            antiderivative = (next - atZero(2)) / 4.0;
        } else {
            // Subtracting the values at 0 makes the term vanish at the midpoint. For k = 2 it is
            // (4 s^3 - 3 s) / 6 - s / 2 = 2 s^3 / 3 - s, the integral of 2 s s - 1.
            antiderivative = (next - atZero(k + 1)) / (2.0 * static_cast<double>(k + 1))
                - (previous - atZero(k - 1)) / (2.0 * static_cast<double>(k - 1));
        }
        integral += coefficients[k] * antiderivative;
        previous = current;
        current = next;
    }
}

} // namespace spice
