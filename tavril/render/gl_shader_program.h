#pragma once

#include "tavril/scene/counted_ptr.h"
#include "tavril/scene/object.h"

#include <Eigen/Core>
#include <GL/glew.h>

#include <cstddef>
#include <string>
#include <unordered_map>

namespace tavril {

class GLShader;

// A sampler uniform and the texture unit it reads.
struct SamplerUnit {
    const char* name;
    int unit;
};

// A GLSL program object holding one vertex and one fragment shader.
// Uniform setters act on the program that is current in GL: make this one
// current first. Names the program lacks are ignored. Each name is looked up
// in GL once per link, and an int uniform set again to the value it was last
// given through this object is not sent again (GL keeps a program's uniforms).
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

    void setUniformFloat(const char* name, float value);
    void setUniformInt(const char* name, int value);
    void setUniformVec2(const char* name, const Eigen::Vector2f& value);
    void setUniformVec3(const char* name, const Eigen::Vector3f& value);
    void setUniformVec4(const char* name, const Eigen::Vector4f& value);
    void setUniformMat3(const char* name, const Eigen::Matrix3f& value);
    void setUniformMat4(const char* name, const Eigen::Matrix4f& value);
    // count values, pairs, triples or column-major 4x4 matrices.
    void setUniformFloatArray(const char* name, int count, const float* values);
    void setUniformVec2Array(const char* name, int count, const float* values);
    void setUniformVec3Array(const char* name, int count, const float* values);
    void setUniformMat4Array(const char* name, int count, const float* values);
    // Sets each of the count samplers that the program declares to its unit,
    // once per link: later calls do nothing, whatever units they give.
    void assignSamplerUnits(const SamplerUnit* samplers, std::size_t count);

    // Compiles both sources and links them, writing what failed (or GL's
    // warnings) to the debug log; null on any failure.
    static CountedPtr<GLShaderProgram> createShaderProgram(
        const std::string& vertexSource, const std::string& fragmentSource);

private:
    struct Uniform {
        GLint location = -1;
        // The last int value set through this object since the link, if any.
        bool intKnown = false;
        GLint intValue = 0;
    };

    Uniform& uniform(const char* name);
    // Calls set with the uniform's location; not at all when the program
    // lacks the uniform.
    template <typename Setter> void withUniform(const char* name, Setter set)
    {
        const GLint location = uniform(name).location;
        if (location >= 0) {
            set(location);
        }
    }

    GLhandleARB m_handle;
    CountedPtr<GLShader> m_vertexShader;
    CountedPtr<GLShader> m_fragmentShader;
    std::string m_linkLog;
    bool m_linked = false;
    bool m_samplerUnitsAssigned = false;
    std::unordered_map<std::string, Uniform> m_uniforms;
    // Reused for look-ups, so that a known name costs no allocation.
    std::string m_lookupName;
};

} // namespace tavril
