/*
 * Flattens pointing data into the run of doubles that forms one segment. The attitude records go
 * first, while the times are gathered aside and follow as a block, then come directories and
 * interval data, and last the counts and parameters, except for constant-rate intervals, which
 * store no count. The helpers append to the caller's vector, so the order of the calls is the
 * layout. Input is written in the order given, without sorting.
 */
#include "tests/support/ck_segment_words.h"

namespace testsupport {

namespace {

// Scalar first. Eigen's own coefficient storage runs x, y, z, w, so the components are named one
// by one instead of copied as a block.
void appendQuaternion(std::vector<double>& words, const Eigen::Quaterniond& q)
{
    words.insert(words.end(), { q.w(), q.x(), q.y(), q.z() });
}

void appendVector(std::vector<double>& words, const Eigen::Vector3d& v)
{
    words.insert(words.end(), { v.x(), v.y(), v.z() });
}

// Every 100th value (the 100th, 200th, ...), the directories of these segments.
void appendDirectory(std::vector<double>& words, const std::vector<double>& values)
{
    // A list whose length is an exact multiple of 100 gets no entry for its last value: 100 values
    // give none, 101 give one, 200 still one and 201 two.
    for (std::size_t i = 100; i < values.size(); i += 100) {
        words.push_back(values[i - 1]);
    }
}

// A sliding-window segment's packets, each with what its subtype stores, then their times and directory.
void appendPacketsAndTimes(std::vector<double>& words, const std::vector<PointingPacket>& packets, int subtype)
{
    std::vector<double> times;
    for (const PointingPacket& packet : packets) {
        appendQuaternion(words, packet.attitude);
        // Packet sizes follow from these three tests: 8 words for subtype 0, 4 for subtype 1, 14
        // for subtype 2 and 7 for subtype 3. The rate is copied as stored, so the caller must
        // order it like the attitude, scalar first.
        if (subtype == 0 || subtype == 2) {
            words.insert(words.end(), packet.attitudeRate.data(), packet.attitudeRate.data() + 4);
        }
        if (subtype == 2 || subtype == 3) {
            appendVector(words, packet.angularVelocity);
        }
        if (subtype == 2) {
            appendVector(words, packet.angularAcceleration);
        }
        times.push_back(packet.ticks);
    }
    words.insert(words.end(), times.begin(), times.end());
    appendDirectory(words, times);
}

} // namespace

// Each interval takes 8 words, followed by all starts and then all stops. N intervals therefore
// fill 10 N + (N - 1) / 100 words, and N follows from the segment's length: 101 intervals give
// 1011 words.
std::vector<double> constantRateWords(const std::vector<ConstantRateInterval>& intervals)
{
    std::vector<double> words;
    std::vector<double> starts;
    std::vector<double> stops;
    for (const ConstantRateInterval& interval : intervals) {
        appendQuaternion(words, interval.attitudeAtStart);
        appendVector(words, interval.angularVelocity);
        words.push_back(interval.secondsPerTick);
        starts.push_back(interval.start);
        stops.push_back(interval.stop);
    }
    words.insert(words.end(), starts.begin(), starts.end());
    words.insert(words.end(), stops.begin(), stops.end());
    // The directory holds midpoints between the 100th stop and the 101st start, and so on.
    for (std::size_t i = 100; i < intervals.size(); i += 100) {
        words.push_back(0.5 * (stops[i - 1] + starts[i]));
    }
    return words;
}

// The interval count comes before the instance count, both at the very end. Three instances with
// rates in one interval give 21 + 3 + 1 + 2 = 27 words.
std::vector<double> interpolatedPointingWords(
    const std::vector<PointingInstance>& instances, const std::vector<double>& intervalStarts, bool withRates)
{
    std::vector<double> words;
    std::vector<double> times;
    for (const PointingInstance& instance : instances) {
        appendQuaternion(words, instance.attitude);
        if (withRates) {
            appendVector(words, instance.angularVelocity);
        }
        times.push_back(instance.ticks);
    }
    words.insert(words.end(), times.begin(), times.end());
    appendDirectory(words, times);
    words.insert(words.end(), intervalStarts.begin(), intervalStarts.end());
    appendDirectory(words, intervalStarts);
    words.push_back(static_cast<double>(intervalStarts.size()));
    words.push_back(static_cast<double>(instances.size()));
    return words;
}

std::vector<double> discretePointingWords(const std::vector<PointingInstance>& instances, bool withRates)
{
    std::vector<double> words;
    std::vector<double> times;
    for (const PointingInstance& instance : instances) {
        appendQuaternion(words, instance.attitude);
        if (withRates) {
            appendVector(words, instance.angularVelocity);
        }
        times.push_back(instance.ticks);
    }
    words.insert(words.end(), times.begin(), times.end());
    // The directory holds midpoints between the 100th and 101st time, and so on.
    for (std::size_t i = 100; i < times.size(); i += 100) {
        // With ticks 0, 10, 20 and so on, the first entry is (990 + 1000) / 2 = 995.
        words.push_back(0.5 * (times[i - 1] + times[i]));
    }
    words.push_back(static_cast<double>(instances.size()));
    return words;
}

std::vector<double> slidingWindowPointingWords(const std::vector<PointingPacket>& packets,
    const std::vector<double>& intervalStarts, int subtype, int window, double secondsPerTick)
{
    std::vector<double> words;
    appendPacketsAndTimes(words, packets, subtype);
    words.insert(words.end(), intervalStarts.begin(), intervalStarts.end());
    appendDirectory(words, intervalStarts);
    words.insert(words.end(),
        { secondsPerTick, double(subtype), double(window), double(intervalStarts.size()), double(packets.size()) });
    return words;
}

std::vector<double> piecewisePointingWords(
    const std::vector<PointingMiniSegment>& miniSegments, const std::vector<double>& boundaries, int laterOnBoundary)
{
    std::vector<double> words;
    std::vector<double> pointers;
    for (const PointingMiniSegment& miniSegment : miniSegments) {
        // Taken before the packets are appended, as a word position counted from 1, so the first
        // pointer is 1.
        pointers.push_back(double(words.size() + 1));
        appendPacketsAndTimes(words, miniSegment.packets, miniSegment.subtype);
        words.insert(words.end(), { miniSegment.secondsPerTick, double(miniSegment.subtype),
                                      double(miniSegment.window), double(miniSegment.packets.size()) });
    }
    // One pointer more than there are mini-segments, just past the last one. Two mini-segments of
    // two subtype 1 packets take 8 + 2 + 4 = 14 words each, which gives pointers 1, 15 and 29.
    pointers.push_back(double(words.size() + 1));
    words.insert(words.end(), boundaries.begin(), boundaries.end());
    appendDirectory(words, boundaries);
    words.insert(words.end(), pointers.begin(), pointers.end());
    words.insert(words.end(), { double(laterOnBoundary), double(miniSegments.size()) });
    return words;
}

} // namespace testsupport
