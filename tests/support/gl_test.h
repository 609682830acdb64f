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

} // namespace testsupport
