#pragma once

#include "spice/spk_segment_reader.h"

#include <array>
#include <vector>

namespace spice {

// SPK type 1: modified difference arrays, records of 71 numbers each valid up
// to its final epoch, followed by the N final epochs, a directory of every
// 100th epoch and N.
class ModifiedDifferenceSegmentReader : public SpkSegmentReader {
public:
    static constexpr std::int64_t kRecordSize = 71;

    // Null after signalling an error when the layout is not sound.
    static std::unique_ptr<ModifiedDifferenceSegmentReader> open(const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    explicit ModifiedDifferenceSegmentReader(const DafArray& array)
        : m_array(array)
    {
    }

    DafArray m_array;
    std::vector<double> m_finalEpochs;
    std::int64_t m_loadedRecord = -1;
    std::array<double, kRecordSize> m_record {};
};

// Evaluates one difference line record at `et`; false when the record's
// integration orders are out of range (then `state` is untouched).
bool evaluateDifferenceLine(const double record[71], double et, double state[6]);

} // namespace spice
