#pragma once

#include "tavril/geometry/label_geometry.h"
#include "tavril/scene/visualizer.h"

#include <string>

namespace tavril {

// A text label (and optional icon) at the entity's position, picked where the
// ray passes through its icon or its text box.
class LabelVisualizer : public Visualizer {
public:
    // A null font draws with the default font but cannot be picked by its text.
    LabelVisualizer(const std::string& text, TextureFont* font, const Spectrum& color, float iconSize);
    ~LabelVisualizer() override;

    std::string className() const override;
    // Misses when the ray starts at the label point, when the label is behind
    // the ray's origin or faded below 0.3 opacity; hits within half the icon's
    // size of the label point, or inside the text box that extends right and
    // up from the label point by the text's width and the font's ascent.
    bool handleRayPick(const PickContext& context, const Eigen::Vector3d& position, double t) const override;

    LabelGeometry* labelGeometry() const { return static_cast<LabelGeometry*>(geometry()); }
};

} // namespace tavril
