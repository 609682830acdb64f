#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <GL/glew.h>

#include <string>

namespace tavril {

class GLShader;

// A GLSL program object holding one vertex and one fragment shader.
// Uniform setters act on the program that is current in GL: make this one
// current first. Names the program lacks are ignored.
class GLShaderProgram : public Object {
public:
    GLShaderProgram();
    ~GLShaderProgram() override;

    virtual std::string className() const;

    // Puts the shader in the slot of its type; false for an unknown type.
    bool addShader(const CountedPtr<GLShader>& shader);
    // Takes effect at the next link.
    void bindAttribute(const std::string& name, int index);
    // Needs both shaders compiled; false without doing anything otherwise.
    bool link();

    GLhandleARB handle() const { return m_handle; }
    GLShader* vertexShader() const { return m_vertexShader.get(); }
    GLShader* fragmentShader() const { return m_fragmentShader.get(); }
    bool isLinked() const { return m_linked; }
    std::string linkLog() const { return m_linkLog; }

    void setUniformFloat(const std::string& name, float value);
    void setUniformInt(const std::string& name, int value);
    void setUniformVec2(const std::string& name, const Eigen::Vector2f& value);
    void setUniformVec3(const std::string& name, const Eigen::Vector3f& value);
    void setUniformVec4(const std::string& name, const Eigen::Vector4f& value);
    void setUniformMat3(const std::string& name, const Eigen::Matrix3f& value);
    void setUniformMat4(const std::string& name, const Eigen::Matrix4f& value);
    // count values, pairs, triples or column-major 4x4 matrices.
    void setUniformFloatArray(const std::string& name, int count, const float* values);
    void setUniformVec2Array(const std::string& name, int count, const float* values);
    void setUniformVec3Array(const std::string& name, int count, const float* values);
    void setUniformMat4Array(const std::string& name, int count, const float* values);

    // Compiles both sources and links them, writing what failed (or GL's
    // warnings) to the debug log; null on any failure.
    static CountedPtr<GLShaderProgram> createShaderProgram(
        const std::string& vertexSource, const std::string& fragmentSource);

private:
    // Calls set with the uniform's location, looked up at every call; not
    // at all when the program lacks the uniform.
    template <typename Setter> void withUniform(const std::string& name, Setter set) const
    {
        const GLint location = glGetUniformLocationARB(m_handle, name.c_str());
        if (location >= 0) {
            set(location);
        }
    }

    GLhandleARB m_handle;
    CountedPtr<GLShader> m_vertexShader;
    CountedPtr<GLShader> m_fragmentShader;
    std::string m_linkLog;
    bool m_linked = false;
};

} // namespace tavril
