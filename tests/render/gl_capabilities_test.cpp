/*
 * Checks a classification of renderer names against a table of strings, with no GL context needed
 * because the name is passed in.
 */
#include "tavril/render/gl_capabilities.h"

#include <gtest/gtest.h>

using tavril::GLCapabilities;

TEST(GLCapabilities, OnlyMesasSoftwareRasterisersHaveAnUnboundedAnisotropicFilter)
{
    struct Case {
        const char* renderer;
        bool unbounded;
    };
    const Case cases[] = {
        { "llvmpipe (LLVM 15.0.6, 256 bits)", true },
        { "llvmpipe (LLVM 11.0.1, 128 bits)", true },
        { "softpipe", true },
        // Hardware drivers built with LLVM name it too, and are bounded.
        { "AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false },
        { "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false },
        { "NVIDIA GeForce GTX 1080/PCIe/SSE2", false },
        { "", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GLCapabilities::hasUnboundedAnisotropicFilter(c.renderer), c.unbounded) << c.renderer;
    }
    // glGetString returns null on an error, so null has to be accepted and, like the empty name,
    // count as bounded.
    EXPECT_FALSE(GLCapabilities::hasUnboundedAnisotropicFilter(nullptr));
}
