#pragma once

#include "spice/spk_segment_reader.h"

#include <array>
#include <vector>

namespace spice {

// SPK types 1 and 21: modified difference arrays, records each valid up to
// its final epoch, followed by the N final epochs, a directory of every 100th
// epoch and (type 21 only) the record size, then N. A record of D terms holds
// 4·D + 11 numbers; type 1 has D = 15 (71 numbers), type 21 any D from 15 to
// kMaxTerms.
class ModifiedDifferenceSegmentReader : public SpkSegmentReader {
public:
    static constexpr int kType1Terms = 15;
    // The largest difference line the toolkit's type-21 writer makes.
    static constexpr int kMaxTerms = 25;
    static constexpr int kMaxRecordSize = 4 * kMaxTerms + 11;

    // Null after signalling an error when the layout is not sound.
    static std::unique_ptr<ModifiedDifferenceSegmentReader> open(int type, const DafArray& array);

    bool state(double et, double state[6]) override;

private:
    ModifiedDifferenceSegmentReader(const DafArray& array, int terms)
        : m_array(array)
        , m_terms(terms)
        , m_recordSize(4 * terms + 11)
    {
    }

    DafArray m_array;
    int m_terms;
    int m_recordSize;
    std::vector<double> m_finalEpochs;
    std::int64_t m_loadedRecord = -1;
    std::array<double, kMaxRecordSize> m_record {};
};

// Evaluates one difference line record of `terms` terms (15 to
// ModifiedDifferenceSegmentReader::kMaxTerms) at `et`; false when the record's
// integration orders are out of range (then `state` is untouched).
bool evaluateDifferenceLine(const double* record, int terms, double et, double state[6]);

} // namespace spice
