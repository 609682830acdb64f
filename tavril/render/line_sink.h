#pragma once

#include "tavril/render/spectrum.h"

#include <Eigen/Core>

namespace tavril {

// Where immediate-mode line strips go. The default sends them to GL as they
// come; tests put a recorder in its place to read the exact vertices.
class LineSink {
public:
    virtual ~LineSink();

    virtual void beginStrip();
    // Colour of the vertices that follow.
    virtual void color(const Spectrum& color, float opacity);
    // Model coordinates (kilometres).
    virtual void vertex(const Eigen::Vector3d& position);
    virtual void endStrip();

    // The process-wide sink drawing through GL.
    static LineSink* glSink();
};

} // namespace tavril
