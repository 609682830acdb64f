#pragma once

#include "tavril/scene/geometry.h"

namespace testsupport {

// A label-like mark: drawn at a fixed size on screen (pixels) and picked by
// angle. Draws nothing.
class MarkerGeometry : public tavril::Geometry {
public:
    explicit MarkerGeometry(float apparentSize)
        : m_apparentSize(apparentSize)
    {
        setFixedApparentSize(true);
        setDepthSpanPolicy(PaddedNearFar);
    }

    void render(tavril::RenderContext& /*rc*/, double /*t*/) override { }
    float boundingSphereRadius() const override { return 0.1f; }
    float apparentSize() const override { return m_apparentSize; }

private:
    float m_apparentSize;
};

} // namespace testsupport
