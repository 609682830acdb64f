#pragma once

#include "tavril/scene/object.h"

#include <GL/glew.h>

#include <string>

namespace tavril {

// A GLSL shader object of the ARB shader-object interface, compiled once.
class GLShader : public Object {
public:
    enum ShaderType {
        VertexShader = 0,
        FragmentShader = 1,
    };

    explicit GLShader(int type);
    ~GLShader() override;

    virtual std::string className() const;

    // Creates and compiles the shader object. False when the shader was
    // compiled before, the type is unknown or GL refuses; the compile log
    // keeps GL's messages.
    bool compile(const std::string& source);

    int type() const { return m_type; }
    GLhandleARB handle() const { return m_handle; }
    bool isCompiled() const { return m_compiled; }
    std::string compileLog() const { return m_compileLog; }

private:
    int m_type;
    GLhandleARB m_handle = 0;
    bool m_compiled = false;
    std::string m_compileLog;
};

} // namespace tavril
