#pragma once

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <vector>

namespace testsupport {

// The words of small C-kernel segments, to be written with DafWriter. Attitudes
// are given as the quaternion of the C-matrix (base frame into the structure's
// axes) and angular velocities in the base frame, radians per second.

// One interval of constant angular velocity (CK type 2), in encoded SCLK ticks.
struct ConstantRateInterval {
    double start;
    double stop;
    Eigen::Quaterniond attitudeAtStart;
    Eigen::Vector3d angularVelocity;
    double secondsPerTick;
};
std::vector<double> constantRateWords(const std::vector<ConstantRateInterval>& intervals);

// One pointing instance (CK type 3).
struct PointingInstance {
    double ticks;
    Eigen::Quaterniond attitude;
    Eigen::Vector3d angularVelocity = Eigen::Vector3d::Zero();
};
// Instances in time order, grouped into intervals that start at the given instances' ticks.
std::vector<double> interpolatedPointingWords(
    const std::vector<PointingInstance>& instances, const std::vector<double>& intervalStarts, bool withRates);

// Instances in time order as discrete pointing (CK type 1).
std::vector<double> discretePointingWords(const std::vector<PointingInstance>& instances, bool withRates);

// One packet of a sliding-window segment (CK type 5): attitude, its rate of
// change per second, angular velocity and angular acceleration, of which each
// subtype writes its own.
struct PointingPacket {
    double ticks;
    Eigen::Quaterniond attitude;
    Eigen::Vector4d attitudeRate = Eigen::Vector4d::Zero();
    Eigen::Vector3d angularVelocity = Eigen::Vector3d::Zero();
    Eigen::Vector3d angularAcceleration = Eigen::Vector3d::Zero();
};
// Packets in time order, grouped into intervals that start at the given packets' ticks.
std::vector<double> slidingWindowPointingWords(const std::vector<PointingPacket>& packets,
    const std::vector<double>& intervalStarts, int subtype, int window, double secondsPerTick);

// One mini-segment of a piecewise segment (CK type 6): its packets in time
// order, padding included.
struct PointingMiniSegment {
    std::vector<PointingPacket> packets;
    int subtype;
    int window;
    double secondsPerTick;
};
// Mini-segments with their N + 1 interval boundaries (ticks) and the flag that
// gives a common boundary to the later interval (1) or the earlier one (0).
std::vector<double> piecewisePointingWords(
    const std::vector<PointingMiniSegment>& miniSegments, const std::vector<double>& boundaries, int laterOnBoundary);

} // namespace testsupport
