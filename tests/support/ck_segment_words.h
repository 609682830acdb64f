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

} // namespace testsupport
