#pragma once

#include "tavril/scene/geometry.h"

namespace testsupport {

// A sphere about a centre in body coordinates, picked exactly. Its bounding
// sphere about the body's origin holds it and may be set larger. Draws nothing.
class SphereGeometry : public tavril::Geometry {
public:
    explicit SphereGeometry(double radius, const Eigen::Vector3d& center = Eigen::Vector3d::Zero())
        : m_radius(radius)
        , m_center(center)
        , m_boundingRadius(float(center.norm() + radius))
    {
    }

    void setBoundingRadius(float radius) { m_boundingRadius = radius; }

    void render(tavril::RenderContext& /*rc*/, double /*t*/) override { }
    float boundingSphereRadius() const override { return m_boundingRadius; }

    bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double /*t*/, double& distance) const override
    {
        return tavril::testRaySphereIntersection(origin, direction, m_center, m_radius, &distance);
    }

private:
    double m_radius;
    Eigen::Vector3d m_center;
    float m_boundingRadius;
};

} // namespace testsupport
