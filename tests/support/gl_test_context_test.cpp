/*
 * Tests the GL harness itself: the context's profile and buffer sizes, reading pixels back, the
 * way from a driver error to a test failure, and the temporary replacement of capabilities. The
 * tests build on GLTest, whose SetUp() resets the state they rely on, such as the viewport. Two of
 * them provoke errors on purpose with the invalid enum 0xFFFF.
 */
#include "tests/support/gl_readback.h"
#include "tests/support/gl_test.h"
#include "tests/support/scoped_gl_capabilities.h"

#include "tavril/render/gl_capabilities.h"

#include <gtest/gtest-spi.h>

using tavril::GLCapabilities;
using testsupport::ExpectedGLErrors;
using testsupport::GLTest;
using testsupport::GLTestContext;
using testsupport::readPixel;
using testsupport::Rgba;
using testsupport::ScopedGLCapabilities;

using GLTestHarness = GLTest;

TEST_F(GLTestHarness, OffersACompatibilityContextWithAFullPbuffer)
{
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    EXPECT_GE(major, 2);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_COMPATIBILITY_PROFILE_BIT);

    struct Case {
        GLenum parameter;
        GLint bits;
    };
    const Case cases[] = { { GL_RED_BITS, 8 }, { GL_GREEN_BITS, 8 }, { GL_BLUE_BITS, 8 }, { GL_ALPHA_BITS, 8 },
        { GL_DEPTH_BITS, 24 }, { GL_STENCIL_BITS, 8 } };
    for (const Case& c : cases) {
        GLint bits = 0;
        glGetIntegerv(c.parameter, &bits);
        // EGL takes the requested sizes as minimums, so equality here also rejects a configuration
        // with deeper buffers than asked for.
        EXPECT_EQ(bits, c.bits) << std::hex << c.parameter;
    }
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], GLTestContext::Width);
    EXPECT_EQ(viewport[3], GLTestContext::Height);
}

TEST_F(GLTestHarness, ReadsBackWhatWasCleared)
{
    glClearColor(1.0f, 0.2f, 0.6f, 0.4f);
    glClear(GL_COLOR_BUFFER_BIT);
    // 0.2·255 = 51, 0.6·255 = 153, 0.4·255 = 102, all exact.
    EXPECT_EQ(readPixel(0, 0), (Rgba { 255, 51, 153, 102 }));
    // The corner opposite the first, (255, 255), shows that the clear and the read-back reach the
    // whole pbuffer.
    EXPECT_EQ(readPixel(GLTestContext::Width - 1, GLTestContext::Height - 1), (Rgba { 255, 51, 153, 102 }));
}

TEST_F(GLTestHarness, UnexpectedGLErrorFailsTheTest)
{
    // The macro intercepts the failure that the debug callback adds while glEnable runs, which
    // needs the callback to be synchronous.
    EXPECT_NONFATAL_FAILURE(glEnable(0xFFFF), "GL_INVALID_ENUM");
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM)); // the flag itself is left for the code under test
}

TEST_F(GLTestHarness, ExpectedGLErrorsAreCollected)
{
    {
        ExpectedGLErrors expected;
        glEnable(0xFFFF);
        glBindTexture(0xFFFF, 0);
        // Each of the two bad calls adds one message, and neither fails the test while the scope
        // is open.
        EXPECT_EQ(expected.messages().size(), 2u);
    }
    // Flags still pending when the scope closed are dropped.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTestHarness, CapabilitiesComeFromTheDriverUnlessReplaced)
{
    GLCapabilities::reset();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    EXPECT_EQ(GLCapabilities::current().maxTextureSize, maxTextureSize);
    EXPECT_TRUE(GLCapabilities::current().bufferObjects);
    EXPECT_TRUE(GLCapabilities::current().glsl);

    GLCapabilities limited = GLCapabilities::current();
    limited.maxTextureSize = 64;
    // The driver's value was just seen to be true, so false inside the scope can only come from
    // the replacement.
    limited.bufferObjects = false;
    {
        ScopedGLCapabilities scope(limited);
        EXPECT_EQ(GLCapabilities::current().maxTextureSize, 64);
        EXPECT_FALSE(GLCapabilities::current().bufferObjects);
    }
    // Leaving the scope must bring back both changed values.
    EXPECT_EQ(GLCapabilities::current().maxTextureSize, maxTextureSize);
    EXPECT_TRUE(GLCapabilities::current().bufferObjects);
}
