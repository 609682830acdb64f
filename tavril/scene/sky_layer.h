#pragma once

#include "tavril/scene/object.h"

#include <cstdint>

namespace tavril {

class RenderContext;

// Something drawn on the sky sphere around the camera: grids, constellations,
// sky images, stars, sky labels, sky observations.
class SkyLayer : public Object {
public:
    ~SkyLayer() override;

    // t is the simulated time (TDB seconds); most kinds ignore it.
    virtual void render(RenderContext& rc, double t) = 0;

    // Layers start hidden; the application switches them on.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Visible layers are drawn in ascending order.
    int drawOrder() const { return m_drawOrder; }
    void setDrawOrder(int order) { m_drawOrder = order; }

protected:
    SkyLayer();

private:
    bool m_visible = false;
    std::int32_t m_drawOrder = 0;
};

} // namespace tavril
