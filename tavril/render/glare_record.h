#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/light_source.h"

#include <GL/glew.h>

namespace tavril {

// What the glare overlay keeps of one light between frames.
struct GlareRecord {
    CountedPtr<LightSource> light;
    // 0 (hidden) … 1 (fully visible).
    float brightness = 0.0f;
    // Occlusion query whose result is still to be read; 0 when none is.
    GLuint pendingQuery = 0;
};

} // namespace tavril
