/*
 * Writes GLSL source from the bits of a ShaderKey, compiles and links it, and keeps the programs
 * in one process-wide cache. A request looks in the cache first; on a miss compose() declares the
 * varyings, a generator appends the rest of both texts, and buildProgram() turns them into a
 * linked program or null. The moments and blur programs have fixed text but use the same
 * declaration helpers and build step. The cache owns what the getters return as raw pointers, so
 * building, using and releasing programs all belong to the time the GL context is current.
 */
#include "tavril/render/shader_composer.h"

#include "tavril/render/gl_shader.h"
#include "tavril/render/gl_shader_program.h"
#include "tavril/scene/debug_log.h"

#include <map>
#include <sstream>

namespace tavril {

namespace {

// Generic attribute index of tangents; the render context binds them there too.
constexpr int TangentAttributeIndex = 7;

struct ComposerCaches {
    // A null value is a remembered failure: the key is present, so getShader() returns null
    // without composing again until releaseAll() clears the map.
    std::map<ShaderKey, CountedPtr<GLShaderProgram>> programs;
    std::map<int, CountedPtr<GLShaderProgram>> cameraDistancePrograms;
    CountedPtr<GLShaderProgram> blurProgram;
    ShaderComposer::Generator generatorOverride;
};

// Never destroyed: the programs must go while their context is current,
// through releaseAll(), not from a static destructor after it is gone.
ComposerCaches& caches()
{
    static ComposerCaches* instance = new ComposerCaches;
    return *instance;
}

// Compiles and links the two texts, writing each failure with the text that
// failed; null on failure.
CountedPtr<GLShaderProgram> buildProgram(
    const std::string& vertexText, const std::string& fragmentText, bool bindTangent)
{
    auto vertexShader = makeCounted<GLShader>(GLShader::VertexShader);
    if (!vertexShader->compile(vertexText)) {
        debugLog("Error creating vertex shader:");
        debugLog("Error message(s):\n%s", vertexShader->compileLog().c_str());
        debugLog("Shader source:\n%s", vertexText.c_str());
        return nullptr;
    }
    // A compile can succeed and still leave messages, such as driver warnings, so the log is read
    // on success too.
    if (!vertexShader->compileLog().empty()) {
        debugLog("Vertex shader compile messages:\n%s", vertexShader->compileLog().c_str());
    }

    auto fragmentShader = makeCounted<GLShader>(GLShader::FragmentShader);
    if (!fragmentShader->compile(fragmentText)) {
        debugLog("Error creating fragment shader:");
        debugLog("Error message(s):\n%s", fragmentShader->compileLog().c_str());
        debugLog("Shader source:\n%s", fragmentText.c_str());
        return nullptr;
    }

    auto program = makeCounted<GLShaderProgram>();
    program->addShader(vertexShader);
    program->addShader(fragmentShader);
    // Attribute bindings take effect only when a program is linked, so this has to come before
    // link().
    if (bindTangent) {
        program->bindAttribute("tavril_Tangent", TangentAttributeIndex);
    }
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

// Tests bits 0x10 to 0x80 together. Reflection (0x100) lies outside the mask, so a key with only
// that bit gets no texCoord varying.
bool hasAnyTexture(ShaderKey key)
{
    return (key & ShaderKeyBits::AnyTextureMask) != 0;
}

bool writeBuiltInProgram(ShaderKey key, std::ostream& vertex, std::ostream& fragment)
{
    // Only the low four bits choose the case: key 0x40010 has model 0 and goes to the unlit
    // generator, while 0x40011 has model 1 and falls to the default.
    switch (shaderKeyLightingModel(key)) {
    case ShaderKeyBits::UnlitModel:
        return ShaderComposer::writeUnlitProgram(key, vertex, fragment);
    case ShaderKeyBits::ParticulateModel:
        debugLog("No particulate program generator: shader key 0x%08x not composed.", key);
        return false;
    default:
        debugLog("No lit program generator: shader key 0x%08x not composed.", key);
        return false;
    }
}

} // namespace

GLShaderProgram* ShaderComposer::getShader(ShaderKey key)
{
    auto& programs = caches().programs;
    auto found = programs.find(key);
    if (found == programs.end()) {
        // Composing waits until the lookup has missed, because emplace() would evaluate
        // compose(key) even for a key already present.
        found = programs.emplace(key, compose(key)).first;
    }
    return found->second.get();
}

CountedPtr<GLShaderProgram> ShaderComposer::compose(ShaderKey key)
{
    std::ostringstream vertex;
    std::ostringstream fragment;
    // The varyings go first in each text because main() uses them. The two conditions must stay
    // the same as those in writeUnlitProgram(), or it would assign a varying that was not
    // declared.
    if (hasAnyTexture(key)) {
        declareVarying(vertex, fragment, "vec2", "texCoord");
    }
    if (key & ShaderKeyBits::VertexColors) {
        declareVarying(vertex, fragment, "vec4", "vertexColor");
    }

    // An override replaces the built-in choice for every key, whatever its lighting model, and
    // receives streams that already hold the varyings. When it returns false the partial texts are
    // dropped uncompiled.
    const Generator& generator = caches().generatorOverride;
    const bool written = generator ? generator(key, vertex, fragment) : writeBuiltInProgram(key, vertex, fragment);
    if (!written) {
        return nullptr;
    }
    return buildProgram(vertex.str(), fragment.str(), (key & ShaderKeyBits::NormalTexture) != 0);
}

GLShaderProgram* ShaderComposer::cameraDistanceProgram(int kind)
{
    auto& programs = caches().cameraDistancePrograms;
    auto found = programs.find(kind);
    if (found == programs.end()) {
        found = programs.emplace(kind, createCameraDistanceProgram(kind)).first;
    }
    return found->second.get();
}

// The second moment is d² plus a quarter of the squared screen derivatives, which accounts for the
// slope of the surface within a texel. A point 0.003 km away has d = 3; with dx = 2 and dy = 0 the
// second value is 9 + 0.25 * 4 = 10.
CountedPtr<GLShaderProgram> ShaderComposer::createCameraDistanceProgram(int kind)
{
    if (kind != MomentsDistance) {
        return nullptr;
    }
    std::ostringstream vertex;
    std::ostringstream fragment;
    declareVarying(vertex, fragment, "vec4", "positionLightSpace");

    // The position is taken in eye coordinates, before projection, so its length in the fragment
    // shader is the distance from the view's origin.
    vertex << "void main()\n"
              "{\n"
              "    positionLightSpace = gl_ModelViewMatrix * gl_Vertex;\n"
              "    gl_Position = ftransform();\n"
              "}\n";

    // Scene units are kilometres; in them the derivatives underflow to 0, so
    // the distance is taken in metres.
    fragment << "vec2 computeMoments(float d)\n"
                "{\n"
                "    float dx = dFdx(d);\n"
                "    float dy = dFdy(d);\n"
                "    return vec2(d, d * d + 0.25 * (dx * dx + dy * dy));\n"
                "}\n"
                "void main()\n"
                "{\n"
                "    float d = length(1.0e3 * positionLightSpace.xyz);\n"
                "    gl_FragColor = vec4(computeMoments(d), 0.0, 1.0);\n"
                "}\n";
    return buildProgram(vertex.str(), fragment.str(), false);
}

GLShaderProgram* ShaderComposer::blurProgram()
{
    // This is a reference to the cache's own slot, so the assignment below stores the program
    // there; a copy would cause a rebuild at each call.
    CountedPtr<GLShaderProgram>& program = caches().blurProgram;
    if (!program) {
        program = createBlurProgram();
    }
    return program.get();
}

CountedPtr<GLShaderProgram> ShaderComposer::createBlurProgram()
{
    std::ostringstream vertex;
    std::ostringstream fragment;
    declareVarying(vertex, fragment, "vec2", "texCoords");
    declareUniform(fragment, "sampler2D", "textureBase");
    declareUniform(fragment, "int", "textureWidth");
    declareUniform(fragment, "int", "textureHeight");
    declareUniform(fragment, "int", "pass");
    // Three weights serve five taps, since the taps on either side share one. weight[0] + 2 *
    // (weight[1] + weight[2]) has to be 1, or each pass scales the texture's values.
    declareUniform(fragment, "float", "weight", 3);

    vertex << "void main()\n"
              "{\n"
              "    texCoords = gl_MultiTexCoord0.xy;\n"
              "    gl_Position = ftransform();\n"
              "}\n";

    // One draw blurs along one axis: pass 0 vertically, any other value horizontally, so a full
    // blur needs two draws, the second reading the first's result. With textureHeight 512 the step
    // is 1/512, one texel, and the taps reach 2/512 to either side.
    fragment << "vec4 blur(vec2 step)\n"
                "{\n"
                "    vec4 sum = texture2D(textureBase, texCoords) * weight[0];\n"
                "    for (int i = 1; i < 3; i++) {\n"
                "        sum += texture2D(textureBase, texCoords + float(i) * step) * weight[i];\n"
                "        sum += texture2D(textureBase, texCoords - float(i) * step) * weight[i];\n"
                "    }\n"
                "    return sum;\n"
                "}\n"
                "void main()\n"
                "{\n"
                "    if (pass == 0) {\n"
                "        gl_FragColor = blur(vec2(0.0, 1.0 / float(textureHeight)));\n"
                "    } else {\n"
                "        gl_FragColor = blur(vec2(1.0 / float(textureWidth), 0.0));\n"
                "    }\n"
                "}\n";
    return buildProgram(vertex.str(), fragment.str(), false);
}

void ShaderComposer::releaseAll()
{
    ComposerCaches& all = caches();
    // Clearing the maps also forgets remembered failures, so those keys get a new attempt. The
    // generator override stays in place.
    all.programs.clear();
    all.cameraDistancePrograms.clear();
    all.blurProgram = nullptr;
}

int ShaderComposer::shadowTechnique()
{
    return 0;
}

std::string ShaderComposer::positionName(ShaderKey key)
{
    return (key & ShaderKeyBits::NormalizedPosition) ? "nposition" : "position";
}

// Programs already cached are not touched: a key requested before the change keeps its program, or
// its null, until releaseAll().
void ShaderComposer::setGeneratorOverride(Generator generator)
{
    caches().generatorOverride = std::move(generator);
}

void ShaderComposer::declareUniform(std::ostream& out, const std::string& type, const std::string& name, int arraySize)
{
    out << "uniform " << type << " " << name;
    if (arraySize > 0) {
        out << "[" << arraySize << "]";
    }
    out << ";\n";
}

void ShaderComposer::declareVarying(
    std::ostream& vertex, std::ostream& fragment, const std::string& type, const std::string& name)
{
    // Both stages get the same string because linking fails when a varying's type differs between
    // them.
    const std::string declaration = "varying " + type + " " + name + ";\n";
    vertex << declaration;
    fragment << declaration;
}

void ShaderComposer::declareVaryingArray(
    std::ostream& vertex, std::ostream& fragment, const std::string& type, const std::string& name, int arraySize)
{
    // The bracket text of indexedName() serves as the array size here: "coords" with size 3 gives
    // "varying vec2 coords[3];" for type vec2.
    const std::string declaration = "varying " + type + " " + indexedName(name, arraySize) + ";\n";
    vertex << declaration;
    fragment << declaration;
}

std::string ShaderComposer::indexedName(const std::string& name, int index)
{
    return name + "[" + std::to_string(index) + "]";
}

void ShaderComposer::writeSamplerDeclarations(std::ostream& out, ShaderKey key)
{
    if (key & ShaderKeyBits::BaseTexture) {
        declareUniform(out, "sampler2D", "diffuseTex");
    }
    if (key & ShaderKeyBits::SpecularTexture) {
        declareUniform(out, "sampler2D", "specularTex");
    }
    if (key & ShaderKeyBits::NormalTexture) {
        declareUniform(out, "sampler2D", "normalTex");
    }
    if (key & ShaderKeyBits::Reflection) {
        declareUniform(out, "samplerCube", "reflectionTex");
    }
}

// Appends to texts that must already declare texCoord and vertexColor where the key calls for
// them, as compose() does. The colour starts from the uniforms and is multiplied by the texture,
// then by the vertex colour; light and shadow bits have no effect here.
bool ShaderComposer::writeUnlitProgram(ShaderKey key, std::ostream& vertex, std::ostream& fragment)
{
    vertex << "void main()\n"
              "{\n";
    if (hasAnyTexture(key)) {
        vertex << "    texCoord = gl_MultiTexCoord0.xy;\n";
    }
    if (key & ShaderKeyBits::VertexColors) {
        vertex << "    vertexColor = gl_Color;\n";
    }
    vertex << "    gl_Position = ftransform();\n"
              "}\n";

    if (key & ShaderKeyBits::BaseTexture) {
        declareUniform(fragment, "sampler2D", "diffuseTex");
    }
    declareUniform(fragment, "vec3", "color");
    declareUniform(fragment, "float", "opacity");
    fragment << "void main()\n"
                "{\n"
                "    vec4 fragColor = vec4(color, opacity);\n";
    if (key & ShaderKeyBits::BaseTexture) {
        // AlphaTexture matters only together with BaseTexture. With opacity 0.5 and texel alpha
        // 0.5 both branches give alpha 0.25, but this one leaves red, green and blue as they were.
        if (key & ShaderKeyBits::AlphaTexture) {
            fragment << "    fragColor.a *= texture2D(diffuseTex, texCoord).a;\n";
        } else {
            fragment << "    fragColor *= texture2D(diffuseTex, texCoord);\n";
        }
    }
    if (key & ShaderKeyBits::VertexColors) {
        fragment << "    fragColor *= vertexColor;\n";
    }
    fragment << "    gl_FragColor = fragColor;\n"
                "}\n";
    return true;
}

} // namespace tavril
