#pragma once

#include "tavril/scene/visualizer.h"

#include "tests/support/marker_geometry.h"

namespace testsupport {

// A label-like visualizer: a fixed-size mark on its entity, with the default
// angular hit test.
class MarkerVisualizer : public tavril::Visualizer {
public:
    explicit MarkerVisualizer(float apparentSize)
        : Visualizer(tavril::makeCounted<MarkerGeometry>(apparentSize))
    {
    }
};

} // namespace testsupport
