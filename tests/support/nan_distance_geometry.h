#pragma once

#include "tests/support/sphere_geometry.h"

#include <limits>

namespace testsupport {

// A faulty kind: a sphere of the given radius whose exact test claims a hit
// at a NaN distance.
class NanDistanceGeometry : public SphereGeometry {
public:
    explicit NanDistanceGeometry(double radius)
        : SphereGeometry(radius)
    {
    }

    bool handleRayPick(const Eigen::Vector3d& /*origin*/, const Eigen::Vector3d& /*direction*/, double /*t*/,
        double& distance) const override
    {
        distance = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
};

} // namespace testsupport
