#pragma once

#include "tavril/render/spectrum.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Geometry>

#include <cstdint>
#include <string>

namespace tavril {

// Meridians and parallels on the sky sphere (or, in the equator style, the
// grid's equator alone) in a frame turned into the sky's by the orientation.
class CelestialCoordinateGrid : public SkyLayer {
public:
    enum Style : std::int32_t {
        FullGrid = 0,
        EquatorOnly = 2,
    };

    // Meridians every 10°, parallels every 10° from −80° to +80°, each line of
    // this many points.
    static constexpr int MeridianCount = 36;
    static constexpr int ParallelDivisions = 18;
    static constexpr int PointsPerLine = 101;

    CelestialCoordinateGrid();
    ~CelestialCoordinateGrid() override;

    virtual std::string className() const;

    void render(RenderContext& rc, double t) override;

    // Turns the grid's frame into the sky's (J2000 equatorial) frame.
    const Eigen::Quaterniond& orientation() const { return m_orientation; }
    void setOrientation(const Eigen::Quaterniond& orientation) { m_orientation = orientation; }
    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    int style() const { return m_style; }
    void setStyle(int style) { m_style = style; }

private:
    Eigen::Quaterniond m_orientation = Eigen::Quaterniond::Identity();
    Spectrum m_color = Spectrum::White();
    std::int32_t m_style = FullGrid;
};

} // namespace tavril
