#pragma once

#include "spice/ck_segment_reader.h"

#include <limits>
#include <vector>

namespace spice {

// CK type 5: packets at strictly increasing times, grouped into interpolation
// intervals, interpolated over a sliding window that never reaches across an
// interval's ends. The array holds the N packets, their N times, a directory
// of every 100th time, the interval start times (each the time of a packet)
// with their directory, then the clock's seconds per tick, the subtype, the
// window size, the interval count and N. By subtype, a packet holds
//  0: a quaternion and its derivative (Hermite; rate from the derivative),
//  1: a quaternion (Lagrange; rate from the polynomial's derivative),
//  2: a quaternion, its derivative, the angular velocity and the angular
//     acceleration (Hermite, attitude and rate each on its own),
//  3: a quaternion and the angular velocity (Lagrange, each on its own).
// Derivatives are per second; the interpolated quaternion is made unit.
class SlidingWindowPointingReader : public CkSegmentReader {
public:
    static constexpr int kMaxWindow = 28;

    // Null after signalling an error when the layout is not sound.
    static std::unique_ptr<SlidingWindowPointingReader> open(const DafArray& array);
    // A mini-segment of CK type 6: the same packets, times and directory, then
    // the clock rate, subtype, window size and packet count, with no
    // interpolation intervals. It gives pointing from `start` to `stop` but
    // not past its last packet; packets outside that span (padding) are
    // interpolated over but cover nothing.
    static std::unique_ptr<SlidingWindowPointingReader> openMiniSegment(
        const DafArray& array, double start, double stop);

    LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing) override;

    double firstTime() const { return m_times.front(); }
    double lastTime() const { return m_times.back(); }

private:
    explicit SlidingWindowPointingReader(const DafArray& array)
        : m_array(array)
    {
    }

    // The layout with (type 5) or without (mini-segment) interpolation intervals.
    static std::unique_ptr<SlidingWindowPointingReader> openLayout(const DafArray& array, bool withIntervals);

    // Reads the window's packets, per tick where they hold derivatives, with
    // each quaternion on the side of the first one's sign; false after signalling an error.
    bool loadWindow(std::int64_t first, std::int64_t count);

    DafArray m_array;
    int m_subtype = 0;
    int m_packetSize = 0;
    int m_window = 0;
    double m_secondsPerTick = 0.0;
    std::vector<double> m_times;
    // The index of the first packet of each interpolation interval.
    std::vector<std::int64_t> m_intervalFirst;
    // Where a mini-segment gives pointing; unbounded for type 5.
    double m_coverageStart = -std::numeric_limits<double>::infinity();
    double m_coverageStop = std::numeric_limits<double>::infinity();
    std::int64_t m_loadedFirst = -1;
    std::int64_t m_loadedCount = 0;
    std::vector<double> m_packets;
    std::vector<double> m_work;
};

} // namespace spice
