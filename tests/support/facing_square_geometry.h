#pragma once

#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/geometry.h"

namespace testsupport {

// An unlit square of side 2 × radius in one colour, centred on the entity
// and facing the camera, drawn in the opaque pass. Picked as the ball of that
// radius: a click within the circle inscribed in the square hits.
class FacingSquareGeometry : public tavril::Geometry {
public:
    FacingSquareGeometry(float radius, const tavril::Spectrum& color)
        : m_radius(radius)
    {
        m_material.diffuse = color;
    }

    void render(tavril::RenderContext& rc, double /*t*/) override
    {
        if (rc.renderPass() != 0) {
            return;
        }
        rc.bindMaterial(m_material);
        rc.drawBillboard(Eigen::Vector3f::Zero(), 2.0f * m_radius);
    }
    float boundingSphereRadius() const override { return m_radius * 1.41421356f; }
    bool isOpaque() const override { return true; }

    bool handleRayPick(
        const Eigen::Vector3d& origin, const Eigen::Vector3d& direction, double /*t*/, double& distance) const override
    {
        return tavril::testRaySphereIntersection(origin, direction, Eigen::Vector3d::Zero(), m_radius, &distance);
    }

private:
    float m_radius;
    tavril::Material m_material;
};

} // namespace testsupport
