#pragma once

#include "spice/spk_segment_reader.h"

#include <vector>

namespace spice {

// SPK type 18: packets at increasing epochs interpolated over a sliding
// window, followed by the N epochs, a directory of every 100th, the subtype,
// the window size and N. Subtype 0 packets hold a position with the velocity
// for its Hermite interpolation, then a velocity with the acceleration for its
// own (12 numbers); subtype 1 packets a position and a velocity, each
// interpolated by Lagrange's formula on its own (6 numbers). The mini-segments
// of type 19 add subtype 2: a position and a velocity, the position Hermite
// interpolated with that velocity and the velocity its derivative. The window holds
// at most half its nominal size on either side of the request time and is cut
// short at the ends of the packets rather than moved.
class SlidingWindowSegmentReader : public SpkSegmentReader {
public:
    // Windows are capped: interpolation of higher order is numerically meaningless.
    static constexpr int kMaxWindow = 28;
    static constexpr int kMaxPiecewiseSubtype = 2;

    // Null after signalling an error when the layout is not sound or the
    // subtype is above `maxSubtype` (1 for type 18, 2 for type 19).
    static std::unique_ptr<SlidingWindowSegmentReader> open(const DafArray& array, int maxSubtype = 1);

    bool state(double et, double state[6]) override;

    double firstEpoch() const { return m_epochs.front(); }
    double lastEpoch() const { return m_epochs.back(); }

private:
    explicit SlidingWindowSegmentReader(const DafArray& array)
        : m_array(array)
    {
    }

    DafArray m_array;
    int m_subtype = 0;
    int m_packetSize = 0;
    int m_window = 0;
    std::vector<double> m_epochs;
    std::int64_t m_loadedFirst = -1;
    std::int64_t m_loadedCount = 0;
    std::vector<double> m_packets;
    std::vector<double> m_work;
};

// The packets [first, first + count) of the sliding window of nominal size
// `window` among `total` packets, `upper` of whose epochs are not after the
// request time: up to window/2 on each side of it, cut short at both ends.
void slidingWindow(std::int64_t upper, std::int64_t total, int window, std::int64_t& first, std::int64_t& count);

} // namespace spice
