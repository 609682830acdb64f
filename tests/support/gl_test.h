#pragma once

#include "tests/support/expected_gl_errors.h"
#include "tests/support/gl_test_context.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace testsupport {

// Fixture of GL tests: makes the process's context current and puts back
// the GL state earlier tests of the same process may have changed.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// GL tests that draw as the view's overlay does: in pixels, origin bottom left.
class PixelProjectionGLTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glOrtho(0.0, GLTestContext::Width, 0.0, GLTestContext::Height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
    }
};

} // namespace testsupport
