#pragma once

#include <string>

namespace testsupport {

// The one GL context of a test process: EGL on Mesa's surfaceless platform
// (no X server needed), a 256x256 pbuffer with RGBA8, depth 24 and stencil 8,
// a compatibility-profile debug context, GLEW initialised. GL errors reported
// by the driver fail the running test unless an ExpectedGLErrors scope is
// open. Created at the first call and current until every test has run, when
// it is released.
class GLTestContext {
public:
    static constexpr int Width = 256;
    static constexpr int Height = 256;

    // True when the context is current; otherwise failureReason() says why.
    static bool makeCurrent();
    static std::string failureReason();
};

} // namespace testsupport
