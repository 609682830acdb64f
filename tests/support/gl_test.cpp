/*
 * Puts the GL state machine back to known values before each test, because the tests of a process
 * share one context. The context is made current first, then bindings, switches, masks and
 * matrices are reset, and the buffers are cleared last.
 */
#include "tests/support/gl_test.h"

#include "tavril/render/gl_diagnostics.h"

namespace testsupport {

void GLTest::SetUp()
{
    ASSERT_TRUE(GLTestContext::makeCurrent()) << "No GL context: " << GLTestContext::failureReason();
    tavril::clearGLErrors();

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, GLTestContext::Width, GLTestContext::Height);
    glUseProgramObjectARB(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthRange(0.0, 1.0);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // glClear obeys the colour and depth write masks, so both have to be opened above first.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

} // namespace testsupport
