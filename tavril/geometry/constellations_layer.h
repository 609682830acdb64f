#pragma once

#include "tavril/geometry/star_catalog.h"
#include "tavril/render/spectrum.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/sky_layer.h"

#include <Eigen/Core>

#include <string>
#include <vector>

namespace tavril {

// The constellation figures: a segment between the catalog's stars for each
// pair of the built-in figure table.
class ConstellationsLayer : public SkyLayer {
public:
    // A segment stops this many pixels short of each of its stars.
    static constexpr float StarGapPixels = 5.0f;

    explicit ConstellationsLayer(StarCatalog* catalog);
    ~ConstellationsLayer() override;

    virtual std::string className() const;

    // Looks up the table's stars again; needed before the first draw and
    // after the catalog changes. Pairs with a star the catalog lacks are left out.
    void buildLines();
    // Unit vectors in pairs, one pair per segment.
    const std::vector<Eigen::Vector3f>& lines() const { return m_lines; }

    void render(RenderContext& rc, double t) override;

    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }

private:
    CountedPtr<StarCatalog> m_catalog;
    std::vector<Eigen::Vector3f> m_lines;
    Spectrum m_color = Spectrum::White();
};

} // namespace tavril
