#include "tavril/geometry/arrow_geometry.h"

#include "tavril/render/material.h"
#include "tavril/render/render_context.h"

#include <cmath>
#include <cstring>

namespace tavril {

ArrowProfile buildArrowProfile(float shaftLength, float shaftRadius, float headLength, float headRadius)
{
    constexpr std::uint32_t ring = ArrowProfile::RingVertexCount;
    constexpr std::uint32_t sides = ring - 1;
    constexpr std::uint16_t origin = 3 * ring;
    constexpr std::uint16_t tip = 3 * ring + 1;
    const float twoPi = 2.0f * 3.1415927f;

    ArrowProfile profile;
    profile.vertices.resize(ArrowProfile::VertexCount);
    const float radii[3] = { shaftRadius, shaftRadius, headRadius };
    const float heights[3] = { 0.0f, shaftLength, shaftLength };
    for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t k = 0; k < ring; ++k) {
            // The last vertex repeats the first exactly, so the ring closes without a crack.
            const float angle = float(k % sides) / float(sides) * twoPi;
            profile.vertices[r * ring + k]
                = Eigen::Vector3f(radii[r] * std::cos(angle), radii[r] * std::sin(angle), heights[r]);
        }
    }
    profile.vertices[origin] = Eigen::Vector3f::Zero();
    profile.vertices[tip] = Eigen::Vector3f(0.0f, 0.0f, shaftLength + headLength);

    std::vector<std::uint16_t> baseCap { origin };
    std::vector<std::uint16_t> shaft;
    std::vector<std::uint16_t> headBase;
    std::vector<std::uint16_t> headCone { tip };
    for (std::uint32_t k = 0; k < ring; ++k) {
        baseCap.push_back(std::uint16_t(sides - k));
        shaft.push_back(std::uint16_t(ring + k));
        shaft.push_back(std::uint16_t(k));
        headBase.push_back(std::uint16_t(2 * ring + k));
        headBase.push_back(std::uint16_t(ring + k));
        headCone.push_back(std::uint16_t(2 * ring + k));
    }
    profile.batches[0] = std::make_unique<DrawBatch>(DrawBatch::TriangleFan, baseCap.data(), std::int32_t(sides));
    profile.batches[1] = std::make_unique<DrawBatch>(DrawBatch::TriangleStrip, shaft.data(), std::int32_t(2 * sides));
    profile.batches[2]
        = std::make_unique<DrawBatch>(DrawBatch::TriangleStrip, headBase.data(), std::int32_t(2 * sides));
    profile.batches[3] = std::make_unique<DrawBatch>(DrawBatch::TriangleFan, headCone.data(), std::int32_t(sides));
    return profile;
}

ArrowGeometry::ArrowGeometry(float shaftLength, float shaftRadius, float headLength, float headRadius)
    : m_colors { Spectrum(1.0f, 0.0f, 0.0f), Spectrum(0.0f, 1.0f, 0.0f), Spectrum(0.0f, 0.0f, 1.0f) }
{
    ArrowProfile profile = buildArrowProfile(shaftLength, shaftRadius, headLength, headRadius);
    std::vector<unsigned char> block(profile.vertices.size() * sizeof(Eigen::Vector3f));
    std::memcpy(block.data(), profile.vertices.data(), block.size());
    m_vertices = std::make_unique<VertexData>(
        std::move(block), std::uint32_t(profile.vertices.size()), VertexLayout::PositionLayout());
    m_batches = std::move(profile.batches);
    m_boundingRadius = m_vertices->boundingRadius();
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
    return float(m_scale) * m_boundingRadius;
}

void ArrowGeometry::render(RenderContext& rc, double /*t*/)
{
    // Opaque arrows belong to the opaque pass, translucent ones to the other.
    const int pass = m_opacity >= 1.0f ? 0 : 1;
    if (rc.renderPass() != pass) {
        return;
    }

    // +z of the profile onto each arrow's axis.
    const float halfTurn = float(EIGEN_PI) / 4.0f;
    const Eigen::Quaternionf rotations[3] = {
        Eigen::Quaternionf(std::cos(halfTurn), 0.0f, std::sin(halfTurn), 0.0f),
        Eigen::Quaternionf(std::cos(-halfTurn), std::sin(-halfTurn), 0.0f, 0.0f),
        Eigen::Quaternionf::Identity(),
    };

    rc.bindVertexData(*m_vertices);
    rc.pushModelView();
    rc.scaleModelView(Eigen::Vector3f::Constant(float(m_scale)));
    for (int axis = 0; axis < 3; ++axis) {
        if ((m_visibleArrows & (1u << axis)) == 0) {
            continue;
        }
        Material material;
        material.opacity = m_opacity;
        material.emissive = m_colors[std::size_t(axis)];
        rc.pushModelView();
        rc.rotateModelView(rotations[axis]);
        rc.bindMaterial(material);
        for (const auto& batch : m_batches) {
            rc.drawPrimitives(*batch);
        }
        rc.popModelView();
    }
    rc.unbindVertexData();
    rc.popModelView();
}

} // namespace tavril
