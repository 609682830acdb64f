/*
 * Draws one shared arrow mesh up to three times, turned from +z onto each axis. render first
 * checks the pass, then binds the vertices once and applies the common scale; each visible axis
 * adds its own rotation and material before the batches are drawn. Colours, opacity, scale and
 * mask are read at drawing time, so a setter takes effect at the next render.
 */
#include "tavril/geometry/arrow_geometry.h"

#include "common/constants.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"

#include <cmath>

namespace tavril {

ArrowGeometry::ArrowGeometry(float shaftLength, float shaftRadius, float headLength, float headRadius)
    : m_colors { Spectrum(1.0f, 0.0f, 0.0f), Spectrum(0.0f, 1.0f, 0.0f), Spectrum(0.0f, 0.0f, 1.0f) }
    , m_profile(shaftLength, shaftRadius, headLength, headRadius)
{
}

ArrowGeometry::~ArrowGeometry() = default;

std::string ArrowGeometry::className() const
{
    return "ArrowGeometry";
}

Spectrum ArrowGeometry::arrowColor(int axis) const
{
    return axis >= 0 && axis < 3 ? m_colors[std::size_t(axis)] : Spectrum();
}

void ArrowGeometry::setArrowColor(int axis, const Spectrum& color)
{
    if (axis >= 0 && axis < 3) {
        m_colors[std::size_t(axis)] = color;
    }
}

float ArrowGeometry::boundingSphereRadius() const
{
    // The scale is narrowed to float just as in render, so the bound matches what is drawn.
    return float(m_scale) * m_profile.boundingRadius();
}

void ArrowGeometry::render(RenderContext& rc, double /*t*/)
{
    // Opaque arrows belong to the opaque pass, translucent ones to the other.
    const int pass = m_opacity >= 1.0f ? 0 : 1;
    if (rc.renderPass() != pass) {
        return;
    }

    // +z of the profile onto each arrow's axis.
    const float halfTurn = float(kPi) / 4.0f;
    // A quaternion holds the cosine and sine of half its angle, so π/4 makes a 90 degree turn.
    // Eigen takes w, x, y, z: +90 degrees about y carries +z to +x, and −90 degrees about x
    // carries +z to +y.
    const Eigen::Quaternionf rotations[3] = {
        Eigen::Quaternionf(std::cos(halfTurn), 0.0f, std::sin(halfTurn), 0.0f),
        Eigen::Quaternionf(std::cos(-halfTurn), std::sin(-halfTurn), 0.0f, 0.0f),
        Eigen::Quaternionf::Identity(),
    };

    rc.bindVertexData(m_profile.vertices());
    rc.pushModelView();
    rc.scaleModelView(Eigen::Vector3f::Constant(float(m_scale)));
    for (int axis = 0; axis < 3; ++axis) {
        if ((m_visibleArrows & (1u << axis)) == 0) {
            continue;
        }
        Material material;
        material.opacity = m_opacity;
        material.emissive = m_colors[std::size_t(axis)];
        // A matrix level per arrow, so that one rotation is undone before the next axis applies
        // its own; the scale below it stays.
        rc.pushModelView();
        rc.rotateModelView(rotations[axis]);
        rc.bindMaterial(material);
        m_profile.drawBatches(rc);
        rc.popModelView();
    }
    rc.unbindVertexData();
    rc.popModelView();
}

} // namespace tavril
