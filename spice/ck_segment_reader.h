#pragma once

#include "spice/daf_array.h"
#include "spice/frame_link.h"

#include <Eigen/Core>

#include <memory>

namespace spice {

class SpacecraftClock;

// The attitude of a structure at one time: the C-matrix, which turns
// coordinates in the segment's base frame into the structure's, and the
// structure's angular velocity in the base frame (radians per second).
struct Pointing {
    Eigen::Matrix3d cMatrix = Eigen::Matrix3d::Identity();
    Eigen::Vector3d angularVelocity = Eigen::Vector3d::Zero();
};

// Evaluates the data of one C-kernel segment of one data type, at times in
// encoded SCLK ticks, without tolerance: only where the segment gives
// pointing continuously (within an interval) or at one of its instances.
class CkSegmentReader {
public:
    virtual ~CkSegmentReader() = default;

    // Linked with the pointing at `ticks`; Missing where the segment has none
    // (between its intervals); Failed after signalling an error. The clock
    // turns ticks into seconds where a rate has to be derived.
    virtual LinkStatus pointing(double ticks, const SpacecraftClock& clock, Pointing& pointing) = 0;
};

// Checks the structure of a segment's array and makes the reader of its type
// (1, 2, 3, 5 or 6); null after signalling an error (SPICE(CKUNKNOWNDATATYPE) for the others).
std::unique_ptr<CkSegmentReader> openCkSegmentReader(int type, bool hasAngularVelocity, const DafArray& array);

// The C-matrix of a CK quaternion (cosine component first), made unit; false
// after signalling an error when it is not finite or zero.
bool cMatrixFromQuaternion(const DafArray& array, const double q[4], Eigen::Matrix3d& cMatrix);

// The last index i in [0, count) with value(i) <= x, or -1; false after
// signalling an error. `offset` is where the sorted values start in the array.
bool findLastAtOrBefore(const DafArray& array, std::int64_t offset, std::int64_t count, double x, std::int64_t& index);

} // namespace spice
