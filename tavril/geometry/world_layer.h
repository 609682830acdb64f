#pragma once

#include "tavril/scene/object.h"

namespace tavril {

class GlobeTile;
class RenderContext;
class WorldGeometry;

// Something drawn over a globe's surface one leaf tile at a time (a
// latitude–longitude grid, say). The globe hands each visible leaf of its
// tile tree to each visible layer after drawing its surface, with the
// model-view scaled by its semi-axes so that the surface is the unit sphere.
class WorldLayer : public Object {
public:
    WorldLayer();
    ~WorldLayer() override;

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Draws the layer's part over one leaf tile of globe.
    virtual void renderTile(RenderContext& rc, const WorldGeometry* globe, const GlobeTile* tile) = 0;

private:
    bool m_visible = false;
};

} // namespace tavril
