#pragma once

#include "tavril/render/draw_batch.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/vertex_data.h"
#include "tavril/scene/geometry.h"

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tavril {

// The solid arrow along +z every arrow drawing shares: a shaft of length L and
// radius r from the origin, then a cone of length H on a base of radius R.
// Vertices 0..20 ring r at z = 0, 21..41 ring r at z = L, 42..62 ring R at
// z = L (each ring closed: its last vertex repeats its first), 63 the origin
// and 64 the tip (0, 0, L + H). Batches: base cap, shaft, head base, head cone.
struct ArrowProfile {
    static constexpr std::uint32_t RingVertexCount = 21;
    static constexpr std::uint32_t VertexCount = 65;

    std::vector<Eigen::Vector3f> vertices;
    std::array<std::unique_ptr<DrawBatch>, 4> batches;
};

ArrowProfile buildArrowProfile(float shaftLength, float shaftRadius, float headLength, float headRadius);

// Up to three arrows from the origin along +x, +y and +z (red, green, blue by
// default), drawn unlit in the opaque pass when opaque and in the translucent
// pass otherwise. Never picked.
class ArrowGeometry : public Geometry {
public:
    enum ArrowMask : std::uint32_t {
        XArrow = 1,
        YArrow = 2,
        ZArrow = 4,
        AllArrows = 7,
    };

    ArrowGeometry(float shaftLength, float shaftRadius, float headLength, float headRadius);
    ~ArrowGeometry() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    // Kilometres: the scale times the profile's largest vertex distance.
    float boundingSphereRadius() const override;

    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Bit 0 the x arrow, bit 1 y, bit 2 z.
    std::uint32_t visibleArrows() const { return m_visibleArrows; }
    void setVisibleArrows(std::uint32_t mask) { m_visibleArrows = mask; }
    // axis 0, 1 or 2; other values are ignored (black is returned).
    Spectrum arrowColor(int axis) const;
    void setArrowColor(int axis, const Spectrum& color);

    const VertexData& profileVertices() const { return *m_vertices; }
    const DrawBatch& profileBatch(int index) const { return *m_batches[std::size_t(index)]; }

private:
    double m_scale = 1.0;
    std::array<Spectrum, 3> m_colors;
    float m_opacity = 1.0f;
    std::uint32_t m_visibleArrows = XArrow;
    float m_boundingRadius = 0.0f;
    std::unique_ptr<VertexData> m_vertices;
    std::array<std::unique_ptr<DrawBatch>, 4> m_batches;
};

} // namespace tavril
