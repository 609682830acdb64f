/*
 * Chooses the reader for a segment's data type and gives the readers two shared tools: one turns a
 * stored quaternion into a C-matrix, the other searches sorted times by bisection. The tools read
 * or report through the segment's array, so their errors name the segment.
 */
#include "spice/ck_segment_reader.h"

#include "spice/constant_rate_pointing_reader.h"
#include "spice/discrete_pointing_reader.h"
#include "spice/error_subsystem.h"
#include "spice/interpolated_pointing_reader.h"
#include "spice/piecewise_pointing_reader.h"
#include "spice/sliding_window_pointing_reader.h"

#include <Eigen/Geometry>

#include <cmath>

namespace spice {

std::unique_ptr<CkSegmentReader> openCkSegmentReader(int type, bool hasAngularVelocity, const DafArray& array)
{
    switch (type) {
    case 1:
        return DiscretePointingReader::open(hasAngularVelocity, array);
    case 2:
        return ConstantRatePointingReader::open(array);
    case 3:
        return InterpolatedPointingReader::open(hasAngularVelocity, array);
    case 5:
        return SlidingWindowPointingReader::open(array);
    case 6:
        return PiecewisePointingReader::open(array);
    default:
        signalError("SPICE(CKUNKNOWNDATATYPE)",
            "The " + array.description() + " holds data of CK type " + std::to_string(type)
                + ", which this program does not read; it reads types 1 (discrete pointing instances), 2 (constant "
                  "angular velocity over intervals), 3 (linear interpolation of pointing instances), 5 "
                  "(polynomial interpolation over a sliding window) and 6 (type 5 in mini-segments).");
        return nullptr;
    }
}

bool cMatrixFromQuaternion(const DafArray& array, const double q[4], Eigen::Matrix3d& cMatrix)
{
    // Eigen's constructor takes the cosine component first, as the CK quaternion stores it, so no
    // reordering is needed.
    const Eigen::Quaterniond quaternion(q[0], q[1], q[2], q[3]);
    const double norm = quaternion.norm();
    // A zero norm has no direction to normalize, and a NaN or infinite component shows up in the
    // norm, so one test covers both.
    if (!std::isfinite(norm) || norm == 0.0) {
        return array.invalid("it holds a quaternion that is not finite or is zero");
    }
    cMatrix = quaternion.normalized().toRotationMatrix();
    return true;
}

bool findLastAtOrBefore(const DafArray& array, std::int64_t offset, std::int64_t count, double x, std::int64_t& index)
{
    // Invariant: value(low) <= x < value(high), with value(-1) = -inf and value(count) = +inf.
    std::int64_t low = -1;
    // For the values 10, 20, 20, 30 and x = 20, the middles are 1, 2 and 3 and the result is 2,
    // the last of the equal values. An x before the first value leaves low at -1, and a count of
    // zero gives -1 without reading.
    std::int64_t high = count;
    while (high - low > 1) {
        const std::int64_t middle = low + (high - low) / 2;
        double value = 0.0;
        if (!array.read(offset + middle, 1, &value)) {
            return false;
        }
        if (value <= x) {
            low = middle;
        } else {
            high = middle;
        }
    }
    index = low;
    return true;
}

} // namespace spice
