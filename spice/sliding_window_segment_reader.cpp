/*
 * Evaluates SPK segments of discrete packets by putting a polynomial through the few packets
 * around the request time. The open step checks the layout and reads all the epochs into memory,
 * while the packets stay in the file until a state is asked for. Each request finds its place
 * among the epochs, picks a window, reads it unless it is the one already held, and interpolates
 * axis by axis. The held window and the scratch space are overwritten by these calls, so one
 * reader must not serve two threads at once.
 */
#include "spice/sliding_window_segment_reader.h"

#include "spice/polynomial_interpolation.h"
#include "spice/text_utilities.h"

#include <algorithm>
#include <cmath>

namespace spice {

std::unique_ptr<SlidingWindowSegmentReader> SlidingWindowSegmentReader::open(const DafArray& array, int maxSubtype)
{
    std::unique_ptr<SlidingWindowSegmentReader> reader(new SlidingWindowSegmentReader(array));
    std::int64_t subtype = 0;
    std::int64_t window = 0;
    std::int64_t count = 0;
    if (!array.readCountFromEnd(3, 0, maxSubtype, "subtype", subtype)
        || !array.readCountFromEnd(2, 2, kMaxWindow, "window size", window)
        || !array.readCountFromEnd(1, 1, array.size() / 7, "packet count", count)) {
        return nullptr;
    }
    reader->m_subtype = static_cast<int>(subtype);
    reader->m_packetSize = subtype == 0 ? 12 : 6;
    reader->m_window = static_cast<int>(window);
    // The packets with one epoch each, a directory entry for each full hundred epochs before the
    // last, and the three closing numbers. For 101 packets of subtype 1 that is 707 + 1 + 3 = 711
    // words; for 100 the directory is empty and it is 703.
    const std::int64_t needed = count * (reader->m_packetSize + 1) + (count - 1) / 100 + 3;
    if (needed > array.size()) {
        array.invalid(std::to_string(count) + " packets of subtype " + std::to_string(subtype)
            + " and their epochs need " + std::to_string(needed) + " words, but it has "
            + std::to_string(array.size()));
        return nullptr;
    }
    reader->m_epochs.resize(static_cast<std::size_t>(count));
    if (!array.read(count * reader->m_packetSize, count, reader->m_epochs.data())) {
        return nullptr;
    }
    // Strict increase keeps the binary search in state() valid and rules out equal epochs, whose
    // zero spacing would be a divisor in the interpolation.
    for (std::size_t i = 0; i < reader->m_epochs.size(); ++i) {
        if (!std::isfinite(reader->m_epochs[i]) || (i > 0 && !(reader->m_epochs[i] > reader->m_epochs[i - 1]))) {
            array.invalid("its epoch " + std::to_string(i + 1) + " (" + formatDouble(reader->m_epochs[i])
                + ") does not follow the one before");
            return nullptr;
        }
    }
    reader->m_packets.resize(static_cast<std::size_t>(window * reader->m_packetSize));
    reader->m_work.resize(static_cast<std::size_t>(4 * window));
    return reader;
}

bool SlidingWindowSegmentReader::state(double et, double state[6])
{
    const std::int64_t total = static_cast<std::int64_t>(m_epochs.size());
    const std::int64_t upper = std::upper_bound(m_epochs.begin(), m_epochs.end(), et) - m_epochs.begin();
    std::int64_t first = 0;
    std::int64_t count = 0;
    slidingWindow(upper, total, m_window, first, count);
    if (first != m_loadedFirst || count != m_loadedCount) {
        // Forgotten before the read, so that a read that fails partway cannot leave a mixed buffer
        // that passes for the old window.
        m_loadedFirst = -1;
        if (!m_array.read(first * m_packetSize, count * m_packetSize, m_packets.data())) {
            return false;
        }
        m_loadedFirst = first;
        m_loadedCount = count;
    }
    const double* epochs = m_epochs.data() + first;
    const double* packets = m_packets.data();
    const int n = static_cast<int>(count);
    for (int i = 0; i < 3; ++i) {
        if (m_subtype == 2) {
            interpolateHermite(
                epochs, packets + i, packets + 3 + i, m_packetSize, n, et, state[i], state[i + 3], m_work.data());
        } else if (m_subtype == 0) {
            double unused = 0.0;
            interpolateHermite(
                epochs, packets + i, packets + 3 + i, m_packetSize, n, et, state[i], unused, m_work.data());
            interpolateHermite(
                epochs, packets + 6 + i, packets + 9 + i, m_packetSize, n, et, state[i + 3], unused, m_work.data());
        } else {
            state[i] = interpolateLagrange(epochs, packets + i, m_packetSize, n, et, m_work.data());
            state[i + 3] = interpolateLagrange(epochs, packets + 3 + i, m_packetSize, n, et, m_work.data());
        }
    }
    return true;
}

void slidingWindow(std::int64_t upper, std::int64_t total, int window, std::int64_t& first, std::int64_t& count)
{
    // Past the last epoch the last window/2 packets remain.
    const std::int64_t half = window / 2;
    // With a window of 8 and 100 packets, upper 50 gives 46 to 54, all 8 packets; upper 0 gives 0
    // to 4 and upper 100 gives 96 to 100, 4 packets each. An odd window takes its extra packet
    // after the request time.
    first = std::max<std::int64_t>(0, std::min(upper, total) - half);
    const std::int64_t last = std::min(total, std::max<std::int64_t>(upper, 0) + (window - half));
    // At least one packet is kept: with window 1 and upper equal to a total of 10, first and last
    // are both 10, and the result is the one packet at 9.
    count = std::max<std::int64_t>(last - first, 1);
    if (first + count > total) {
        first = total - count;
    }
}

} // namespace spice
