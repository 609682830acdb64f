#pragma once

#include "tavril/render/shader_key.h"
#include "tavril/scene/counted_ptr.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace tavril {

class GLShaderProgram;

// Generates, compiles and caches the GLSL programs of the render context: one
// per ShaderKey, written as text from the key's bits, plus the fixed programs
// of the shadow renderer (camera-distance moments and a separable blur).
// Process-wide caches of the one GL context; programs live until
// releaseAll(), which must run while that context is current.
class ShaderComposer {
public:
    enum CameraDistanceKind {
        // Distance and its square, for variance shadow maps.
        MomentsDistance = 0,
    };

    // Writes a program's text for a key into the two streams; false (after
    // writing one line through debugLog) when the key has no generator.
    using Generator = std::function<bool(ShaderKey key, std::ostream& vertex, std::ostream& fragment)>;

    // The cached program for the key, composed on the first request; null
    // when composition failed, which is remembered and never retried.
    static GLShaderProgram* getShader(ShaderKey key);
    // A new program for the key, or null after writing what failed.
    static CountedPtr<GLShaderProgram> compose(ShaderKey key);

    // Cached per kind, failures included; no source exists for kinds other
    // than MomentsDistance.
    static GLShaderProgram* cameraDistanceProgram(int kind);
    static CountedPtr<GLShaderProgram> createCameraDistanceProgram(int kind);
    // Built on demand; a failed build is retried at the next call.
    static GLShaderProgram* blurProgram();
    static CountedPtr<GLShaderProgram> createBlurProgram();

    // Frees every cached program; the next requests compose them again.
    // Call with the context current, before it goes away.
    static void releaseAll();

    // 1 variance shadow maps, anything else 4x4 percentage-closer filtering.
    static int shadowTechnique();

    // "nposition" with the normalised-position bit, else "position".
    static std::string positionName(ShaderKey key);

    // Replaces the text generators (for tests of failing compositions);
    // an empty function restores the built-in ones.
    static void setGeneratorOverride(Generator generator);

    // "uniform type name;" or, with arraySize above 0, "uniform type name[arraySize];".
    static void declareUniform(std::ostream& out, const std::string& type, const std::string& name, int arraySize = 0);
    // The same varying declaration into both texts.
    static void declareVarying(
        std::ostream& vertex, std::ostream& fragment, const std::string& type, const std::string& name);
    static void declareVaryingArray(std::ostream& vertex, std::ostream& fragment, const std::string& type,
        const std::string& name, int arraySize);
    // "name[index]".
    static std::string indexedName(const std::string& name, int index);
    // The material samplers the key's texture and reflection bits call for.
    static void writeSamplerDeclarations(std::ostream& out, ShaderKey key);

    // The unlit generator (lighting model 0).
    static bool writeUnlitProgram(ShaderKey key, std::ostream& vertex, std::ostream& fragment);
};

} // namespace tavril
