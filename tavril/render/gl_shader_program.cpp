/*
 * Builds a GLSL program from one vertex and one fragment shader and feeds its uniforms. The
 * factory compiles both, puts them in their slots and links; linking empties the table of uniform
 * locations, which later setters fill name by name. Setters find locations through this object's
 * handle but write to whichever program is current in GL, so the two must be the same. Only int
 * uniforms remember their value; the other types are sent at each call.
 */
#include "tavril/render/gl_shader_program.h"

#include "tavril/render/gl_diagnostics.h"
#include "tavril/render/gl_shader.h"
#include "tavril/scene/debug_log.h"

namespace tavril {

// Needs a current GL context; a handle of 0 makes link return false later.
GLShaderProgram::GLShaderProgram()
    : m_handle(glCreateProgramObjectARB())
{
}

GLShaderProgram::~GLShaderProgram()
{
    if (m_handle != 0) {
        glDeleteObjectARB(m_handle);
    }
}

std::string GLShaderProgram::className() const
{
    return "GLShaderProgram";
}

bool GLShaderProgram::addShader(const CountedPtr<GLShader>& shader)
{
    if (!shader) {
        return false;
    }
    // Nothing is attached in GL here; that waits for link.
    CountedPtr<GLShader>* slot = nullptr;
    if (shader->type() == GLShader::VertexShader) {
        slot = &m_vertexShader;
    } else if (shader->type() == GLShader::FragmentShader) {
        slot = &m_fragmentShader;
    } else {
        return false;
    }
    *slot = shader;
    return true;
}

void GLShaderProgram::bindAttribute(const std::string& name, int index)
{
    glBindAttribLocationARB(m_handle, static_cast<GLuint>(index), name.c_str());
}

bool GLShaderProgram::link()
{
    // A shader that failed to compile stops here, before GL is touched.
    if (!m_vertexShader || !m_fragmentShader || !m_vertexShader->isCompiled() || !m_fragmentShader->isCompiled()
        || m_handle == 0) {
        return false;
    }
    glAttachObjectARB(m_handle, m_vertexShader->handle());
    glAttachObjectARB(m_handle, m_fragmentShader->handle());
    glLinkProgramARB(m_handle);
    // Linking sets new locations and resets every uniform.
    m_uniforms.clear();
    m_samplerUnitsAssigned = false;

    GLint status = 0;
    glGetObjectParameterivARB(m_handle, GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status == 1) {
        m_linked = true;
    }
    std::string log = glInfoLog(m_handle);
    if (!log.empty()) {
        m_linkLog = log;
    }
    return m_linked;
}

void GLShaderProgram::setUniformFloat(const char* name, float value)
{
    withUniform(name, [&](GLint location) { glUniform1fARB(location, value); });
}

void GLShaderProgram::setUniformInt(const char* name, int value)
{
    Uniform& entry = uniform(name);
    // Location -1 means the program lacks the name. Setting 3 twice sends it once; setting 4 then
    // sends again. Were another program current, the value would be remembered without having
    // reached this one, and later equal calls would be skipped.
    if (entry.location < 0 || (entry.intKnown && entry.intValue == value)) {
        return;
    }
    glUniform1iARB(entry.location, value);
    entry.intKnown = true;
    entry.intValue = value;
}

void GLShaderProgram::assignSamplerUnits(const SamplerUnit* samplers, std::size_t count)
{
    if (m_samplerUnitsAssigned) {
        return;
    }
    // Going through setUniformInt needs this program current at the first call, because the flag
    // set afterwards turns later calls away until the next link.
    for (std::size_t i = 0; i < count; ++i) {
        setUniformInt(samplers[i].name, samplers[i].unit);
    }
    m_samplerUnitsAssigned = true;
}

GLShaderProgram::Uniform& GLShaderProgram::uniform(const char* name)
{
    m_lookupName.assign(name);
    const auto found = m_uniforms.find(m_lookupName);
    if (found != m_uniforms.end()) {
        return found->second;
    }
    Uniform entry;
    // A missing name is stored too, with location -1, so GL is not asked about it again before the
    // next link. The returned reference survives further insertions, as unordered_map does not
    // move its elements, but not the clearing in link.
    entry.location = glGetUniformLocationARB(m_handle, name);
    return m_uniforms.emplace(m_lookupName, entry).first->second;
}

void GLShaderProgram::setUniformVec2(const char* name, const Eigen::Vector2f& value)
{
    // A single vector is sent as an array of one.
    setUniformVec2Array(name, 1, value.data());
}

void GLShaderProgram::setUniformVec3(const char* name, const Eigen::Vector3f& value)
{
    setUniformVec3Array(name, 1, value.data());
}

void GLShaderProgram::setUniformVec4(const char* name, const Eigen::Vector4f& value)
{
    withUniform(name, [&](GLint location) { glUniform4fvARB(location, 1, value.data()); });
}

void GLShaderProgram::setUniformMat3(const char* name, const Eigen::Matrix3f& value)
{
    // Eigen stores these matrices by column as GL expects, hence no transposing.
    withUniform(name, [&](GLint location) { glUniformMatrix3fvARB(location, 1, GL_FALSE, value.data()); });
}

void GLShaderProgram::setUniformMat4(const char* name, const Eigen::Matrix4f& value)
{
    setUniformMat4Array(name, 1, value.data());
}

void GLShaderProgram::setUniformFloatArray(const char* name, int count, const float* values)
{
    withUniform(name, [&](GLint location) { glUniform1fvARB(location, count, values); });
}

void GLShaderProgram::setUniformVec2Array(const char* name, int count, const float* values)
{
    withUniform(name, [&](GLint location) { glUniform2fvARB(location, count, values); });
}

void GLShaderProgram::setUniformVec3Array(const char* name, int count, const float* values)
{
    withUniform(name, [&](GLint location) { glUniform3fvARB(location, count, values); });
}

void GLShaderProgram::setUniformMat4Array(const char* name, int count, const float* values)
{
    withUniform(name, [&](GLint location) { glUniformMatrix4fvARB(location, count, GL_FALSE, values); });
}

CountedPtr<GLShaderProgram> GLShaderProgram::createShaderProgram(
    const std::string& vertexSource, const std::string& fragmentSource)
{
    auto vertexShader = makeCounted<GLShader>(GLShader::VertexShader);
    if (!vertexShader->compile(vertexSource)) {
        debugLog("Error creating vertex shader:");
        // The log goes in as an argument, so a percent sign in it is not read as a format.
        debugLog("Error message(s):\n%s", vertexShader->compileLog().c_str());
        return nullptr;
    }
    if (!vertexShader->compileLog().empty()) {
        debugLog("Vertex shader compile messages:\n%s", vertexShader->compileLog().c_str());
    }

    auto fragmentShader = makeCounted<GLShader>(GLShader::FragmentShader);
    if (!fragmentShader->compile(fragmentSource)) {
        debugLog("Error creating fragment shader:");
        debugLog("Error message(s):\n%s", fragmentShader->compileLog().c_str());
        return nullptr;
    }

    auto program = makeCounted<GLShaderProgram>();
    // The program's slots hold their own references, so the shaders live on when the local
    // pointers go.
    program->addShader(vertexShader);
    program->addShader(fragmentShader);
    if (!program->link()) {
        debugLog("Error linking shader program:");
        debugLog("Error message(s):\n%s", program->linkLog().c_str());
        return nullptr;
    }
    if (!program->linkLog().empty()) {
        debugLog("Shader program link messages:\n%s", program->linkLog().c_str());
    }
    return program;
}

} // namespace tavril
