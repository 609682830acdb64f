#pragma once

#include "tavril/geometry/plane_geometry.h"
#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/visualizer.h"

namespace tavril {

class Frame;

// A gridded square in the xy plane of a frame, or of the body's own axes
// when no frame is set.
class PlaneVisualizer : public Visualizer {
public:
    // size: half the square's side, kilometres.
    explicit PlaneVisualizer(double size);
    ~PlaneVisualizer() override;

    std::string className() const override;
    Eigen::Quaterniond orientation(const Entity* parent, double t) const override;
    // The frame refers to it.
    bool refersTo(const EntityPredicate& test) const override;

    PlaneGeometry* planeGeometry() const { return static_cast<PlaneGeometry*>(geometry()); }
    Frame* frame() const { return m_frame.get(); }
    // Null follows the body again.
    void setFrame(const CountedPtr<Frame>& frame);

private:
    CountedPtr<Frame> m_frame;
};

} // namespace tavril
