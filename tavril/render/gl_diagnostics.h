#pragma once

#include <GL/glew.h>

#include <string>

namespace tavril {

// Reads and drops the error flags GL has recorded so far, so that the next
// glGetError reports only what follows.
void clearGLErrors();

// GLU's text for a GL error code.
std::string glErrorText(GLenum error);

// The info log of a shader or program object of the ARB shader-object
// interface; empty when GL has none.
std::string glInfoLog(GLhandleARB object);

} // namespace tavril
