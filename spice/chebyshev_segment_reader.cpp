/*
 * Evaluates states from records of Chebyshev coefficients covering equal, adjoining time
 * intervals. open checks the directory at the array's end before it hands out a reader, so state
 * can rely on a positive interval length and a buffer of one record's size. state picks the record
 * for the requested time, reads it unless it is already in memory, and sums one series for each
 * component.
 */
#include "spice/chebyshev_segment_reader.h"

#include "spice/text_utilities.h"

#include <cmath>

namespace spice {

std::unique_ptr<ChebyshevSegmentReader> ChebyshevSegmentReader::open(int type, const DafArray& array)
{
    const int components = type == 2 ? 3 : 6;
    std::unique_ptr<ChebyshevSegmentReader> reader(new ChebyshevSegmentReader(array, components));
    const std::int64_t size = array.size();
    if (size < 4) {
        array.invalid("it has " + std::to_string(size) + " words, fewer than its 4-word directory");
        return nullptr;
    }
    // The record size must be read before the record count, whose upper limit divides by it; a
    // failed read ends the chain before that division.
    if (!array.readFromEnd(4, reader->m_initialEpoch) || !array.readFromEnd(3, reader->m_intervalLength)
        || !array.readCountFromEnd(2, 2 + components, size - 4, "record size", reader->m_recordSize)
        || !array.readCountFromEnd(1, 1, (size - 4) / reader->m_recordSize, "record count", reader->m_recordCount)) {
        return nullptr;
    }
    // Two words, the midpoint and radius, precede the coefficients: with 3 components, a size of
    // 32 means 10 coefficients each.
    if ((reader->m_recordSize - 2) % components != 0) {
        array.invalid("its record size " + std::to_string(reader->m_recordSize) + " is not 2 plus "
            + std::to_string(components) + " equal sets of coefficients");
        return nullptr;
    }
    if (!std::isfinite(reader->m_initialEpoch) || !(reader->m_intervalLength > 0.0)
        || !std::isfinite(reader->m_intervalLength)) {
        array.invalid("its records start at " + formatDouble(reader->m_initialEpoch) + " and last "
            + formatDouble(reader->m_intervalLength) + " s");
        return nullptr;
    }
    reader->m_record.resize(static_cast<std::size_t>(reader->m_recordSize));
    return reader;
}

bool ChebyshevSegmentReader::state(double et, double state[6])
{
    // The record whose interval holds et; the end of the last interval belongs to the last record.
    const double position = std::floor((et - m_initialEpoch) / m_intervalLength);
    std::int64_t index = 0;
    // Comparing as doubles before the cast keeps a distant time from overflowing the integer. With
    // 3 records of 100 s, a time 300 s after the start has position 3 and gets index 2; times
    // before the start get index 0.
    if (position >= static_cast<double>(m_recordCount - 1)) {
        index = m_recordCount - 1;
    } else if (position > 0.0) {
        index = static_cast<std::int64_t>(position);
    }
    if (index != m_loadedRecord) {
        // Cleared first, so that after a failed read the buffer is not taken for a loaded record.
        m_loadedRecord = -1;
        if (!m_array.read(index * m_recordSize, m_recordSize, m_record.data())) {
            return false;
        }
        m_loadedRecord = index;
    }
    const double middle = m_record[0];
    const double radius = m_record[1];
    // A subnormal radius passes a test for > 0 but overflows every scaled value.
    if (!(radius > 0.0) || !std::isnormal(radius) || !std::isfinite(middle)) {
        m_loadedRecord = -1;
        return m_array.invalid("record " + std::to_string(index + 1) + " has the interval radius "
            + formatDouble(radius) + " s and midpoint " + formatDouble(middle) + " s");
    }
    // Maps the record's interval to -1 through 1. Since ds/dt is 1 / radius, a derivative by s
    // becomes a velocity when divided by radius.
    const double s = (et - middle) / radius;
    const std::int64_t count = (m_recordSize - 2) / m_components;
    for (int component = 0; component < m_components; ++component) {
        double value = 0.0;
        double derivative = 0.0;
        evaluateChebyshev(m_record.data() + 2 + component * count, count, s, value, derivative);
        if (m_components == 3) {
            state[component] = value;
            state[component + 3] = derivative / radius;
        } else {
            state[component] = value;
        }
    }
    return true;
}

void evaluateChebyshev(const double* coefficients, std::int64_t count, double s, double& value, double& derivative)
{
    // T_k = 2 s T_(k-1) - T_(k-2), and its derivative T'_k = 2 T_(k-1) + 2 s T'_(k-1) - T'_(k-2).
    double t0 = 1.0;
    double t1 = s;
    double d0 = 0.0;
    double d1 = 1.0;
    value = coefficients[0];
    derivative = 0.0;
    // With a single coefficient, the next word belongs to another component or lies past the
    // record.
    if (count > 1) {
        value += coefficients[1] * s;
        derivative += coefficients[1];
    }
    for (std::int64_t k = 2; k < count; ++k) {
        // The first pass gives T_2 = 2 s s - 1 and its derivative 2 s + 2 s = 4 s.
        const double t2 = 2.0 * s * t1 - t0;
        const double d2 = 2.0 * t1 + 2.0 * s * d1 - d0;
        value += coefficients[k] * t2;
        derivative += coefficients[k] * d2;
        t0 = t1;
        t1 = t2;
        d0 = d1;
        d1 = d2;
    }
}

} // namespace spice
