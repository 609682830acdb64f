/*
 * Creates one EGL context on first demand, shares it among the tests of the process and releases
 * it after the last of them. makeCurrent() runs createContext() once and keeps the outcome in a
 * ContextState, from which failureReason() and releaseContext() read as well. While the context
 * lives, the driver's debug callback turns API errors into failures of the running test, or hands
 * them to an open ExpectedGLErrors scope.
 */
#include "tests/support/gl_test_context.h"

#include "tests/support/expected_gl_errors.h"
#include "tests/support/software_driver.h"

#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

// Each handle is stored as soon as it is usable, so releaseContext() can undo a context whose
// creation stopped halfway. attempted stays true after the first try, so a failed creation is not
// repeated for every test.
struct ContextState {
    bool attempted = false;
    bool current = false;
    std::string failure;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

ContextState& state()
{
    // Allocated once and not deleted, so the state does not depend on the order in which static
    // objects are destroyed at exit.
    static ContextState* context = new ContextState;
    return *context;
}

void GLAPIENTRY reportGLMessage(GLenum source, GLenum type, GLuint /*id*/, GLenum /*severity*/, GLsizei length,
    const GLchar* message, const void* /*user*/)
{
    // API errors are the ones glGetError also reports; compiler diagnostics
    // reach the tests through the shader logs.
    if (source != GL_DEBUG_SOURCE_API || type != GL_DEBUG_TYPE_ERROR) {
        return;
    }
    // A negative length is taken to mean null-terminated text; otherwise exactly length characters
    // are copied.
    const std::string text = length >= 0 ? std::string(message, static_cast<std::size_t>(length)) : message;
    if (ExpectedGLErrors* scope = ExpectedGLErrors::active()) {
        scope->record(text);
    } else {
        ADD_FAILURE() << "GL error: " << text;
    }
}

// eglGetError() reports the most recent EGL call of the thread, so this must run straight after
// the failing step. An uninitialised display, for instance, gives "eglInitialize failed (EGL error
// 0x3001)".
std::string eglFailure(const char* step)
{
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04x", eglGetError());
    return std::string(step) + " failed (EGL error " + code + ")";
}

// Returns an empty string on success and otherwise the step that failed, which makeCurrent() keeps
// as the failure reason.
std::string createContext(ContextState& state)
{
    // A disk cache hit skips the compiler and with it the warnings that tests
    // of shader logs look for.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);

    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        return eglFailure("eglGetPlatformDisplay(surfaceless)");
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        return eglFailure("eglInitialize");
    }
    state.display = display;

    const EGLint configAttributes[]
        = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
              EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // eglChooseConfig succeeds even when no configuration matches, so the count has to be checked
    // too.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        return eglFailure("eglChooseConfig");
    }

    const EGLint surfaceAttributes[] = { EGL_WIDTH, GLTestContext::Width, EGL_HEIGHT, GLTestContext::Height, EGL_NONE };
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        return eglFailure("eglCreatePbufferSurface");
    }
    state.surface = surface;

    // The bound API decides what kind of context eglCreateContext makes, and EGL starts out with
    // OpenGL ES, so this has to come before it.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        return eglFailure("eglBindAPI(OpenGL)");
    }
    const EGLint contextAttributes[] = { EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
        EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE, EGL_NONE };
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        return eglFailure("eglCreateContext");
    }
    state.context = context;
    if (!eglMakeCurrent(display, surface, surface, context)) {
        return eglFailure("eglMakeCurrent");
    }

    // GLEW built for GLX finds no GLX display for an EGL context, after it has
    // loaded every GL entry point.
    const GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK && glewStatus != GLEW_ERROR_NO_GLX_DISPLAY) {
        return std::string("glewInit failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
    }
    if (!GLEW_KHR_debug) {
        return "the context offers no GL_KHR_debug output";
    }

    glEnable(GL_DEBUG_OUTPUT);
    // Synchronous output runs the callback on the calling thread inside the GL call at fault, so
    // the error is charged to the test, and to the ExpectedGLErrors scope, that caused it.
    glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
    glDebugMessageCallback(reportGLMessage, nullptr);
    // The order matters: the first call silences every message, the second lets API errors through
    // again.
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_FALSE);
    glDebugMessageControl(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    return std::string();
}

// Releases the context when the tests have run, so the driver joins its
// worker threads before the leak checker stops the process's threads at exit
// (its tracer can crash on threads the driver still holds).
void releaseContext()
{
    ContextState& context = state();
    // No display is stored when no test asked for a context or when EGL failed to initialise, and
    // then there is nothing to release.
    if (context.display == EGL_NO_DISPLAY) {
        return;
    }
    keepSoftwareDriverLoaded();
    // EGL puts off destroying a context or surface that is still current, so both are unbound
    // first.
    eglMakeCurrent(context.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context.context != EGL_NO_CONTEXT) {
        eglDestroyContext(context.display, context.context);
    }
    if (context.surface != EGL_NO_SURFACE) {
        eglDestroySurface(context.display, context.surface);
    }
    eglTerminate(context.display);
    eglReleaseThread();
    // The handles are forgotten, but attempted is set again, so a later makeCurrent() returns
    // false with this reason instead of building a second context.
    context = ContextState();
    context.attempted = true;
    context.failure = "the context was released after the tests";
}

class ReleaseContextEnvironment : public ::testing::Environment {
public:
    void TearDown() override { releaseContext(); }
};

// The initialiser registers the environment before main() runs the tests. GoogleTest takes
// ownership of it, so it is not deleted here.
const ::testing::Environment* const releaseAtEnd = ::testing::AddGlobalTestEnvironment(new ReleaseContextEnvironment);

} // namespace

bool GLTestContext::makeCurrent()
{
    ContextState& context = state();
    if (!context.attempted) {
        context.attempted = true;
        context.failure = createContext(context);
        context.current = context.failure.empty();
    }
    return context.current;
}

std::string GLTestContext::failureReason()
{
    return state().failure;
}

} // namespace testsupport
