#pragma once

#include "tavril/render/draw_batch.h"
#include "tavril/render/spectrum.h"
#include "tavril/render/vertex_data.h"
#include "tavril/scene/geometry.h"

#include <memory>
#include <vector>

namespace tavril {

// Grid lines of a plane whose square spans −scale..scale, at the given
// spacing, as coordinates in units of the scale: −1, the multiples of
// spacing / scale through 0 (clamped to −1..1), +1, and +1 once more. Where
// the scale is a whole multiple of the spacing the outline lines repeat.
// Only the outline (−1, 1, 1) when spacing or scale is not finite and
// positive, or when the lines would pass MaxGridLines a direction: more lines
// would overflow the fill's 16-bit indices.
std::vector<float> planeGridLineCoordinates(double scale, double spacing);

// A square in the xy plane (an equator plane, say): opaque grid lines in the
// opaque pass and a translucent fill in the translucent pass, both unlit in
// the plane's colour. Never picked.
class PlaneGeometry : public Geometry {
public:
    // floor(scale / spacing) beyond this draws the outline only: the fill's
    // last corner, vertex 2 × (2n + 3) + 1, must fit a 16-bit index.
    static constexpr double MaxGridLines = 16382.0;

    PlaneGeometry();
    ~PlaneGeometry() override;

    std::string className() const override;
    void render(RenderContext& rc, double t) override;
    // Kilometres: √2 × scale.
    float boundingSphereRadius() const override;
    // True at opacity 1 and above: then no fill is drawn.
    bool isOpaque() const override;

    // Half the side of the square, kilometres.
    double scale() const { return m_scale; }
    void setScale(double scale);
    const Spectrum& color() const { return m_color; }
    void setColor(const Spectrum& color) { m_color = color; }
    // The fill's opacity.
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // Kilometres between grid lines; 0 or less draws the outline only.
    double gridSpacing() const { return m_gridSpacing; }
    void setGridSpacing(double spacing);

    const VertexData& vertices() const { return *m_vertices; }
    const DrawBatch& lineBatch() const { return *m_lineBatch; }
    const DrawBatch& fillBatch() const { return *m_fillBatch; }

private:
    void buildDrawingData();

    double m_scale = 1.0;
    Spectrum m_color = Spectrum(0.5f, 0.5f, 0.5f);
    float m_opacity = 0.2f;
    double m_gridSpacing = 0.0;
    std::unique_ptr<VertexData> m_vertices;
    std::unique_ptr<DrawBatch> m_lineBatch;
    std::unique_ptr<DrawBatch> m_fillBatch;
};

} // namespace tavril
