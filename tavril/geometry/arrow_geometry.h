#pragma once

#include "tavril/geometry/arrow_profile.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/geometry.h"

#include <array>
#include <cstdint>

namespace tavril {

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

    const ArrowProfile& profile() const { return m_profile; }

private:
    double m_scale = 1.0;
    std::array<Spectrum, 3> m_colors;
    float m_opacity = 1.0f;
    std::uint32_t m_visibleArrows = XArrow;
    ArrowProfile m_profile;
};

} // namespace tavril
