#pragma once

#include "tavril/geometry/globe_tile.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/texture_map.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Geometry>

#include <string>
#include <utility>

namespace tavril {

// An all-sky image (the Milky Way) on the inside of the sky sphere, laid out
// like a globe map: s = 0.5 + λ/2π, t = 0.5 − φ/π in the layer's frame, which
// the orientation turns into the sky's. Drawn through globe tiles, so the
// sphere is only as fine as the view needs.
class SkyImageLayer : public SkyLayer {
public:
    // The sphere splits while a tile spans more than this many pixels.
    static constexpr float SplitThresholdPixels = 4096.0f;
    // Far culling plane, in units of the sky sphere's radius.
    static constexpr float FarPlaneDistance = 2000000.0f;

    SkyImageLayer();
    ~SkyImageLayer() override;

    virtual std::string className() const;

    // Draws nothing until the texture is resident.
    void render(RenderContext& rc, double t) override;

    TextureMap* texture() const { return m_texture.get(); }
    void setTexture(TextureMap* texture);
    const Eigen::Quaterniond& orientation() const { return m_orientation; }
    void setOrientation(const Eigen::Quaterniond& orientation) { m_orientation = orientation; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    const Spectrum& tint() const { return m_tint; }
    void setTint(const Spectrum& tint) { m_tint = tint; }

    // The tiles of the last drawn frame and its two roots (null before the first).
    const GlobeTilePool& tilePool() const { return m_tilePool; }
    std::pair<const GlobeTile*, const GlobeTile*> rootTiles() const { return m_roots; }

private:
    Eigen::Quaterniond m_orientation = Eigen::Quaterniond::Identity();
    float m_opacity = 1.0f;
    Spectrum m_tint = Spectrum::White();
    CountedPtr<TextureMap> m_texture;
    GlobeTilePool m_tilePool;
    std::pair<const GlobeTile*, const GlobeTile*> m_roots { nullptr, nullptr };
};

// The orientation of the Milky Way image of the data directory: the galactic
// frame turned by a small fixed tilt (2 × 0.03383081208551172 rad about
// (−0.5411, −0.6441, 0.5406)) that lines the image up with the stars.
Eigen::Quaterniond milkyWayOrientation();

} // namespace tavril
