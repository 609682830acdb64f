#include "spice/modified_difference_segment_reader.h"

#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

namespace {

// A record holds 15 step sizes and 15 differences per coordinate.
constexpr int kMaxDifferences = 15;

// Record layout: the final epoch, 15 step sizes, position and velocity
// interleaved (x, vx, y, vy, z, vz), 45 differences (15 per coordinate), the
// maximum integration order plus 1 and the order of each coordinate.
constexpr int kStepSizes = 1;
constexpr int kReferenceState = 16;
constexpr int kDifferences = 22;
constexpr int kMaxOrderPlusOne = 67;
constexpr int kOrders = 68;

bool wholeNumberIn(double value, int low, int high, int& result)
{
    if (!(value >= low && value <= high) || std::floor(value) != value) {
        return false;
    }
    result = static_cast<int>(value);
    return true;
}

} // namespace

std::unique_ptr<ModifiedDifferenceSegmentReader> ModifiedDifferenceSegmentReader::open(const DafArray& array)
{
    std::unique_ptr<ModifiedDifferenceSegmentReader> reader(new ModifiedDifferenceSegmentReader(array));
    std::int64_t count = 0;
    if (!array.readCountFromEnd(1, 1, array.size() / (kRecordSize + 1), "record count", count)) {
        return nullptr;
    }
    if (count * (kRecordSize + 1) + count / 100 + 1 > array.size()) {
        array.invalid(std::to_string(count) + " records, their epochs and directory need more than its "
            + std::to_string(array.size()) + " words");
        return nullptr;
    }
    reader->m_finalEpochs.resize(static_cast<std::size_t>(count));
    if (!array.read(count * kRecordSize, count, reader->m_finalEpochs.data())) {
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
        if (!m_array.read(index * kRecordSize, kRecordSize, m_record.data())) {
            return false;
        }
        m_loadedRecord = index;
    }
    if (!evaluateDifferenceLine(m_record.data(), et, state)) {
        return m_array.invalid("record " + std::to_string(index + 1) + " gives the integration orders "
            + formatDouble(m_record[kMaxOrderPlusOne]) + " (maximum plus 1) and " + formatDouble(m_record[kOrders])
            + ", " + formatDouble(m_record[kOrders + 1]) + ", " + formatDouble(m_record[kOrders + 2]));
    }
    return true;
}

bool evaluateDifferenceLine(const double record[71], double et, double state[6])
{
    int maxOrderPlusOne = 0;
    int orders[3] = {};
    if (!wholeNumberIn(record[kMaxOrderPlusOne], 2, kMaxDifferences + 1, maxOrderPlusOne)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (!wholeNumberIn(record[kOrders + i], 0, maxOrderPlusOne - 1, orders[i])) {
            return false;
        }
    }
    const double* stepSizes = record + kStepSizes;
    const double delta = et - record[0];

    // Integration coefficients of the difference line, 1-based as in its
    // description: fc and wc from the step sizes, then w reduced order by
    // order until it integrates the acceleration twice (position), and once
    // more for the velocity.
    double fc[kMaxDifferences + 2] = {};
    double wc[kMaxDifferences + 2] = {};
    double w[kMaxDifferences + 3] = {};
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
        const double* differences = record + kDifferences + kMaxDifferences * i;
        double sum = 0.0;
        for (int j = orders[i]; j >= 1; --j) {
            sum += differences[j - 1] * w[j + ks];
        }
        return sum;
    };
    for (int i = 0; i < 3; ++i) {
        const double position = record[kReferenceState + 2 * i];
        const double velocity = record[kReferenceState + 2 * i + 1];
        state[i] = position + delta * (velocity + delta * weightedSum(i));
    }
    for (int j = 1; j <= jx; ++j) {
        w[j + ks] = fc[j + 1] * w[j + ks1] - wc[j] * w[j + ks];
    }
    --ks;
    for (int i = 0; i < 3; ++i) {
        state[i + 3] = record[kReferenceState + 2 * i + 1] + delta * weightedSum(i);
    }
    return true;
}

} // namespace spice
