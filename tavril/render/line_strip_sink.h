#pragma once

#include <Eigen/Core>

namespace tavril {

// Where immediate-mode line strips go: GL by default; tests put a recorder
// in its place to see the exact vertices. A colour applies to the vertices
// that follow it.
class LineStripSink {
public:
    virtual ~LineStripSink() = default;

    virtual void beginStrip();
    virtual void color(const Eigen::Vector4f& rgba);
    // A point in the current model-view coordinates, double precision.
    virtual void vertex(const Eigen::Vector3d& point);
    virtual void endStrip();

    // The process's GL sink.
    static LineStripSink& gl();
};

} // namespace tavril
