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
    std::map<ShaderKey, CountedPtr<GLShaderProgram>> programs;
    std::map<int, CountedPtr<GLShaderProgram>> cameraDistancePrograms;
    CountedPtr<GLShaderProgram> blurProgram;
    ShaderComposer::Generator generatorOverride;
    int shadowTechnique = 0;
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

bool hasAnyTexture(ShaderKey key)
{
    return (key & ShaderKeyBits::AnyTextureMask) != 0;
}

bool writeBuiltInProgram(ShaderKey key, std::ostream& vertex, std::ostream& fragment)
{
    switch (shaderKeyLightingModel(key)) {
    case ShaderKeyBits::UnlitModel:
        return ShaderComposer::writeUnlitProgram(key, vertex, fragment);
    case ShaderKeyBits::ParticulateModel:
        return ShaderComposer::writeParticulateProgram(key, vertex, fragment);
    default:
        return ShaderComposer::writeLitProgram(key, vertex, fragment);
    }
}

} // namespace

GLShaderProgram* ShaderComposer::getShader(ShaderKey key)
{
    auto& programs = caches().programs;
    auto found = programs.find(key);
    if (found == programs.end()) {
        found = programs.emplace(key, compose(key)).first;
    }
    return found->second.get();
}

CountedPtr<GLShaderProgram> ShaderComposer::compose(ShaderKey key)
{
    std::ostringstream vertex;
    std::ostringstream fragment;
    if (hasAnyTexture(key)) {
        declareVarying(vertex, fragment, "vec2", "texCoord");
    }
    if (key & ShaderKeyBits::VertexColors) {
        declareVarying(vertex, fragment, "vec4", "vertexColor");
    }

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

CountedPtr<GLShaderProgram> ShaderComposer::createCameraDistanceProgram(int kind)
{
    if (kind != MomentsDistance) {
        return nullptr;
    }
    std::ostringstream vertex;
    std::ostringstream fragment;
    declareVarying(vertex, fragment, "vec4", "positionLightSpace");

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
    declareUniform(fragment, "float", "weight", 3);

    vertex << "void main()\n"
              "{\n"
              "    texCoords = gl_MultiTexCoord0.xy;\n"
              "    gl_Position = ftransform();\n"
              "}\n";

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
    all.programs.clear();
    all.cameraDistancePrograms.clear();
    all.blurProgram = nullptr;
}

int ShaderComposer::shadowTechnique()
{
    return caches().shadowTechnique;
}

void ShaderComposer::setShadowTechnique(int technique)
{
    if (technique != caches().shadowTechnique) {
        caches().shadowTechnique = technique;
        caches().programs.clear();
    }
}

std::string ShaderComposer::positionName(ShaderKey key)
{
    return (key & ShaderKeyBits::NormalizedPosition) ? "nposition" : "position";
}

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
    const std::string declaration = "varying " + type + " " + name + ";\n";
    vertex << declaration;
    fragment << declaration;
}

void ShaderComposer::declareVaryingArray(
    std::ostream& vertex, std::ostream& fragment, const std::string& type, const std::string& name, int arraySize)
{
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

namespace {

// What a lit or particulate program needs, read once from its key.
struct LitKeyInfo {
    explicit LitKeyInfo(ShaderKey key)
        : key(key)
        , model(shaderKeyLightingModel(key))
        , distantLights(int(shaderKeyDistantLights(key)))
        , pointLights(int(shaderKeyPointLights(key)))
        , lights(distantLights + pointLights)
        , shadowMaps(int(shaderKeyShadowMaps(key)))
        , omniShadowMaps(int(shaderKeyOmniShadowMaps(key)))
        , eclipseShadows(int(shaderKeyEclipseShadows(key)))
        , ring((key & ShaderKeyBits::RingShadow) != 0)
        , scattering((key & ShaderKeyBits::Scattering) != 0)
        , variance(ShaderComposer::shadowTechnique() == 1)
        , position(ShaderComposer::positionName(key))
    {
        hasNormal = model == ShaderKeyBits::DiffuseModel || model == ShaderKeyBits::SpecularModel;
        normalMap = hasNormal && (key & ShaderKeyBits::NormalTexture);
        reflection = hasNormal && (key & ShaderKeyBits::Reflection);
        needEye = model == ShaderKeyBits::SpecularModel || model == ShaderKeyBits::RingParticleModel
            || (model == ShaderKeyBits::DiffuseModel && (key & (ShaderKeyBits::Reflection | ShaderKeyBits::Scattering)));
        needPosition = needEye || pointLights > 0;
    }

    bool has(ShaderKey bit) const { return (key & bit) != 0; }

    ShaderKey key;
    unsigned model;
    int distantLights;
    int pointLights;
    int lights;
    int shadowMaps;
    int omniShadowMaps;
    int eclipseShadows;
    bool ring;
    bool scattering;
    bool variance;
    // The name of the interpolated position used for the view and light vectors.
    std::string position;
    bool hasNormal = false;
    bool normalMap = false;
    bool reflection = false;
    bool needEye = false;
    bool needPosition = false;
};

// Shadow-map coordinates (and with variance maps the light distance) and the
// eclipse shadow coordinates, in both texts; ring coordinates when asked.
void declareShadowCoordinates(std::ostream& vertex, std::ostream& fragment, const LitKeyInfo& info, bool ring)
{
    if (info.shadowMaps > 0) {
        ShaderComposer::declareUniform(vertex, "mat4", "shadowMatrix", info.shadowMaps);
        ShaderComposer::declareVaryingArray(vertex, fragment, "vec4", "shadowCoord", info.shadowMaps);
        if (info.variance) {
            ShaderComposer::declareUniform(vertex, "mat4", "shadowLightSpaceMatrix", info.shadowMaps);
            ShaderComposer::declareVaryingArray(vertex, fragment, "float", "depth", info.shadowMaps);
        }
    }
    ShaderComposer::writeShadowSamplerDeclarations(fragment, info.key);
    if (info.eclipseShadows > 0) {
        ShaderComposer::declareUniform(vertex, "mat4", "eclipseShadowMatrix", info.eclipseShadows);
        ShaderComposer::declareUniform(fragment, "vec2", "eclipseShadowSlopes", info.eclipseShadows);
        ShaderComposer::declareVaryingArray(vertex, fragment, "vec4", "eclipseShadowCoord", info.eclipseShadows);
    }
    if (ring && info.ring) {
        ShaderComposer::declareUniform(vertex, "mat4", "ringShadowMatrix", 1);
        ShaderComposer::declareUniform(fragment, "vec2", "ringShadowRadii", 1);
        ShaderComposer::declareVaryingArray(vertex, fragment, "vec4", "ringShadowCoord", 1);
    }
}

void declareScatteringSamplers(std::ostream& fragment, const LitKeyInfo& info)
{
    if (info.scattering) {
        ShaderComposer::declareUniform(fragment, "sampler2D", "transmittanceTex");
        ShaderComposer::declareUniform(fragment, "sampler3D", "scatterTex");
    }
}

// The vertex main lines shared by both generators after the normal: the
// position, shadow-map and eclipse coordinates.
void writeShadowCoordinateLines(std::ostream& vertex, const LitKeyInfo& info)
{
    for (int i = 0; i < info.shadowMaps; ++i) {
        if (info.variance) {
            // The distance to the light in metres, as the moments program stores it.
            vertex << "    depth[" << i << "] = length(1.0e3 * (shadowLightSpaceMatrix[" << i
                   << "] * gl_Vertex).xyz);\n";
        }
        vertex << "    shadowCoord[" << i << "] = shadowMatrix[" << i << "] * gl_Vertex;\n";
    }
    for (int i = 0; i < info.eclipseShadows; ++i) {
        vertex << "    eclipseShadowCoord[" << i << "] = eclipseShadowMatrix[" << i << "] * gl_Vertex;\n";
    }
}

void writeVertexAttributeLines(std::ostream& vertex, ShaderKey key)
{
    if (hasAnyTexture(key)) {
        vertex << "    texCoord = gl_MultiTexCoord0.xy;\n";
    }
    if (key & ShaderKeyBits::VertexColors) {
        vertex << "    vertexColor = gl_Color;\n";
    }
}

// "shadow *= ..." for shadow map 0 and every eclipse shadow.
void writeDistantShadowLines(std::ostream& fragment, const LitKeyInfo& info)
{
    fragment << "        shadow = 1.0;\n";
    if (info.shadowMaps > 0) {
        // Every distant light is shadowed by shadow map 0.
        if (info.variance) {
            fragment << "        shadow *= chebyshevUpperBound(shadowTex0, shadowCoord[0], depth[0]);\n";
        } else {
            fragment << "        shadow *= shadowPCF(shadowTex0, shadowCoord[0]);\n";
        }
    }
    for (int j = 0; j < info.eclipseShadows; ++j) {
        fragment << "        shadow *= eclipseShadow(eclipseShadowCoord[" << j << "], eclipseShadowSlopes[" << j
                 << "]);\n";
    }
}

// sc, sunAttenuation and eyeAttenuation before the light loop.
void writeScatteringSetUp(std::ostream& fragment, const LitKeyInfo& info)
{
    if (!info.scattering) {
        return;
    }
    fragment << "    vec3 sc = vec3(0.0);\n"
                "    vec3 sunAttenuation = vec3(1.0);\n"
                "    vec3 eyeAttenuation = vec3(1.0);\n";
    if (info.lights > 0) {
        fragment << "    scattering(" << info.position
                 << ", eyePosition, -V, lightPosition[0], sc, sunAttenuation, eyeAttenuation);\n"
                    "    sc *= lightColor[0];\n";
    }
}

void writeLightColorLine(std::ostream& fragment, const LitKeyInfo& info, int light)
{
    fragment << "        vec3 lc = lightColor[" << light << "]";
    if (light == 0 && info.scattering) {
        fragment << " * sunAttenuation";
    }
    fragment << ";\n";
}

} // namespace

void ShaderComposer::writeShadowSamplerDeclarations(std::ostream& out, ShaderKey key)
{
    const int shadowMaps = int(shaderKeyShadowMaps(key));
    const int omniShadowMaps = int(shaderKeyOmniShadowMaps(key));
    const bool ring = (key & ShaderKeyBits::RingShadow) != 0;
    for (int i = 0; i < shadowMaps; ++i) {
        declareUniform(out, shadowTechnique() == 1 ? "sampler2D" : "sampler2DShadow", "shadowTex" + std::to_string(i));
    }
    for (int i = 0; i < omniShadowMaps; ++i) {
        declareUniform(out, "samplerCube", "shadowCubeMap" + std::to_string(i));
    }
    if (ring) {
        declareUniform(out, "sampler2D", "ringShadowTex");
    }
}

void ShaderComposer::writeShadowFunctions(std::ostream& out, ShaderKey key)
{
    if (shaderKeyShadowMaps(key) > 0) {
        declareUniform(out, "float", "shadowTexelSize");
        if (shadowTechnique() == 1) {
            out << "float chebyshevUpperBound(sampler2D shadowTex, vec4 shadowCoord, float depth)\n"
                   "{\n"
                   "    vec2 moments = texture2D(shadowTex, shadowCoord.xy).xy;\n"
                   "    float p = depth <= moments.x ? 1.0 : 0.0;\n"
                   "    float variance = max(moments.y - moments.x * moments.x, 1.0e-2);\n"
                   "    float delta = depth - moments.x;\n"
                   "    float pMax = variance / (variance + delta * delta);\n"
                   // Cuts the light that bleeds through behind overlapping casters.
                   "    pMax = smoothstep(0.1, 1.0, pMax);\n"
                   "    return max(p, pMax);\n"
                   "}\n";
        } else {
            out << "float shadowPCF(sampler2DShadow shadowTex, vec4 shadowCoord)\n"
                   "{\n"
                   "    float sum = 0.0;\n"
                   "    for (float y = -1.5; y <= 1.5; y += 1.0) {\n"
                   "        for (float x = -1.5; x <= 1.5; x += 1.0) {\n"
                   "            sum += shadow2D(shadowTex, shadowCoord.xyz\n"
                   "                + vec3(x * shadowTexelSize, y * shadowTexelSize, 0.0005)).z;\n"
                   "        }\n"
                   "    }\n"
                   "    return sum * 0.0625;\n"
                   "}\n";
        }
    }
    if (shaderKeyOmniShadowMaps(key) > 0) {
        out << "float omniShadow(samplerCube shadowTex, vec3 lightPos)\n"
               "{\n"
               "    lightPos.z = -lightPos.z;\n"
               "    float storedDistance = textureCube(shadowTex, -lightPos).r;\n"
               "    return length(lightPos) < storedDistance ? 1.0 : 0.0;\n"
               "}\n";
    }
    if (shaderKeyEclipseShadows(key) > 0) {
        // Shadow-cone coordinates: occluder radius 1 at z = 0, z growing away from the light.
        out << "float eclipseShadow(vec4 shadowCoord, vec2 shadowSlopes)\n"
               "{\n"
               "    if (shadowCoord.z < 0.0) {\n"
               "        return 1.0;\n"
               "    }\n"
               "    float umbra = 1.0 + shadowSlopes.x * shadowCoord.z;\n"
               "    float penumbra = 1.0 + shadowSlopes.y * shadowCoord.z;\n"
               "    float x = length(shadowCoord.xy);\n"
               "    return clamp((x - umbra) / (penumbra - umbra), 0.0, 1.0);\n"
               "}\n";
    }
    if (key & ShaderKeyBits::RingShadow) {
        out << "float ringShadow(vec4 shadowCoord, vec2 ringRadii)\n"
               "{\n"
               "    if (shadowCoord.z < 0.0) {\n"
               "        return 1.0;\n"
               "    }\n"
               "    float x = (length(shadowCoord.xy) - ringRadii.x) * ringRadii.y;\n"
               "    return 1.0 - texture2D(ringShadowTex, vec2(x, 0.0)).a;\n"
               "}\n";
    }
    if (key & ShaderKeyBits::Scattering) {
        declareUniform(out, "float", "scaleHeight");
        declareUniform(out, "vec3", "scatterCoeffRatios");
        declareUniform(out, "float", "mieG");
        // Optical depth of an exponential atmosphere along a path of the given
        // length from radius r at cosine z to the vertical.
        out << "float opticalDepth(float r, float z, float pathLength, float H)\n"
               "{\n"
               "    float a = sqrt(r * 0.5 / H);\n"
               "    vec2 b = a * vec2(z, z + pathLength / r);\n"
               "    float x = sign(b.y) > sign(b.x) ? exp(b.x * b.x) : 0.0;\n"
               "    vec2 y = sign(b) / (2.3193 * abs(b) + sqrt(1.52 * b * b + 4.0))\n"
               "        * vec2(1.0, exp(-pathLength / H * (pathLength / (2.0 * r) + z)));\n"
               "    return sqrt(6.2831 * H * r) * exp((planetRadius - r) / H) * (x + y.x - y.y);\n"
               "}\n"
               "float transmittance(vec3 x, vec3 x0)\n"
               "{\n"
               "    float pathLength = length(x - x0);\n"
               "    float r = length(x);\n"
               "    float mu = dot(x / r, x0 - x) / pathLength;\n"
               "    return opticalDepth(r, mu, pathLength, scaleHeight);\n"
               "}\n"
               // P the surface point, X the eye, V the unit view ray from the eye, S the light direction.
               "void scattering(vec3 P, vec3 X, vec3 V, vec3 S, out vec3 sc, out vec3 sunAtten, out vec3 eyeAtten)\n"
               "{\n"
               "    sc = vec3(0.0);\n"
               "    sunAtten = vec3(1.0);\n"
               "    eyeAtten = vec3(1.0);\n"
               "    float vc = dot(V, X);\n"
               "    float disc = vc * vc - dot(X, X) + atmosphereRadius * atmosphereRadius;\n"
               "    if (disc > 0.0) {\n"
               "        float d = max(0.0, -vc - sqrt(disc));\n"
               "        vec3 atmEnter = X + d * V;\n"
               "        float r = length(atmEnter);\n"
               "        float h = max(0.0, r - planetRadius) / (atmosphereRadius - planetRadius);\n"
               "        float uv = dot(V, atmEnter) / r;\n"
               "        uv = 1.1 * (uv + 0.15) / (0.1 + abs(uv + 0.15)) * 0.5 + 0.5;\n"
               "        float muS = dot(S, atmEnter) / r;\n"
               "        float uMuS = (1.0 - exp(-2.0 * muS - 0.6)) / (1.0 - exp(-2.6));\n"
               "        eyeAtten = texture2D(transmittanceTex, vec2(uv, sqrt(h))).rgb;\n"
               "        vec4 inscatter = texture3D(scatterTex, vec3(uMuS, uv, sqrt(h)));\n"
               "        muS = dot(S, P) / length(P);\n"
               "        float uMuS2 = 1.1 * (muS + 0.15) / (0.1 + abs(muS + 0.15)) * 0.5 + 0.5;\n"
               "        sunAtten = texture2D(transmittanceTex, vec2(uMuS2, 0.0)).rgb * step(0.0, muS);\n"
               "        float s = dot(V, S);\n"
               "        float pR = 0.1875 * (1.0 + s * s);\n"
               "        float pM = 0.25 * (1.0 - mieG * mieG) * pow(1.0 + mieG * mieG - 2.0 * mieG * s, -1.5);\n"
               "        vec3 mieRgb = inscatter.rgb * inscatter.a / max(inscatter.r, 1.0e-4) * scatterCoeffRatios;\n"
               "        sc = inscatter.rgb * pR + mieRgb * pM;\n"
               "    }\n"
               "}\n";
    }
}

bool ShaderComposer::writeLitProgram(ShaderKey key, std::ostream& vertex, std::ostream& fragment)
{
    const LitKeyInfo info(key);
    const std::string& P = info.position;

    if (info.hasNormal) {
        declareVarying(vertex, fragment, "vec3", "normal");
    }
    if (info.needPosition) {
        declareVarying(vertex, fragment, "vec3", "position");
    }
    if (info.normalMap) {
        vertex << "attribute vec3 tavril_Tangent;\n";
        declareVarying(vertex, fragment, "vec3", "tangent");
    }
    writeSamplerDeclarations(fragment, key);
    declareUniform(fragment, "vec3", "color");
    declareUniform(fragment, "float", "opacity");
    declareUniform(fragment, "vec3", "ambientLight");
    declareShadowCoordinates(vertex, fragment, info, true);
    declareScatteringSamplers(fragment, info);
    if (info.needEye) {
        declareUniform(fragment, "vec3", "eyePosition");
    }
    if (info.model == ShaderKeyBits::SpecularModel) {
        declareUniform(fragment, "vec3", "specularColor");
        declareUniform(fragment, "float", "phongExponent");
    }
    if (info.scattering) {
        declareUniform(fragment, "float", "atmosphereRadius");
        declareUniform(fragment, "float", "planetRadius");
        declareUniform(fragment, "vec3", "atmosphereColor");
    }
    if (info.has(ShaderKeyBits::Fresnel)) {
        declareUniform(fragment, "float", "fresnelReflectance");
        // Schlick's approximation; the clamp keeps pow's base from going
        // negative when rounding puts the cosine above 1.
        fragment << "float fresnel(float x)\n"
                    "{\n"
                    "    return mix(fresnelReflectance, 1.0, pow(max(1.0 - x, 0.0), 5.0));\n"
                    "}\n";
    }
    if (info.lights > 0) {
        declareUniform(fragment, "vec3", "lightPosition", info.lights);
        declareUniform(fragment, "vec3", "lightColor", info.lights);
        declareUniform(fragment, "float", "lightAttenuation", info.lights);
    }
    if (info.reflection || info.omniShadowMaps > 0) {
        declareUniform(fragment, "mat3", "objToWorldMat");
    }
    writeShadowFunctions(fragment, key);

    vertex << "void main()\n"
              "{\n";
    writeVertexAttributeLines(vertex, key);
    if (info.hasNormal) {
        if (info.normalMap) {
            vertex << "    tangent = tavril_Tangent;\n";
        }
        vertex << "    normal = gl_Normal;\n";
    }
    if (info.needPosition) {
        vertex << "    position = gl_Vertex.xyz;\n";
    }
    writeShadowCoordinateLines(vertex, info);
    if (info.ring) {
        vertex << "    ringShadowCoord[0] = ringShadowMatrix[0] * gl_Vertex;\n";
    }
    vertex << "    gl_Position = ftransform();\n"
              "}\n";

    fragment << "void main()\n"
                "{\n";
    if (info.has(ShaderKeyBits::NormalizedPosition) && info.needPosition) {
        fragment << "    vec3 nposition = normalize(position);\n";
    }
    if (info.normalMap) {
        fragment << "    vec3 Ngeom = normalize(normal);\n"
                    "    vec3 T = normalize(tangent);\n"
                    "    vec3 B = cross(T, Ngeom);\n";
        if (info.has(ShaderKeyBits::TwoChannelNormalMap)) {
            fragment << "    vec2 mxy = texture2D(normalTex, texCoord).ag * 2.0 - 1.0;\n"
                        "    vec3 m = vec3(mxy, sqrt(max(0.0, 1.0 - dot(mxy, mxy))));\n";
        } else {
            fragment << "    vec3 m = normalize(texture2D(normalTex, texCoord).xyz * 2.0 - 1.0);\n";
        }
        fragment << "    vec3 N = m.x * T + m.y * B + m.z * Ngeom;\n";
    } else if (info.hasNormal) {
        fragment << "    vec3 N = normalize(normal);\n";
    }
    fragment << "    vec3 diffLight = ambientLight;\n";
    if (info.needEye) {
        fragment << "    vec3 V = normalize(eyePosition - " << P << ");\n";
    }
    if (info.model == ShaderKeyBits::SpecularModel) {
        fragment << "    vec3 specLight = vec3(0.0);\n";
    }
    writeScatteringSetUp(fragment, info);
    if (info.model == ShaderKeyBits::RingParticleModel) {
        fragment << "    float tau = "
                 << (info.has(ShaderKeyBits::BaseTexture) ? "texture2D(diffuseTex, texCoord).a" : "1.0") << ";\n";
    }

    for (int i = 0; i < info.lights; ++i) {
        const bool distant = i < info.distantLights;
        fragment << "    {\n";
        if (distant) {
            fragment << "        vec3 L = lightPosition[" << i << "];\n";
        } else {
            fragment << "        vec3 lightPos = lightPosition[" << i << "] - " << P << ";\n"
                     << "        float dist2 = dot(lightPos, lightPos);\n"
                     << "        vec3 L = lightPos / sqrt(dist2);\n"
                     << "        float lightIntensity = 1.0 / max(1.0, dist2 * lightAttenuation[" << i << "]);\n";
        }
        fragment << "        float d = " << (info.hasNormal ? "max(0.0, dot(N, L))" : "1.0") << ";\n"
                 << "        float shadow;\n";
        const int cubeMap = i - info.distantLights;
        if (distant && (info.shadowMaps > 0 || info.eclipseShadows > 0 || info.ring)) {
            writeDistantShadowLines(fragment, info);
            if (info.ring) {
                fragment << "        shadow *= ringShadow(ringShadowCoord[0], ringShadowRadii[0]);\n";
            }
        } else if (!distant && cubeMap < info.omniShadowMaps) {
            fragment << "        shadow = omniShadow(shadowCubeMap" << cubeMap << ", objToWorldMat * lightPos);\n";
        } else if (info.normalMap) {
            // The surface's own shadow on its geometric normal.
            fragment << "        shadow = clamp(dot(Ngeom, L) * 8.0, 0.0, 1.0);\n";
        } else {
            fragment << "        shadow = 1.0;\n";
        }
        if (!distant) {
            fragment << "        shadow *= lightIntensity;\n";
        }
        if (info.model == ShaderKeyBits::RingParticleModel) {
            const std::string lightVector = distant ? "lightPosition[" + std::to_string(i) + "]" : "lightPos";
            fragment << "        float cosLV = dot(L, V);\n"
                        "        float phaseG = 0.3;\n"
                        "        d *= 0.5 * (1.0 - phaseG * phaseG) * pow(1.0 + phaseG * phaseG - 2.0 * phaseG * cosLV, -1.5);\n"
                        // 1 when light and eye are on opposite sides of the ring plane.
                     << "        float lit = 1.0 - step(0.0, " << lightVector << ".z * V.z);\n"
                     << "        d *= mix(1.0, 1.0 - tau, lit);\n";
        }
        writeLightColorLine(fragment, info, i);
        fragment << "        diffLight += (shadow * d) * lc;\n";
        if (info.model == ShaderKeyBits::SpecularModel) {
            fragment << "        vec3 H = normalize(L + V);\n"
                        "        float s = pow(max(0.0, dot(H, N)), phongExponent);\n";
            if (!info.normalMap) {
                fragment << "        s *= clamp(d * 8.0, 0.0, 1.0);\n";
            }
            if (info.has(ShaderKeyBits::Fresnel)) {
                fragment << "        s *= fresnel(dot(H, V));\n";
            }
            fragment << "        specLight += (shadow * s) * lc;\n";
        }
        fragment << "    }\n";
    }

    fragment << "    vec4 diffuse = vec4(color, opacity);\n";
    const bool specularModel = info.model == ShaderKeyBits::SpecularModel;
    bool modifiesSpecular = false;
    if (specularModel) {
        fragment << "    vec3 specular = specularColor;\n";
        // The specular texture and a base alpha used as specular mask multiply.
        fragment << "    vec3 specularModifier = vec3(1.0);\n";
        if (info.has(ShaderKeyBits::SpecularTexture)) {
            fragment << "    specularModifier = texture2D(specularTex, texCoord).rgb;\n";
            modifiesSpecular = true;
        }
    }
    if (info.has(ShaderKeyBits::BaseTexture)) {
        if (info.has(ShaderKeyBits::AlphaTexture)) {
            fragment << "    diffuse.a *= texture2D(diffuseTex, texCoord).a;\n";
        } else if (specularModel && info.has(ShaderKeyBits::SpecularMask)) {
            fragment << "    vec4 texColor = texture2D(diffuseTex, texCoord);\n"
                        "    diffuse.rgb *= texColor.rgb;\n"
                        "    specularModifier *= texColor.a;\n";
            modifiesSpecular = true;
        } else {
            fragment << "    diffuse *= texture2D(diffuseTex, texCoord);\n";
        }
    }
    if (modifiesSpecular) {
        fragment << "    specular *= specularModifier;\n";
    }
    if (info.has(ShaderKeyBits::VertexColors)) {
        fragment << "    diffuse *= vertexColor;\n";
    }
    fragment << "    vec3 fragColor = diffuse.rgb * diffLight;\n";
    if (specularModel) {
        fragment << "    fragColor += specular * specLight;\n";
    }
    if (info.reflection) {
        fragment << "    vec3 R = objToWorldMat * reflect(-V, N);\n"
                    "    R.z = -R.z;\n"
                    "    vec3 reflected = textureCube(reflectionTex, R).rgb;\n";
        if (specularModel) {
            fragment << "    reflected *= specular;\n";
        }
        if (info.has(ShaderKeyBits::Fresnel)) {
            fragment << "    reflected *= fresnel(dot(V, N));\n";
        }
        fragment << "    fragColor += reflected;\n";
    }
    fragment << "    float alpha = diffuse.a;\n";
    if (info.scattering) {
        fragment << "    fragColor = fragColor * eyeAttenuation + sc * 3.0;\n"
                    "    alpha = diffuse.a + (1.0 - eyeAttenuation.g);\n";
    }
    fragment << "    gl_FragColor = vec4(fragColor, alpha);\n"
                "}\n";
    return true;
}

bool ShaderComposer::writeParticulateProgram(ShaderKey key, std::ostream& vertex, std::ostream& fragment)
{
    const LitKeyInfo info(key);
    const std::string& P = info.position;

    declareVarying(vertex, fragment, "vec3", "position");
    writeSamplerDeclarations(fragment, key);
    declareUniform(fragment, "vec3", "color");
    declareUniform(fragment, "float", "opacity");
    declareUniform(fragment, "vec3", "ambientLight");
    declareShadowCoordinates(vertex, fragment, info, false);
    declareScatteringSamplers(fragment, info);
    declareUniform(fragment, "vec3", "eyePosition");
    if (info.scattering) {
        declareUniform(fragment, "float", "atmosphereRadius");
        declareUniform(fragment, "float", "planetRadius");
        declareUniform(fragment, "vec3", "atmosphereColor");
    }
    if (info.lights > 0) {
        declareUniform(fragment, "vec3", "lightPosition", info.lights);
        declareUniform(fragment, "vec3", "lightColor", info.lights);
    }
    writeShadowFunctions(fragment, key);

    vertex << "void main()\n"
              "{\n";
    writeVertexAttributeLines(vertex, key);
    vertex << "    position = gl_Vertex.xyz;\n";
    writeShadowCoordinateLines(vertex, info);
    vertex << "    gl_Position = ftransform();\n"
              "}\n";

    fragment << "void main()\n"
                "{\n";
    if (info.has(ShaderKeyBits::NormalizedPosition)) {
        fragment << "    vec3 nposition = normalize(position);\n";
    }
    fragment << "    vec3 diffLight = ambientLight;\n"
             << "    vec3 V = normalize(eyePosition - " << P << ");\n";
    writeScatteringSetUp(fragment, info);
    for (int k = 0; k < info.lights; ++k) {
        const bool distant = k < info.distantLights;
        fragment << "    {\n";
        if (distant) {
            fragment << "        vec3 lightVector = lightPosition[" << k << "];\n";
        } else {
            fragment << "        vec3 lightVector = normalize(lightPosition[" << k << "] - " << P << ");\n";
        }
        fragment << "        float shadow;\n";
        if (distant && (info.shadowMaps > 0 || info.eclipseShadows > 0)) {
            writeDistantShadowLines(fragment, info);
        } else {
            fragment << "        shadow = 1.0;\n";
        }
        fragment << "        float cosLV = dot(lightVector, V);\n"
                    "        float g = 0.3;\n"
                    "        float ph = 0.25 * (1.0 - g * g) * pow(1.0 + g * g - 2.0 * g * cosLV, -1.5);\n";
        writeLightColorLine(fragment, info, k);
        fragment << "        diffLight += shadow * ph * lc;\n"
                    "    }\n";
    }
    fragment << "    vec4 diffuse = vec4(color, opacity);\n";
    if (info.has(ShaderKeyBits::BaseTexture)) {
        if (info.has(ShaderKeyBits::AlphaTexture)) {
            fragment << "    diffuse.a *= texture2D(diffuseTex, texCoord).a;\n";
        } else {
            fragment << "    diffuse *= texture2D(diffuseTex, texCoord);\n";
        }
    }
    if (info.has(ShaderKeyBits::VertexColors)) {
        fragment << "    diffuse *= vertexColor;\n";
    }
    fragment << "    vec3 fragColor = diffuse.rgb * diffLight;\n"
                "    float alpha = diffuse.a;\n";
    if (info.scattering) {
        fragment << "    fragColor = fragColor * eyeAttenuation * 1.0 + sc * 4.0;\n"
                    "    alpha = diffuse.a + (1.0 - eyeAttenuation.g);\n";
    }
    fragment << "    gl_FragColor = vec4(fragColor, alpha);\n"
                "}\n";
    return true;
}

} // namespace tavril
