#pragma once

#include "spice/spk_segment_reader.h"

#include <vector>

namespace spice {

// SPK types 2 and 3: records of Chebyshev coefficients over equal intervals,
// for the position (type 2, velocity by differentiation) or for position and
// velocity (type 3). The array ends with INIT, INTLEN, RSIZE and N.
class ChebyshevSegmentReader : public SpkSegmentReader {
public:
    // Null after signalling an error when the directory is not sound.
    static std::unique_ptr<ChebyshevSegmentReader> open(int type, const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    ChebyshevSegmentReader(const DafArray& array, int components)
        : m_array(array)
        , m_components(components)
    {
    }

    DafArray m_array;
    int m_components;
    double m_initialEpoch = 0.0;
    double m_intervalLength = 0.0;
    std::int64_t m_recordSize = 0;
    std::int64_t m_recordCount = 0;
    std::int64_t m_loadedRecord = -1;
    std::vector<double> m_record;
};

// The value and derivative with respect to s of sum c[k] T_k(s), k < count.
void evaluateChebyshev(const double* coefficients, std::int64_t count, double s, double& value, double& derivative);

} // namespace spice
