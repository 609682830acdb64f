#pragma once

#include "spice/spk_segment_reader.h"

#include <vector>

namespace spice {

// SPK type 5: discrete states propagated as two-body orbits. Between two
// epochs the states propagated from both are blended with a cosine weight;
// before the first and after the last, the nearest state is propagated alone.
// The array holds N states, N epochs, a directory of every 100th epoch, GM and N.
class TwoBodySegmentReader : public SpkSegmentReader {
public:
    // Null after signalling an error when the layout is not sound.
    static std::unique_ptr<TwoBodySegmentReader> open(const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    explicit TwoBodySegmentReader(const DafArray& array)
        : m_array(array)
    {
    }

    bool propagate(std::int64_t index, double et, double state[6]) const;

    DafArray m_array;
    double m_gm = 0.0;
    std::vector<double> m_epochs;
};

} // namespace spice
