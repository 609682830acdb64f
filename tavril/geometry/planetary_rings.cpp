/*
 * Writes the ring as a triangle strip into the render context's shared stream buffer on every draw
 * in the translucent pass. No geometry is kept, so a changed radius shows at the next draw. The
 * buffer has to be mapped, filled and unmapped before it is bound and drawn.
 */
#include "tavril/geometry/planetary_rings.h"

#include "common/constants.h"
#include "tavril/render/draw_batch.h"
#include "tavril/render/material.h"
#include "tavril/render/render_context.h"
#include "tavril/render/texture_map.h"
#include "tavril/render/vertex_buffer.h"
#include "tavril/render/vertex_layout.h"

#include <GL/glew.h>

#include <cmath>

namespace tavril {

namespace {

// Three for position and two for texture coordinates, in the order of the layout used in render.
constexpr int FloatsPerVertex = 5;

} // namespace

PlanetaryRings::PlanetaryRings(float innerRadius, float outerRadius)
    : m_innerRadius(innerRadius)
    , m_outerRadius(outerRadius)
{
    setShadowCaster(true);
}

PlanetaryRings::~PlanetaryRings() = default;

std::string PlanetaryRings::className() const
{
    return "PlanetaryRings";
}

void PlanetaryRings::setTexture(TextureMap* texture)
{
    m_texture = texture;
}

float PlanetaryRings::boundingSphereRadius() const
{
    return m_outerRadius;
}

bool PlanetaryRings::isEllipsoidal() const
{
    return true;
}

AlignedEllipsoid PlanetaryRings::ellipsoid() const
{
    return AlignedEllipsoid(Eigen::Vector3d(m_outerRadius, m_outerRadius, 0.0));
}

void PlanetaryRings::render(RenderContext& rc, double /*t*/)
{
    if (rc.renderPass() != 1) {
        return;
    }

    Material material;
    material.lightingModel = Material::RingParticleLighting;
    material.diffuse = Spectrum::White();
    material.opacity = 0.99f;
    material.blendMode = Material::AlphaBlend;
    material.specular = Spectrum::Black();
    material.specularPower = 1.0f;
    material.fresnelReflectance = 1.0f;
    material.setBaseTexture(m_texture.get());
    rc.bindMaterial(material);

    const VertexLayout& layout = VertexLayout::PositionTexLayout();
    rc.setVertexInfo(layout);
    // The strip is a single sheet; with culling on it would vanish from one side. It is turned on
    // again below even when no buffer could be mapped.
    glDisable(GL_CULL_FACE);

    VertexBuffer* stream = rc.vertexStreamBuffer();
    float* vertices = stream ? static_cast<float*>(stream->map(true)) : nullptr;
    if (vertices) {
        // Single precision throughout, so that step 128 lands where step 0 did.
        const float twoPi = float(kTwoPi);
        for (int j = 0; j <= Segments; ++j) {
            // The factor is 1/128, exact in binary, and must change along with Segments. Step 32
            // gives 0.25, a quarter turn.
            const float angle = (float(j) * 0.0078125f) * twoPi;
            const float c = std::cos(angle);
            const float s = std::sin(angle);
            // Each step writes an inner and then an outer vertex, ten floats: step 3 starts at
            // float 30. All 129 steps need room for 1290 floats.
            float* v = vertices + 2 * j * FloatsPerVertex;
            v[0] = m_innerRadius * c;
            v[1] = m_innerRadius * s;
            v[2] = 0.0f;
            v[3] = 0.0f;
            v[4] = 0.0f;
            v[5] = m_outerRadius * c;
            v[6] = m_outerRadius * s;
            v[7] = 0.0f;
            v[8] = 1.0f;
            v[9] = 0.0f;
        }
        stream->unmap();
        rc.bindVertexBuffer(layout, stream, FloatsPerVertex * sizeof(float));
        // A strip has two triangles fewer than vertices: 258 vertices make 256.
        rc.drawPrimitives(DrawBatch(DrawBatch::TriangleStrip, 2 * Segments, 0));
        rc.unbindVertexBuffer();
    }
    glEnable(GL_CULL_FACE);
}

} // namespace tavril
