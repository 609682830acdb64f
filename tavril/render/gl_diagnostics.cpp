/*
 * Empties GL's error flags and converts GL error codes and shader logs to strings, with fallbacks
 * where GL has no text.
 */
#include "tavril/render/gl_diagnostics.h"

#include <GL/glu.h>

#include <algorithm>
#include <vector>

namespace tavril {

namespace {

// GL keeps at most one flag per error kind; a lost context reports forever.
constexpr int kMaxPendingErrors = 16;

} // namespace

void clearGLErrors()
{
    for (int i = 0; i < kMaxPendingErrors && glGetError() != GL_NO_ERROR; ++i) { }
}

std::string glErrorText(GLenum error)
{
    // GLU gives null for codes it does not know, and a string cannot be built from null.
    const GLubyte* text = gluErrorString(error);
    return text ? reinterpret_cast<const char*>(text) : "unknown error";
}

std::string glInfoLog(GLhandleARB object)
{
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0) {
        return std::string();
    }
    // The reported length includes the terminator while written excludes it: 12 and 11 yield 11
    // characters.
    std::vector<GLcharARB> text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetInfoLogARB(object, length, &written, text.data());
    written = std::max<GLsizei>(0, std::min<GLsizei>(written, length));
    return std::string(text.data(), static_cast<std::size_t>(written));
}

} // namespace tavril
