/*
 * Compiles GLSL source into a shader object that it creates on first use and deletes on
 * destruction. A success is final, whereas a failed attempt leaves the object open to another
 * source.
 */
#include "tavril/render/gl_shader.h"

#include "tavril/render/gl_diagnostics.h"

namespace tavril {

GLShader::GLShader(int type)
    : m_type(type)
{
}

GLShader::~GLShader()
{
    if (m_handle != 0) {
        glDeleteObjectARB(m_handle);
    }
}

std::string GLShader::className() const
{
    return "GLShader";
}

bool GLShader::compile(const std::string& source)
{
    if (m_compiled) {
        return false;
    }
    GLenum shaderKind = 0;
    if (m_type == VertexShader) {
        shaderKind = GL_VERTEX_SHADER_ARB;
    } else if (m_type == FragmentShader) {
        shaderKind = GL_FRAGMENT_SHADER_ARB;
    } else {
        return false;
    }
    if (m_handle == 0) {
        m_handle = glCreateShaderObjectARB(shaderKind);
    }
    if (m_handle == 0) {
        return false;
    }

    const GLcharARB* text = source.c_str();
    // With the length passed, GL does not look for a terminating null.
    const GLint length = static_cast<GLint>(source.size());
    glShaderSourceARB(m_handle, 1, &text, &length);
    glCompileShaderARB(m_handle);

    // Read whatever the outcome, since a successful compile can carry warnings.
    std::string log = glInfoLog(m_handle);
    if (!log.empty()) {
        m_compileLog = log;
    }
    GLint status = 0;
    glGetObjectParameterivARB(m_handle, GL_OBJECT_COMPILE_STATUS_ARB, &status);
    m_compiled = status == 1;
    return m_compiled;
}

} // namespace tavril
