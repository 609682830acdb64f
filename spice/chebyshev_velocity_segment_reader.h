#pragma once

#include "spice/spk_segment_reader.h"

#include <vector>

namespace spice {

// SPK type 20: records of Chebyshev coefficients for the velocity over equal
// intervals, each axis followed by its position at the interval's midpoint;
// the position at other times is that midpoint position plus the integral of
// the velocity. The array ends with DSCALE (km per distance unit), TSCALE
// (s per time unit of the velocity), the first record's start as a Julian
// date in two parts, INTLEN (days), RSIZE and N.
class ChebyshevVelocitySegmentReader : public SpkSegmentReader {
public:
    // Null after signalling an error when the directory is not sound.
    static std::unique_ptr<ChebyshevVelocitySegmentReader> open(const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    explicit ChebyshevVelocitySegmentReader(const DafArray& array)
        : m_array(array)
    {
    }

    DafArray m_array;
    double m_distanceScale = 0.0;
    double m_timeScale = 0.0;
    double m_initialEpoch = 0.0;
    double m_intervalLength = 0.0;
    std::int64_t m_recordSize = 0;
    std::int64_t m_recordCount = 0;
    std::int64_t m_loadedRecord = -1;
    std::vector<double> m_record;
};

// The value at s of sum c[k] T_k(s), k < count, and its integral from 0 to s.
void integrateChebyshev(const double* coefficients, std::int64_t count, double s, double& value, double& integral);

} // namespace spice
