#include "spice/modified_difference_segment_reader.h"

#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

namespace {

// Record layout for D terms: the final epoch, D step sizes, position and
// velocity interleaved (x, vx, y, vy, z, vz), 3·D differences (D per
// coordinate), the maximum integration order plus 1 and the order of each
// coordinate.
constexpr int kStepSizes = 1;

struct RecordLayout {
    explicit RecordLayout(int terms)
        : referenceState(kStepSizes + terms)
        , differences(referenceState + 6)
        , maxOrderPlusOne(differences + 3 * terms)
        , orders(maxOrderPlusOne + 1)
    {
    }
    int referenceState;
    int differences;
    int maxOrderPlusOne;
    int orders;
};

bool wholeNumberIn(double value, int low, int high, int& result)
{
    if (!(value >= low && value <= high) || std::floor(value) != value) {
        return false;
    }
    result = static_cast<int>(value);
    return true;
}

} // namespace

std::unique_ptr<ModifiedDifferenceSegmentReader> ModifiedDifferenceSegmentReader::open(int type, const DafArray& array)
{
    // Type 21 keeps its record size before the count: 4·D + 11 words for D terms.
    int terms = kType1Terms;
    const std::int64_t trailer = type == 21 ? 2 : 1;
    if (type == 21) {
        std::int64_t recordSize = 0;
        if (!array.readCountFromEnd(2, 4 * kType1Terms + 11, kMaxRecordSize, "difference line size", recordSize)) {
            return nullptr;
        }
        if ((recordSize - 11) % 4 != 0) {
            array.invalid(
                "its difference line size " + std::to_string(recordSize) + " is not 4 times a number of terms plus 11");
            return nullptr;
        }
        terms = static_cast<int>((recordSize - 11) / 4);
    }
    std::unique_ptr<ModifiedDifferenceSegmentReader> reader(new ModifiedDifferenceSegmentReader(array, terms));
    const std::int64_t recordSize = reader->m_recordSize;
    std::int64_t count = 0;
    if (!array.readCountFromEnd(1, 1, array.size() / (recordSize + 1), "record count", count)) {
        return nullptr;
    }
    if (count * (recordSize + 1) + count / 100 + trailer > array.size()) {
        array.invalid(std::to_string(count) + " records, their epochs and directory need more than its "
            + std::to_string(array.size()) + " words");
        return nullptr;
    }
    reader->m_finalEpochs.resize(static_cast<std::size_t>(count));
    if (!array.read(count * recordSize, count, reader->m_finalEpochs.data())) {
        return nullptr;
    }
    return reader;
}

bool ModifiedDifferenceSegmentReader::state(double et, double state[6])
{
    // The first record whose final epoch is not before et; past the last one, the last.
    const auto found = std::lower_bound(m_finalEpochs.begin(), m_finalEpochs.end(), et);
    const std::int64_t index = std::min<std::int64_t>(found - m_finalEpochs.begin(), m_finalEpochs.size() - 1);
    if (index != m_loadedRecord) {
        m_loadedRecord = -1;
        if (!m_array.read(index * m_recordSize, m_recordSize, m_record.data())) {
            return false;
        }
        m_loadedRecord = index;
    }
    if (!evaluateDifferenceLine(m_record.data(), m_terms, et, state)) {
        const RecordLayout layout(m_terms);
        return m_array.invalid("record " + std::to_string(index + 1) + " gives the integration orders "
            + formatDouble(m_record[layout.maxOrderPlusOne]) + " (maximum plus 1) and "
            + formatDouble(m_record[layout.orders]) + ", " + formatDouble(m_record[layout.orders + 1]) + ", "
            + formatDouble(m_record[layout.orders + 2]));
    }
    return true;
}

bool evaluateDifferenceLine(const double* record, int terms, double et, double state[6])
{
    constexpr int kMaxTerms = ModifiedDifferenceSegmentReader::kMaxTerms;
    if (terms < 1 || terms > kMaxTerms) {
        return false;
    }
    const RecordLayout layout(terms);
    int maxOrderPlusOne = 0;
    int orders[3] = {};
    if (!wholeNumberIn(record[layout.maxOrderPlusOne], 2, terms + 1, maxOrderPlusOne)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!wholeNumberIn(record[layout.orders + i], 0, maxOrderPlusOne - 1, orders[i])) {
            return false;
        }
    }
    const double* stepSizes = record + kStepSizes;
    const double delta = et - record[0];

    // Integration coefficients of the difference line, 1-based as in its
    // description: fc and wc from the step sizes, then w reduced order by
    // order until it integrates the acceleration twice (position), and once
    // more for the velocity.
    double fc[kMaxTerms + 2] = {};
    double wc[kMaxTerms + 2] = {};
    double w[kMaxTerms + 3] = {};
    fc[1] = 1.0;
    double tp = delta;
    for (int j = 1; j <= maxOrderPlusOne - 2; ++j) {
        fc[j + 1] = tp / stepSizes[j - 1];
        wc[j] = delta / stepSizes[j - 1];
        tp = delta + stepSizes[j - 1];
    }
    for (int j = 1; j <= maxOrderPlusOne; ++j) {
        w[j] = 1.0 / j;
    }
    int ks = maxOrderPlusOne - 1;
    int ks1 = ks - 1;
    int jx = 0;
    while (ks >= 2) {
        ++jx;
        for (int j = 1; j <= jx; ++j) {
            w[j + ks] = fc[j + 1] * w[j + ks1] - wc[j] * w[j + ks];
        }
        ks = ks1;
        --ks1;
    }
    // The differences of coordinate i weighted by w from index ks on.
    auto weightedSum = [&](int i) {
        const double* differences = record + layout.differences + terms * i;
        double sum = 0.0;
        for (int j = orders[i]; j >= 1; --j) {
            sum += differences[j - 1] * w[j + ks];
        }
        return sum;
    };
    for (int i = 0; i < 3; ++i) {
        const double position = record[layout.referenceState + 2 * i];
        const double velocity = record[layout.referenceState + 2 * i + 1];
        state[i] = position + delta * (velocity + delta * weightedSum(i));
    }
    for (int j = 1; j <= jx; ++j) {
        w[j + ks] = fc[j + 1] * w[j + ks1] - wc[j] * w[j + ks];
    }
    --ks;
    for (int i = 0; i < 3; ++i) {
        state[i + 3] = record[layout.referenceState + 2 * i + 1] + delta * weightedSum(i);
    }
    return true;
}

} // namespace spice
