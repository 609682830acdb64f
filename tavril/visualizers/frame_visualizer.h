#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/frame.h"
#include "tavril/visualizers/vector_visualizer.h"

#include <string>

namespace tavril {

// An arrow along an axis of any frame, set right after construction; the
// unturned axis while there is none.
// Labelled with the axis name and coloured by it (see axisVector, axisColor).
class FrameVisualizer : public VectorVisualizer {
public:
    FrameVisualizer(const std::string& axisName, double size);
    ~FrameVisualizer() override;

    Eigen::Vector3d direction(const Entity* parent, double t) const override;
    // The frame refers to it.
    bool refersTo(const EntityPredicate& test) const override;

    const std::string& axisName() const { return m_axisName; }

    Frame* frame() const { return m_frame.get(); }
    void setFrame(const CountedPtr<Frame>& frame) { m_frame = frame; }
    // The name its creator knows the frame by; empty at first.
    const std::string& frameName() const { return m_frameName; }
    void setFrameName(const std::string& name) { m_frameName = name; }

private:
    std::string m_axisName;
    CountedPtr<Frame> m_frame;
    std::string m_frameName;
};

} // namespace tavril
