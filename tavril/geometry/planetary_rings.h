#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/geometry.h"

#include <string>

namespace tavril {

class RenderContext;
class TextureMap;

// A flat ring system in a planet's equator plane: an annulus between two
// radii (kilometres) textured by a radial profile, whose u coordinate runs
// from the inner edge (0) to the outer edge (1) and whose alpha is the
// rings' opacity. Drawn in the translucent pass only, lit with the ring
// particle model; never hit by picks.
class PlanetaryRings : public Geometry {
public:
    // Angular steps of the drawn strip; the last repeats the first.
    static constexpr int Segments = 128;

    PlanetaryRings(float innerRadius, float outerRadius);
    ~PlanetaryRings() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    float boundingSphereRadius() const override;
    bool isEllipsoidal() const override;
    // Semi-axes (outer radius, outer radius, 0).
    AlignedEllipsoid ellipsoid() const override;

    float innerRadius() const { return m_innerRadius; }
    void setInnerRadius(float radius) { m_innerRadius = radius; }
    float outerRadius() const { return m_outerRadius; }
    void setOuterRadius(float radius) { m_outerRadius = radius; }
    TextureMap* texture() const { return m_texture.get(); }
    void setTexture(TextureMap* texture);

private:
    float m_innerRadius;
    float m_outerRadius;
    CountedPtr<TextureMap> m_texture;
};

} // namespace tavril
