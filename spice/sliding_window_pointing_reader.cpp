/*
 * Serves spacecraft attitude and angular velocity from time-tagged quaternion packets,
 * interpolated over a small window of them. openLayout() checks the segment's shape, keeps the
 * times and interval starts in memory and sizes the buffers; packets are read only on request.
 * pointing() finds the interval, picks a window inside it, has loadWindow() fetch and normalise
 * the packets, then interpolates. The loaded window and the scratch buffer are members that
 * requests overwrite, so one reader must not serve two requests at once.
 */
#include "spice/sliding_window_pointing_reader.h"

#include "spice/polynomial_interpolation.h"
#include "spice/sliding_window_segment_reader.h"
#include "spice/text_utilities.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace spice {

namespace {

// Words per packet, indexed by subtype. Subtypes 0 and 2 hold a quaternion and its derivative, 1
// and 3 the quaternion alone; 2 and 3 add angular velocity, and 2 its derivative as well.
constexpr int kPacketSizes[] = { 8, 4, 14, 7 };

// The angular velocity in the base frame of the C-matrix of the unit
// quaternion q changing at dq: the structure's axes Cᵀ = M(q*) turn as
// d(q*)/dt = ½ ω q*, so ω = 2 (dq)* q.
Eigen::Vector3d angularVelocityOf(const Eigen::Quaterniond& q, const Eigen::Quaterniond& dq)
{
    // Only the vector part is taken: the scalar part is the dot product of q and dq, which is zero
    // when q keeps unit length.
    return 2.0 * (dq.conjugate() * q).vec();
}

} // namespace

std::unique_ptr<SlidingWindowPointingReader> SlidingWindowPointingReader::open(const DafArray& array)
{
    return openLayout(array, true);
}

std::unique_ptr<SlidingWindowPointingReader> SlidingWindowPointingReader::openMiniSegment(
    const DafArray& array, double start, double stop)
{
    std::unique_ptr<SlidingWindowPointingReader> reader = openLayout(array, false);
    // Only the start has to be covered. Packets that end before the stop are accepted, and
    // pointing() then answers Missing after the last one.
    if (reader && !(reader->m_times.front() <= start && start < stop)) {
        array.invalid("its first time (" + formatDouble(reader->m_times.front()) + ") is after its interval's start ("
            + formatDouble(start) + "), or the interval is empty");
        return nullptr;
    }
    if (reader) {
        // Padding packets outside this range still shape the interpolation, but requests there are
        // turned down.
        reader->m_coverageStart = start;
        reader->m_coverageStop = stop;
    }
    return reader;
}

std::unique_ptr<SlidingWindowPointingReader> SlidingWindowPointingReader::openLayout(
    const DafArray& array, bool withIntervals)
{
    std::unique_ptr<SlidingWindowPointingReader> reader(new SlidingWindowPointingReader(array));
    // The last words: [intervals,] window, subtype, clock rate before the count.
    const std::int64_t tail = withIntervals ? 5 : 4;
    const std::int64_t intervalWords = withIntervals ? 1 : 0;
    std::int64_t subtype = 0;
    std::int64_t window = 0;
    std::int64_t intervals = 1;
    std::int64_t count = 0;
    double secondsPerTick = 0.0;
    // The order matters: the packet count is read first because it limits the number of intervals.
    // It is itself limited to a fifth of the words, as the smallest packet has 4 and its time adds
    // one.
    if (!array.readCountFromEnd(1, 1, array.size() / 5, "packet count", count)
        || (withIntervals && !array.readCountFromEnd(2, 1, count, "number of interpolation intervals", intervals))
        || !array.readCountFromEnd(2 + intervalWords, 2, kMaxWindow, "window size", window)
        || !array.readCountFromEnd(3 + intervalWords, 0, 3, "subtype", subtype)
        || !array.readFromEnd(4 + intervalWords, secondsPerTick)) {
        return nullptr;
    }
    if (!std::isfinite(secondsPerTick) || !(secondsPerTick > 0.0)) {
        array.invalid("its clock rate (" + formatDouble(secondsPerTick) + " seconds per tick) is not above zero");
        return nullptr;
    }
    reader->m_subtype = static_cast<int>(subtype);
    // The range check on the subtype above keeps this index within the table.
    reader->m_packetSize = kPacketSizes[subtype];
    reader->m_window = static_cast<int>(window);
    reader->m_secondsPerTick = secondsPerTick;
    const std::int64_t timesOffset = count * reader->m_packetSize;
    // The times are followed by a directory with an entry for every 100th: 100 times have none,
    // 101 have one.
    const std::int64_t startsOffset = timesOffset + count + (count - 1) / 100;
    const std::int64_t expected
        = startsOffset + (withIntervals ? intervals + (intervals - 1) / 100 : 0) + tail;
    // The size must match exactly. Ten packets of subtype 3 without intervals take 70 words, 10
    // times and 4 closing words, 84 in all.
    if (expected != array.size()) {
        array.invalid(std::to_string(count) + " packets of subtype " + std::to_string(subtype)
            + (withIntervals ? " in " + std::to_string(intervals) + " intervals" : std::string()) + " need "
            + std::to_string(expected) + " words, but it has " + std::to_string(array.size()));
        return nullptr;
    }

    std::vector<double>& times = reader->m_times;
    times.resize(static_cast<std::size_t>(count));
    if (!array.read(timesOffset, count, times.data())) {
        return nullptr;
    }
    // Strictly rising times are needed by the binary searches and by the interpolation, which
    // divides by their differences.
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (!std::isfinite(times[i]) || (i > 0 && !(times[i] > times[i - 1]))) {
            array.invalid("its time " + std::to_string(i + 1) + " (" + formatDouble(times[i])
                + ") does not follow the one before");
            return nullptr;
        }
    }
    if (!withIntervals) {
        // One interval over every packet, padding included.
        reader->m_intervalFirst.push_back(0);
    }
    std::vector<double> starts(static_cast<std::size_t>(withIntervals ? intervals : 0));
    if (!starts.empty() && !array.read(startsOffset, intervals, starts.data())) {
        return nullptr;
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // A start must equal a packet's time, and the first start the first packet's. Times 10,
        // 20, 30, 40 with starts 10 and 30 give first packets 0 and 2.
        const auto found = std::lower_bound(times.begin(), times.end(), starts[i]);
        if (found == times.end() || *found != starts[i] || (i > 0 && !(starts[i] > starts[i - 1]))
            || (i == 0 && found != times.begin())) {
            array.invalid("its interval start " + std::to_string(i + 1) + " (" + formatDouble(starts[i])
                + ") is not the time of a packet after the last interval's start");
            return nullptr;
        }
        reader->m_intervalFirst.push_back(found - times.begin());
    }
    reader->m_packets.resize(static_cast<std::size_t>(window * reader->m_packetSize));
    // Hermite interpolation needs four values per packet, the largest demand of the routines used
    // here.
    reader->m_work.resize(static_cast<std::size_t>(4 * window));
    return reader;
}

// Makes m_packets hold `count` packets from `first`, ready for interpolation; count must not
// exceed m_window, for which the buffer was sized.
bool SlidingWindowPointingReader::loadWindow(std::int64_t first, std::int64_t count)
{
    if (first == m_loadedFirst && count == m_loadedCount) {
        return true;
    }
    // Forgets the old window before the buffer is overwritten, so that a failure below cannot
    // leave half-prepared packets that pass for a loaded window.
    m_loadedFirst = -1;
    if (!m_array.read(first * m_packetSize, count * m_packetSize, m_packets.data())) {
        return false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        double* packet = m_packets.data() + i * m_packetSize;
        if (!std::all_of(packet, packet + m_packetSize, [](double v) { return std::isfinite(v); })) {
            return m_array.invalid("its packet " + std::to_string(first + i + 1) + " holds a value that is not finite");
        }
        // q and −q are one attitude; interpolating across a sign change would pass through zero.
        const double* reference = m_packets.data();
        // Each packet is compared with the window's first, whose product with itself is not
        // negative, so the first keeps its sign. Against (1, 0, 0, 0), the packet (-0.8, 0, 0,
        // 0.6) has product -0.8 and becomes (0.8, 0, 0, -0.6).
        const double dot = packet[0] * reference[0] + packet[1] * reference[1] + packet[2] * reference[2]
            + packet[3] * reference[3];
        // The quaternion's derivative changes sign with it. Angular velocity stays as it is, since
        // both signs describe the same motion.
        const int signedWords = m_subtype == 0 || m_subtype == 2 ? 8 : 4;
        if (dot < 0.0) {
            std::transform(packet, packet + signedWords, packet, [](double v) { return -v; });
        }
        // Derivatives per tick, as the interpolation runs over ticks.
        if (m_subtype == 0 || m_subtype == 2) {
            std::transform(packet + 4, packet + 8, packet + 4, [this](double v) { return v * m_secondsPerTick; });
        }
        if (m_subtype == 2) {
            std::transform(packet + 11, packet + 14, packet + 11, [this](double v) { return v * m_secondsPerTick; });
        }
    }
    m_loadedFirst = first;
    m_loadedCount = count;
    return true;
}

LinkStatus SlidingWindowPointingReader::pointing(double ticks, const SpacecraftClock& /*clock*/, Pointing& pointing)
{
    // NaN fails this test too.
    if (!(ticks >= m_coverageStart && ticks <= m_coverageStop)) {
        return LinkStatus::Missing;
    }
    // The interval whose start is the last at or before the request, and its packets [begin, end).
    std::int64_t interval = -1;
    // Binary search for the last start not after the request. With starts at 10 and 30 and a
    // request at 25, the middle start 30 is too late, then 10 fits, which leaves interval 0.
    for (std::int64_t low = 0, high = static_cast<std::int64_t>(m_intervalFirst.size()); low < high;) {
        const std::int64_t middle = low + (high - low) / 2;
        if (m_times[static_cast<std::size_t>(m_intervalFirst[static_cast<std::size_t>(middle)])] <= ticks) {
            interval = middle;
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (interval < 0) {
        return LinkStatus::Missing;
    }
    const std::int64_t begin = m_intervalFirst[static_cast<std::size_t>(interval)];
    const std::int64_t end = interval + 1 < static_cast<std::int64_t>(m_intervalFirst.size())
        ? m_intervalFirst[static_cast<std::size_t>(interval + 1)]
        : static_cast<std::int64_t>(m_times.size());
    // With packets at 10 and 20 in that interval, a request at 25 lies past its last packet and
    // ends here.
    if (ticks > m_times[static_cast<std::size_t>(end - 1)]) {
        // In the gap after the interval: no extrapolation.
        return LinkStatus::Missing;
    }
    const double* times = m_times.data() + begin;
    // The number of the interval's packets at or before the request, at least 1 because the
    // interval starts no later.
    const std::int64_t upper = std::upper_bound(times, times + (end - begin), ticks) - times;
    std::int64_t first = 0;
    std::int64_t count = 0;
    slidingWindow(upper, end - begin, m_window, first, count);
    // The window was chosen with indices counted from the interval's start; loadWindow() and the
    // times count from the segment's.
    first += begin;
    if (!loadWindow(first, count)) {
        return LinkStatus::Failed;
    }

    const double* epochs = m_times.data() + first;
    const double* packets = m_packets.data();
    const int n = static_cast<int>(count);
    double q[4];
    double dq[4];
    for (int k = 0; k < 4; ++k) {
        if (m_subtype == 0 || m_subtype == 2) {
            // Each component is interpolated by itself, with the packet size as the stride from
            // one packet to the next. The derivative comes out per tick.
            interpolateHermite(epochs, packets + k, packets + 4 + k, m_packetSize, n, ticks, q[k], dq[k], m_work.data());
        } else {
            interpolateLagrange(epochs, packets + k, m_packetSize, n, ticks, q[k], dq[k], m_work.data());
        }
    }
    const Eigen::Quaterniond raw(q[0], q[1], q[2], q[3]);
    const double norm = raw.norm();
    // Separate interpolation does not keep unit length, and components can even cancel to zero,
    // which has no direction to scale back to.
    if (!std::isfinite(norm) || norm == 0.0) {
        m_array.invalid("its quaternions interpolate to zero near encoded SCLK " + formatDouble(ticks));
        return LinkStatus::Failed;
    }
    // The constructor above takes the scalar part first, while coeffs() stores it last; passing
    // coeffs() on whole keeps the order consistent.
    const Eigen::Quaterniond unit(raw.coeffs() / norm);
    pointing.cMatrix = unit.toRotationMatrix();

    // These subtypes carry angular velocity in their packets, so it is interpolated directly and
    // dq goes unused.
    if (m_subtype == 2 || m_subtype == 3) {
        for (int k = 0; k < 3; ++k) {
            double unused = 0.0;
            const int offset = m_subtype == 2 ? 8 : 4;
            if (m_subtype == 2) {
                interpolateHermite(epochs, packets + offset + k, packets + offset + 3 + k, m_packetSize, n, ticks,
                    pointing.angularVelocity[k], unused, m_work.data());
            } else {
                pointing.angularVelocity[k]
                    = interpolateLagrange(epochs, packets + offset + k, m_packetSize, n, ticks, m_work.data());
            }
        }
        return LinkStatus::Linked;
    }
    // The derivative of q / |q|, per second.
    const Eigen::Quaterniond rawRate(dq[0], dq[1], dq[2], dq[3]);
    // Removes the part of the rate along the quaternion, which only changes its length, then
    // divides by the length. Dividing by seconds per tick as well turns 0.1 per tick at 0.5
    // seconds per tick into 0.2 per second.
    const Eigen::Quaterniond unitRate(
        (rawRate.coeffs() - unit.coeffs() * unit.coeffs().dot(rawRate.coeffs())) / (norm * m_secondsPerTick));
    pointing.angularVelocity = angularVelocityOf(unit, unitRate);
    return LinkStatus::Linked;
}

} // namespace spice
