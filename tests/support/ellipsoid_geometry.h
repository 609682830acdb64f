#pragma once

#include "tavril/scene/geometry.h"

namespace testsupport {

// An ellipsoidal body's shape at full double precision (a globe keeps its
// axes in single precision). Draws nothing.
class EllipsoidGeometry : public tavril::Geometry {
public:
    explicit EllipsoidGeometry(const Eigen::Vector3d& semiAxes)
        : m_semiAxes(semiAxes)
    {
    }

    void render(tavril::RenderContext& /*rc*/, double /*t*/) override { }
    float boundingSphereRadius() const override { return float(m_semiAxes.maxCoeff()); }
    bool isEllipsoidal() const override { return true; }
    tavril::AlignedEllipsoid ellipsoid() const override { return tavril::AlignedEllipsoid(m_semiAxes); }

private:
    Eigen::Vector3d m_semiAxes;
};

} // namespace testsupport
