#pragma once

#include "tavril/render/gl_capabilities.h"

namespace testsupport {

// Puts a capabilities record in place for the life of the scope, to reach
// paths the driver would never take.
class ScopedGLCapabilities {
public:
    explicit ScopedGLCapabilities(const tavril::GLCapabilities& capabilities)
        : m_saved(tavril::GLCapabilities::current())
    {
        tavril::GLCapabilities::setCurrent(capabilities);
    }
    ~ScopedGLCapabilities() { tavril::GLCapabilities::setCurrent(m_saved); }
    ScopedGLCapabilities(const ScopedGLCapabilities&) = delete;
    ScopedGLCapabilities& operator=(const ScopedGLCapabilities&) = delete;

private:
    tavril::GLCapabilities m_saved;
};

} // namespace testsupport
